// Contents and index files as any text: the tree is never deeper than the cap, and every
// topic's link parses without trouble; a link that parses has a file name without a folder.

#include "FuzzCheck.h"
#include "core/html/HelpLink.h"
#include "core/html/Sitemap.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace {

void Check(const std::vector<SitemapItem>& items, int depth)
{
    FUZZ_CHECK(depth <= 65);
    for (const SitemapItem& item : items) {
        for (const SitemapTopic& topic : item.topics) {
            FUZZ_CHECK(!topic.strLocal.empty());
            const HelpLink link = ParseHelpLink(topic.strLocal);
            if (link.bValid)
                FUZZ_CHECK(link.strFile.find('/') == std::string::npos && link.strFile.find('\\') == std::string::npos);
        }
        Check(item.children, depth + 1);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    Check(ParseSitemap(text), 1);
    return 0;
}
