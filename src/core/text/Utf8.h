#pragma once

// UTF-8 and UTF-16 encoding and decoding, shared by the readers of database text and
// version resources, the menu's mnemonics and the writers of the test and demo files.
// Header-only: the tools use it too.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace utf {

inline void AppendUtf8(std::string& out, std::uint32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// The sequence at text[pos] (pos < text.size()): true with its code point and length when
// the byte there is ASCII or starts a sequence of 2 to 4 bytes whose continuation bytes
// are all there. Overlong forms, surrogates and values above U+10FFFF are left to the
// caller, whose policy for bad text it is.
inline bool DecodeUtf8At(std::string_view text, std::size_t pos, std::uint32_t& cp, std::size_t& length)
{
    const auto lead = static_cast<unsigned char>(text[pos]);
    length = 1;
    cp = lead;
    if (lead < 0x80)
        return true;
    if ((lead & 0xE0) == 0xC0) {
        length = 2;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
    } else {
        return false;
    }
    cp = lead & (0x7Fu >> length); // the lead byte's payload bits
    if (pos + length > text.size())
        return false;
    for (std::size_t k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(text[pos + k]);
        if ((next & 0xC0) != 0x80)
            return false;
        cp = (cp << 6) | (next & 0x3Fu);
    }
    return true;
}

// Appends cp (at most U+10FFFF) as one UTF-16 unit or a surrogate pair.
template <class Units> void AppendUtf16(Units& out, std::uint32_t cp)
{
    using Unit = typename Units::value_type;
    if (cp >= 0x10000) {
        cp -= 0x10000;
        out.push_back(static_cast<Unit>(0xD800 + (cp >> 10)));
        out.push_back(static_cast<Unit>(0xDC00 + (cp & 0x3FF)));
    } else {
        out.push_back(static_cast<Unit>(cp));
    }
}

inline bool IsHighSurrogate(std::uint32_t u)
{
    return u >= 0xD800 && u <= 0xDBFF;
}
inline bool IsLowSurrogate(std::uint32_t u)
{
    return u >= 0xDC00 && u <= 0xDFFF;
}

// Decodes count UTF-16 units, unitAt(i) giving unit i; a lone surrogate becomes U+FFFD.
template <class UnitAt> std::string Utf16ToUtf8(std::size_t count, UnitAt unitAt)
{
    std::string out;
    out.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t unit = unitAt(i);
        if (IsHighSurrogate(unit) && i + 1 < count && IsLowSurrogate(unitAt(i + 1))) {
            AppendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (unitAt(i + 1) - 0xDC00));
            ++i;
        } else {
            AppendUtf8(out, IsHighSurrogate(unit) || IsLowSurrogate(unit) ? 0xFFFD : unit);
        }
    }
    return out;
}

} // namespace utf
