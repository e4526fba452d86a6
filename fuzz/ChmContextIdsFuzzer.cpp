// A help file's context ids (#IVB and the names in #STRINGS), read as the program reads
// them from a file's raw records, and the match of each name against the file's objects.
// The first byte splits the rest into the two records; the objects are the texts of
// #STRINGS themselves, so that names find something to match.

#include "FuzzCheck.h"
#include "core/help/ChmContextIds.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::size_t nIvb = input.size() * data[0] / 255;
    const std::string_view ivb = input.substr(0, nIvb);
    const std::string_view strings = input.substr(nIvb);

    const std::vector<ChmContextId> ids = ParseChmContextIds(ivb, strings);
    FUZZ_CHECK(ids.size() * 8 + 4 <= ivb.size() || ids.empty());

    std::vector<ChmObject> objects;
    std::set<std::string> paths;
    for (std::size_t nAt = 0; nAt < strings.size();) {
        const std::size_t nEnd = std::min(strings.find('\0', nAt), strings.size());
        const std::string path = "/" + std::string(strings.substr(nAt, nEnd - nAt));
        objects.push_back(ChmObject { path, 1 });
        paths.insert(path);
        nAt = nEnd + 1;
    }

    for (const ChmContextId& id : ids) {
        FUZZ_CHECK(id.strName.find('\0') == std::string::npos);
        FUZZ_CHECK(id.strName.size() <= strings.size());
        const auto name = FindChmContextName(ids, id.nId);
        FUZZ_CHECK(name.has_value());
        const auto match = MatchChmTopicName(id.strName, objects);
        if (match) {
            FUZZ_CHECK(paths.count(match->strPath) == 1);
            FUZZ_CHECK(match->strPath.back() != '/');
            FUZZ_CHECK(match->strFragment.size() < id.strName.size());
        }
    }
    return 0;
}
