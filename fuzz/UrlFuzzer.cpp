// The URL of a download on any text: the base comes from the first line of an index file
// that the server sends. A URL that parses gives a request URL of printable ASCII that
// parses again to the same server and port and is built again unchanged; the names shown
// from it come out whatever the text.

#include "FuzzCheck.h"
#include "core/download/DownloadNames.h"
#include "core/download/ParseURL.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string url(reinterpret_cast<const char*>(data), size);
    RedactUrlPassword(url);
    GetObjectFileName(url);
    ParsedUrl parsed;
    if (!ParseURL(url, parsed))
        return 0;
    FUZZ_CHECK(!parsed.strServer.empty() && parsed.nPort != 0);
    FUZZ_CHECK(!parsed.strObject.empty() && parsed.strObject[0] == '/');
    GetObjectFileName(parsed.strObject);

    const std::string request = BuildRequestUrl(parsed);
    for (const char c : request)
        FUZZ_CHECK(c > 0x20 && c < 0x7F);
    ParsedUrl again;
    FUZZ_CHECK(ParseURL(request, again));
    FUZZ_CHECK(again.strServer == parsed.strServer && again.nPort == parsed.nPort);
    FUZZ_CHECK(BuildRequestUrl(again) == request);
    RedactUrlPassword(request);
    return 0;
}
