/*
 * Turns three raw records of a help file into one ChmSystemInfo. ParseChmSystemRecords walks the
 * entries of the first record, fills the fields it finds there and sets the default window's name
 * aside. ReadWindow then looks that window up in the second record and fills what is still empty,
 * fetching the texts from the third by offset. Nothing here reports failure: a short or cut record
 * just leaves fields as they were.
 */
#include "core/help/ChmSystemParser.h"

#include "core/text/Ascii.h"

#include <cstdint>
#include <string>

namespace {

// #SYSTEM's entry codes.
constexpr std::uint16_t kContentsFile = 0;
constexpr std::uint16_t kIndexFile = 1;
constexpr std::uint16_t kDefaultTopic = 2;
constexpr std::uint16_t kTitle = 3;
constexpr std::uint16_t kLocale = 4;
constexpr std::uint16_t kDefaultWindow = 5;

// #WINDOWS: a count and an entry size, then the entries; in each, offsets into #STRINGS.
constexpr std::size_t kWindowsHeader = 8;
constexpr std::size_t kWindowUnicode = 0x04;
constexpr std::size_t kWindowName = 0x08;
constexpr std::size_t kWindowTitle = 0x14;
constexpr std::size_t kWindowContents = 0x60;
constexpr std::size_t kWindowIndex = 0x64;
constexpr std::size_t kWindowDefaultTopic = 0x68;
constexpr std::size_t kWindowHome = 0x6C;
// An entry must reach past the last field read here: 0x6C + 4 = 112 bytes. ReadWindow checks this
// once, and can then read each field above without a check of its own.
constexpr std::size_t kWindowMinSize = kWindowHome + 4;

// Builds a little-endian number from its highest byte down: the bytes 09 04 give 0x04, then
// 0x0409. It checks no range, so the caller makes sure that nAt + nSize lies within bytes.
std::uint32_t Le(std::string_view bytes, std::size_t nAt, int nSize)
{
    std::uint32_t value = 0;
    for (int i = nSize - 1; i >= 0; --i)
        value = (value << 8) | static_cast<unsigned char>(bytes[nAt + static_cast<std::size_t>(i)]);
    return value;
}

// Up to the first NUL.
std::string CText(std::string_view bytes)
{
    // Without a NUL, find gives npos and substr takes the whole view.
    return std::string(bytes.substr(0, bytes.find('\0')));
}

std::string StringAt(std::string_view strings, std::uint32_t nOffset)
{
    // Offset 0 counts as no text, and so does an offset past the end, which also covers an empty
    // #STRINGS.
    if (nOffset == 0 || nOffset >= strings.size())
        return {};
    return CText(strings.substr(nOffset));
}

// Names of objects inside the file are normalised; a reference into another file
// ("other.chm::/a.htm") or an address stays as written.
std::string FilePath(const std::string& strName)
{
    if (strName.empty() || strName.find(':') != std::string::npos)
        return strName;
    return NormaliseChmPath(strName);
}

void ReadWindow(std::string_view windows, std::string_view strings, const std::string& strDefaultWindow,
    ChmSystemInfo& info, bool bHaveContents, bool bHaveIndex, bool bHaveTopic, bool bHaveTitle)
{
    if (windows.size() < kWindowsHeader)
        return;
    const std::uint32_t nCount = Le(windows, 0, 4);
    const std::uint32_t nEntrySize = Le(windows, 4, 4);
    if (nEntrySize < kWindowMinSize)
        return;
    // The stated count is capped by the whole entries really there: a count of 5 in 400 bytes with
    // entries of 196 gives (400 - 8) / 196 = 2.
    const std::size_t nFit = (windows.size() - kWindowsHeader) / nEntrySize;
    const std::size_t nEntries = nCount < nFit ? nCount : nFit;
    // nEntries means that nothing is chosen yet. Without a default window name the first entry is
    // taken at once.
    std::size_t nChosen = nEntries;
    for (std::size_t i = 0; i < nEntries && nChosen == nEntries; ++i) {
        const std::size_t nAt = kWindowsHeader + i * nEntrySize;
        if (strDefaultWindow.empty()
            || ascii::EqualsNoCase(StringAt(strings, Le(windows, nAt + kWindowName, 4)), strDefaultWindow))
            nChosen = i;
    }
    // No window has the name, so the first one serves.
    if (nChosen == nEntries)
        nChosen = 0;
    if (nEntries == 0)
        return;
    const std::size_t nAt = kWindowsHeader + nChosen * nEntrySize;
    if (Le(windows, nAt + kWindowUnicode, 4) != 0)
        return; // texts in UTF-16: not what a help compiler writes
    auto text = [&](std::size_t nField) { return StringAt(strings, Le(windows, nAt + nField, 4)); };
    if (!bHaveContents)
        info.strContentsFile = FilePath(text(kWindowContents));
    if (!bHaveIndex)
        info.strIndexFile = FilePath(text(kWindowIndex));
    if (!bHaveTopic)
        info.strDefaultTopic = FilePath(text(kWindowDefaultTopic));
    // #SYSTEM has no home of its own: the window's, whatever #SYSTEM says.
    info.strHomeTopic = FilePath(text(kWindowHome));
    if (!bHaveTitle)
        info.strTitle = text(kWindowTitle);
}

} // namespace

ChmSystemInfo ParseChmSystemRecords(std::string_view system, std::string_view windows, std::string_view strings)
{
    ChmSystemInfo info;
    std::string strDefaultWindow;
    // A version, then entries of a code, a length and that many bytes.
    std::size_t nAt = 4;
    while (system.size() >= 4 && nAt + 4 <= system.size()) {
        const std::uint16_t nCode = static_cast<std::uint16_t>(Le(system, nAt, 2));
        const std::size_t nLength = Le(system, nAt + 2, 2);
        nAt += 4;
        // nAt is at most the size here, so the subtraction cannot wrap. A cut entry ends the walk,
        // but what was read before it stays.
        if (nLength > system.size() - nAt)
            break;
        const std::string_view data = system.substr(nAt, nLength);
        nAt += nLength;
        switch (nCode) {
        case kContentsFile:
            info.strContentsFile = FilePath(CText(data));
            break;
        case kIndexFile:
            info.strIndexFile = FilePath(CText(data));
            break;
        case kDefaultTopic:
            info.strDefaultTopic = FilePath(CText(data));
            break;
        case kTitle:
            info.strTitle = CText(data);
            break;
        case kLocale:
            if (data.size() >= 4)
                info.dwLcid = Le(data, 0, 4);
            break;
        case kDefaultWindow:
            strDefaultWindow = CText(data);
            break;
        default:
            break;
        }
    }
    // An entry that is present but empty counts as left out, so the window may still fill it.
    ReadWindow(windows, strings, strDefaultWindow, info, !info.strContentsFile.empty(), !info.strIndexFile.empty(),
        !info.strDefaultTopic.empty(), !info.strTitle.empty());
    return info;
}
