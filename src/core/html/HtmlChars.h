#pragma once

// The character classes that the readers of pages, contents files and links share: HTML's
// ASCII blanks, letters and hex digits. ASCII only, so that the locale changes nothing.

#include "core/text/Ascii.h"

#include <string_view>

namespace html {

inline bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

inline bool IsLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// -1 for a character that is not a hex digit.
inline int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// HTML's blanks, not C's: a vertical tab is text.
inline std::string_view Trim(std::string_view text)
{
    return ascii::Trim(text, IsBlank);
}

} // namespace html
