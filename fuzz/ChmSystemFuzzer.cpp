// A help file's own description of itself (#SYSTEM, #WINDOWS, #STRINGS), read as the
// program reads it from a file's raw records, and the path normalisation every object
// name goes through. The input is split into the three records by its first two bytes.

#include "FuzzCheck.h"
#include "core/help/ChmSystemParser.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

// Normalised: rooted, no "." or ".." step, no backslash, no empty step, and a fixed point.
void CheckNormalised(const std::string& path)
{
    FUZZ_CHECK(!path.empty() && path[0] == '/');
    FUZZ_CHECK(path.find('\\') == std::string::npos);
    FUZZ_CHECK(path.find("//") == std::string::npos);
    const std::string framed = path + "/";
    FUZZ_CHECK(framed.find("/./") == std::string::npos && framed.find("/../") == std::string::npos);
    FUZZ_CHECK(NormaliseChmPath(path) == path);
}

void CheckFilePath(const std::string& path)
{
    if (!path.empty() && path.find(':') == std::string::npos)
        CheckNormalised(path);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    CheckNormalised(NormaliseChmPath(std::string(input)));
    if (size < 2)
        return 0;
    std::string_view rest = input.substr(2);
    const std::size_t nSystem = rest.size() * data[0] / 255;
    const std::string_view system = rest.substr(0, nSystem);
    rest.remove_prefix(nSystem);
    const std::size_t nWindows = rest.size() * data[1] / 255;
    const std::string_view windows = rest.substr(0, nWindows);
    const std::string_view strings = rest.substr(nWindows);

    const ChmSystemInfo info = ParseChmSystemRecords(system, windows, strings);
    CheckFilePath(info.strDefaultTopic);
    CheckFilePath(info.strContentsFile);
    CheckFilePath(info.strIndexFile);
    FUZZ_CHECK(info.strTitle.find('\0') == std::string::npos);
    FUZZ_CHECK(info.strTitle.size() <= size);
    return 0;
}
