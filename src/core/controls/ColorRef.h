#pragma once

// Colours as the suite stores and passes them: 0x00BBGGRR, with -1 standing for the
// desktop's own colour of the role in question.

#include <cstdint>

using COLORREF = std::uint32_t;

inline constexpr COLORREF kSystemColor = 0xFFFFFFFFu;

constexpr COLORREF MakeColorRef(unsigned red, unsigned green, unsigned blue)
{
    return (red & 0xFFu) | ((green & 0xFFu) << 8) | ((blue & 0xFFu) << 16);
}
constexpr unsigned RedOf(COLORREF c)
{
    return c & 0xFFu;
}
constexpr unsigned GreenOf(COLORREF c)
{
    return (c >> 8) & 0xFFu;
}
constexpr unsigned BlueOf(COLORREF c)
{
    return (c >> 16) & 0xFFu;
}

inline constexpr COLORREF kColorBlack = MakeColorRef(0, 0, 0);
inline constexpr COLORREF kColorWhite = MakeColorRef(255, 255, 255);
// A deeper red than 255, 0, 0, on which white text reads (on pure red only at 4 : 1).
inline constexpr COLORREF kColorRed = MakeColorRef(204, 0, 0);
inline constexpr COLORREF kColorGreen = MakeColorRef(0, 255, 0);
inline constexpr COLORREF kColorYellow = MakeColorRef(255, 255, 0);
