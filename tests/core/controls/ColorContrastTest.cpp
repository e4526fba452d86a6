/*
 * Pins the contrast arithmetic and the choice of a readable text colour to tables of known
 * colours. The ratio tests come first, since ReadableTextOn is expected to keep or replace a
 * colour according to how well it reads. The tests share no state; each loops over its own table
 * and prints the failing colours in hex.
 */
#include "core/controls/ColorContrast.h"

#include <gtest/gtest.h>

// Pure red has a relative luminance of 0.2126, so white on it gives 1.05 / 0.2626 = 3.998 and
// black 0.2626 / 0.05 = 5.25.
TEST(ColorContrast, RatiosOfKnownPairs)
{
    const struct
    {
        COLORREF a;
        COLORREF b;
        double ratio;
    } cases[] = {
        { kColorBlack, kColorWhite, 21.0 },
        { kColorWhite, kColorBlack, 21.0 }, // order does not matter
        { kColorGreen, kColorGreen, 1.0 },
        { MakeColorRef(255, 0, 0), kColorWhite, 4.0 }, // white on pure red does not read well
        { MakeColorRef(255, 0, 0), kColorBlack, 5.25 },
        { MakeColorRef(119, 119, 119), kColorWhite, 4.48 },
        { MakeColorRef(0, 0, 255), kColorWhite, 8.59 },
    };
    for (const auto& c : cases)
        EXPECT_NEAR(ContrastRatio(c.a, c.b), c.ratio, 0.01) << std::hex << c.a << " on " << c.b;
}

// Every scheme of the coloured labels reads.
TEST(ColorContrast, SchemeColoursRead)
{
    const struct
    {
        COLORREF back;
        COLORREF text;
    } schemes[] = {
        { kColorRed, kColorWhite },
        { kColorGreen, kColorBlack },
        { kColorYellow, kColorBlack },
    };
    for (const auto& s : schemes)
        EXPECT_GE(ContrastRatio(s.back, s.text), kReadableContrast) << std::hex << s.back;
}

TEST(ColorContrast, ReadableTextKeepsWhatReadsAndReplacesWhatDoesNot)
{
    const COLORREF lightGrey = MakeColorRef(238, 238, 236);
    // Black on this grey has a ratio of only about 1.7, white about 12.
    const COLORREF darkGrey = MakeColorRef(53, 53, 53);
    const struct
    {
        COLORREF back;
        COLORREF preferred;
        COLORREF expected;
    } cases[] = {
        { kColorYellow, kColorBlack, kColorBlack },
        { kColorYellow, lightGrey, kColorBlack }, // light text on yellow
        { kColorGreen, lightGrey, kColorBlack },
        { darkGrey, kColorBlack, kColorWhite }, // black on a dark button face
        { darkGrey, lightGrey, lightGrey },
        { kColorRed, kColorWhite, kColorWhite },
        { MakeColorRef(0, 0, 128), kColorBlack, kColorWhite },
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReadableTextOn(c.back, c.preferred), c.expected) << std::hex << c.back << " " << c.preferred;
}
