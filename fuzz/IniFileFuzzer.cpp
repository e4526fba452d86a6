// CIniFile on any file and any names: reading and writing never fail hard, and for plain
// names and values the profile rules hold: a write reads back, writing twice changes
// nothing more, and another key reads as before.

#include "FuzzCheck.h"
#include "FuzzFiles.h"
#include "core/app/CIniFile.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

#include <unistd.h>

namespace {

const std::string& IniPath()
{
    static const std::string path = MakeScratchFolder("ini") + "/trovent.ini";
    return path;
}

// Names and values that the profile rules read back unchanged.
bool IsPlain(const std::string& text, std::size_t maxSize)
{
    if (text.empty() || text.size() > maxSize || text.front() == ' ' || text.back() == ' ')
        return false;
    for (const char c : text) {
        if (c < 0x20 || c > 0x7E || c == '[' || c == ']' || c == '=' || c == ';' || c == '"' || c == '\'')
            return false;
    }
    return true;
}

bool SameName(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider provider(data, size);
    const std::string section = provider.ConsumeRandomLengthString(40);
    const std::string key = provider.ConsumeRandomLengthString(40);
    const std::string value = provider.ConsumeRandomLengthString(300);
    const std::string otherSection = provider.ConsumeRandomLengthString(40);
    const std::string otherKey = provider.ConsumeRandomLengthString(40);
    const std::string content = provider.ConsumeRemainingBytesAsString();

    const std::string& path = IniPath();
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << content;
    }
    CIniFile ini;
    ini.m_strFileName = path;
    ini.ReadInt(section, key, 7);
    const std::string otherBefore = ini.ReadString(otherSection, otherKey, "\x01none");

    ini.WriteString(section, key, value);
    const std::string written = ReadAll(path);
    const std::string readBack = ini.ReadString(section, key, "\x01none");
    const bool bPlain = IsPlain(section, 40) && IsPlain(key, 40) && IsPlain(value, 254);
    if (bPlain)
        FUZZ_CHECK(readBack == value);
    if (written == content)
        return 0;

    // Something was written: the same write again changes nothing.
    ini.WriteString(section, key, value);
    FUZZ_CHECK(ReadAll(path) == written);
    if (bPlain && IsPlain(otherSection, 40) && IsPlain(otherKey, 40)
        && !(SameName(section, otherSection) && SameName(key, otherKey))) {
        FUZZ_CHECK(ini.ReadString(otherSection, otherKey, "\x01none") == otherBefore);
    }
    return 0;
}
