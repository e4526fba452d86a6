/*
 * Turns a selector number into display text for one field of a version block. GetVersionField
 * loads the block through a reader that lives for that one call, then passes it to
 * FormatVersionField, which picks the field. Numeric fields go through the helpers here, most of
 * which start with the value in hex and append the names they know; the named texts come from the
 * reader unchanged.
 */
#include "core/details/VersionField.h"

#include "core/details/CVersionInfoReader.h"

#include <cstdio>
#include <ctime>
#include <iomanip>
#include <iterator>
#include <locale>
#include <sstream>
#include <stdexcept>

namespace {

// Seconds from 1601-01-01 (the file-time epoch) to 1970-01-01.
constexpr std::int64_t kFileTimeEpochOffset = 11644473600;
constexpr std::uint64_t kFileTimeUnitsPerSecond = 10000000;

struct NamedValue
{
    std::uint32_t nValue;
    const char* pszName;
};

// The format must consume exactly one unsigned int, and its result must fit 31 characters, as
// snprintf cuts off the rest.
std::string Hex(const char* format, std::uint32_t value)
{
    char text[32];
    std::snprintf(text, sizeof text, format, unsigned(value));
    return text;
}

std::string FormatVersion(std::uint32_t ms, std::uint32_t ls)
{
    char text[64];
    std::snprintf(text, sizeof text, "%d.%d.%d.%d", int(ms >> 16), int(ms & 0xFFFF), int(ls >> 16), int(ls & 0xFFFF));
    return text;
}

// Names appear in table order, not bit order, and each brings its own comma: 0x03 gives "0003,
// VS_FF_DEBUG,VS_FF_PRERELEASE,". Bits without an entry show only in the hex.
std::string FormatFlags(std::uint32_t flags)
{
    static constexpr NamedValue kFlags[] = {
        { 0x01, "VS_FF_DEBUG," },
        { 0x10, "VS_FF_INFOINFERRED," },
        { 0x04, "VS_FF_PATCHED," },
        { 0x02, "VS_FF_PRERELEASE," },
        { 0x08, "VS_FF_PRIVATEBUILD," },
        { 0x20, "VS_FF_SPECIALBUILD," },
    };
    std::string text = Hex("%04x, ", flags);
    for (const NamedValue& flag : kFlags) {
        if (flags & flag.nValue)
            text += flag.pszName;
    }
    return text;
}

std::string FormatOS(std::uint32_t os)
{
    std::string text = Hex("%04x, ", os);
    // Both bits of a pair must be set, so comparing with the full mask matters: 0x00004 alone gets
    // no name, while 0x40004 gives "40004, VOS_NT_WINDOWS32,".
    if ((os & 0x10004) == 0x10004)
        text += "VOS_DOS_WINDOWS32,";
    if ((os & 0x40004) == 0x40004)
        text += "VOS_NT_WINDOWS32,";
    return text;
}

// Matches the whole value, not bits, and leaves the text as it came when nothing matches: type 6
// stays "0006, ".
std::string AppendName(std::string text, std::uint32_t value, const NamedValue* pNames, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i) {
        if (pNames[i].nValue == value)
            return text + pNames[i].pszName;
    }
    return text;
}

std::string FormatType(std::uint32_t type)
{
    static constexpr NamedValue kTypes[] = {
        { 0, "Unknown" },
        { 1, "VFT_APP" },
        { 2, "VFT_DLL" },
        { 3, "VFT_DRV" },
        { 4, "VFT_FONT" },
        { 5, "VFT_VXD" },
        { 7, "VFT_STATIC_LIB" },
    };
    return AppendName(Hex("%04x, ", type), type, kTypes, std::size(kTypes));
}

std::string FormatSubtype(std::uint32_t subtype)
{
    // The driver names whatever the file type is.
    static constexpr NamedValue kSubtypes[] = {
        { 0, "Unknown" },
        { 1, "VFT2_DRV_PRINTER" },
        { 2, "VFT2_DRV_KEYBOARD" },
        { 3, "VFT2_DRV_LANGUAGE" },
        { 4, "VFT2_DRV_DISPLAY" },
        { 5, "VFT2_DRV_MOUSE" },
        { 6, "VFT2_DRV_NETWORK" },
        { 7, "VFT2_DRV_SYSTEM" },
        { 8, "VFT2_DRV_INSTALLABLE" },
        { 9, "VFT2_DRV_SOUND" },
        { 10, "VFT2_DRV_COMM" },
    };
    return AppendName(Hex("%04x ", subtype), subtype, kSubtypes, std::size(kSubtypes));
}

std::locale UserLocale()
{
    try {
        return std::locale("");
    } catch (const std::runtime_error&) {
        // The environment names a locale this machine does not have.
        return std::locale::classic();
    }
}

} // namespace

std::string FormatFileDate(std::uint64_t fileTime)
{
    // Dividing first keeps the unsigned value well inside the signed range before the epoch is
    // subtracted. 116444736000000000 gives 0, the start of 1970; a file time of 0 gives
    // -11644473600, the start of 1601.
    const std::int64_t seconds = static_cast<std::int64_t>(fileTime / kFileTimeUnitsPerSecond) - kFileTimeEpochOffset;
    const std::time_t time = static_cast<std::time_t>(seconds);
    std::tm local {};
    ::tzset(); // follow a change of the time zone, as the system's conversion does
    // The date type that the text stands for holds the years 100 to 9999 only.
    if (!::localtime_r(&time, &local) || local.tm_year + 1900 > 9999 || local.tm_year + 1900 < 100)
        return "Invalid DateTime";
    std::ostringstream out;
    // put_time takes its date and time patterns from the stream's locale, so this must come before
    // the output.
    out.imbue(UserLocale());
    out << std::put_time(&local, "%x %X");
    return out.str();
}

std::string FormatVersionField(const CVersionInfoReader& reader, int selector)
{
    // Without the fixed part every selector gives an empty text, even 8 to 17, which do not read
    // it.
    const VS_FIXEDFILEINFO* pFixed = reader.GetFixedInfo();
    if (!pFixed)
        return {};
    switch (selector) {
    case 1:
        return FormatVersion(pFixed->dwFileVersionMS, pFixed->dwFileVersionLS);
    case 2:
        return FormatVersion(pFixed->dwProductVersionMS, pFixed->dwProductVersionLS);
    case 3:
        return FormatFlags(reader.GetFileFlags());
    case 4:
        return FormatOS(reader.GetFileOS());
    case 5:
        return FormatType(reader.GetFileType());
    case 6:
        return FormatSubtype(reader.GetFileSubtype());
    case 7:
        return FormatFileDate(reader.GetFileDate());
    case 8:
        return reader.GetComments();
    case 9:
        return reader.GetCompanyName();
    case 10:
        return reader.GetFileDescription();
    case 11:
        return reader.GetInternalName();
    case 12:
        return reader.GetLegalCopyright();
    case 13:
        return reader.GetLegalTrademarks();
    case 14:
        return reader.GetOriginalFilename();
    case 15:
        return reader.GetPrivateBuild();
    case 16:
        return reader.GetProductName();
    case 17:
        return reader.GetSpecialBuild();
    default:
        return {};
    }
}

std::string GetVersionField(const std::string& path, int selector)
{
    CVersionInfoReader reader;
    if (!reader.ReadVersion(path)) {
        // The buffer holds only the number and its frame; the path, of any length, is joined as a
        // string.
        char prefix[48];
        std::snprintf(prefix, sizeof prefix, "Error: %d  - ", reader.GetLastError());
        return prefix + path;
    }
    return FormatVersionField(reader, selector);
}
