#pragma once

// The bytes of a help file's #SYSTEM, #WINDOWS and #STRINGS records, made by hand for the
// record parser's tests and the fuzz seeds: numbers little-endian, #SYSTEM a version and
// entries of code, length and data, #WINDOWS a count, an entry size and the entries,
// whose texts are offsets into #STRINGS.

#include <cstdint>
#include <string>

namespace chmrecord {

inline std::string Le(std::uint32_t value, int nSize)
{
    std::string bytes;
    for (int i = 0; i < nSize; ++i)
        bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    return bytes;
}

inline std::string Entry(std::uint16_t nCode, const std::string& data)
{
    return Le(nCode, 2) + Le(static_cast<std::uint32_t>(data.size()), 2) + data;
}

inline std::string Text(const std::string& text)
{
    return text + std::string(1, '\0');
}

inline std::string System(const std::string& entries)
{
    return Le(3, 4) + entries;
}

inline std::string Locale(std::uint32_t dwLcid)
{
    return Le(dwLcid, 4) + std::string(24, '\0');
}

// #STRINGS as chmcmd and the workshop write it: a NUL first, so that offset 0 means none.
inline const std::string kStrings = std::string(1, '\0') + Text("main") + Text("Window title") + Text("win.hhc")
    + Text("win.hhk") + Text("home.htm") + Text("other") + Text("other.hhc") + Text("Start.htm");
constexpr std::uint32_t kMain = 1;
constexpr std::uint32_t kTitle = 6;
constexpr std::uint32_t kContents = 19;
constexpr std::uint32_t kIndex = 27;
constexpr std::uint32_t kHome = 35;
constexpr std::uint32_t kOther = 44;
constexpr std::uint32_t kOtherContents = 50;
constexpr std::uint32_t kStart = 60;

// nTopic is the window's default topic, nHome the topic of its Home button.
inline std::string Window(std::uint32_t nName, std::uint32_t nTitle, std::uint32_t nContents, std::uint32_t nIndex,
    std::uint32_t nTopic, std::uint32_t nSize = 0xC4, bool bUnicode = false, std::uint32_t nHome = 0)
{
    std::string entry(nSize, '\0');
    auto put = [&](std::size_t nAt, std::uint32_t value) { entry.replace(nAt, 4, Le(value, 4)); };
    put(0x00, nSize);
    put(0x04, bUnicode ? 1 : 0);
    put(0x08, nName);
    put(0x14, nTitle);
    put(0x60, nContents);
    put(0x64, nIndex);
    put(0x68, nTopic);
    if (nSize >= 0x70)
        put(0x6C, nHome);
    return entry;
}

inline std::string Windows(std::uint32_t nCount, std::uint32_t nEntrySize, const std::string& entries)
{
    return Le(nCount, 4) + Le(nEntrySize, 4) + entries;
}

} // namespace chmrecord
