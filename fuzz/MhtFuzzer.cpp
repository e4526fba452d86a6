// The web archive reader on any bytes: it never reads outside them, its parts are disjoint
// pieces of the input that decoding only shrinks (so together no larger than it), and the
// page it names is one of its parts, the same one TakeMhtPage hands over.

#include "FuzzCheck.h"
#include "core/html/MhtArchive.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const MhtArchive archive = ReadMhtArchive(bytes);
    FUZZ_CHECK(archive.nPage <= archive.parts.size());
    std::size_t nTotal = 0;
    for (const MhtPart& part : archive.parts)
        nTotal += part.bytes.size();
    FUZZ_CHECK(nTotal <= size);

    std::string page = bytes;
    std::string charset;
    const bool bPage = TakeMhtPage(page, charset);
    FUZZ_CHECK(bPage == (archive.nPage < archive.parts.size()));
    if (bPage) {
        FUZZ_CHECK(page == archive.parts[archive.nPage].bytes);
        FUZZ_CHECK(charset == archive.parts[archive.nPage].strCharset);
    } else {
        FUZZ_CHECK(page == bytes);
    }
    return 0;
}
