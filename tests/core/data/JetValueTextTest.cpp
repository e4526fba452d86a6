/*
 * Fixes the text form of values stored in a Jet database: numbers, dates, GUIDs and the two text
 * encodings. Each test feeds raw values or bytes to one group of converters and compares the
 * resulting UTF-8 text.
 */
#include "core/data/JetValueText.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace {

using namespace jettext;

TEST(JetValueTextTest, NumbersInTheirFixedForm)
{
    EXPECT_EQ(FormatInteger(-42), "-42");
    EXPECT_EQ(FormatBool(true), "-1");
    EXPECT_EQ(FormatBool(false), "0");

    // Currency is an integer count of ten-thousandths without trailing zeros: 125000 gives 12.5.
    // The smallest value has no positive counterpart in 64 bits, so simply negating it would
    // overflow.
    const std::pair<std::int64_t, const char*> currency[] = {
        { 125000, "12.5" },
        { -1, "-0.0001" },
        { 320000, "32" },
        { 0, "0" },
        { -123456789, "-12345.6789" },
        { std::numeric_limits<std::int64_t>::min(), "-922337203685477.5808" },
        { std::numeric_limits<std::int64_t>::max(), "922337203685477.5807" },
    };
    for (const auto& [units, text] : currency)
        EXPECT_EQ(FormatCurrency(units), text);

    EXPECT_EQ(FormatSingle(0.1f), "0.1");
    // A single keeps seven significant digits, so 123456789 rounds to 1.234568E+08.
    EXPECT_EQ(FormatSingle(123456789.0f), "1.234568E+08");
    EXPECT_EQ(FormatDouble(3.14159), "3.14159");
    EXPECT_EQ(FormatDouble(0.1), "0.1");
    EXPECT_EQ(FormatDouble(1e20), "1E+20");
    EXPECT_EQ(FormatDouble(-2.5e-300), "-2.5E-300");
}

TEST(JetValueTextTest, DatesLeaveOutTheZeroPart)
{
    // Days count from 1899-12-30, and the fraction is a time of day even for negative values:
    // -1.25 is one day back, at 06:00. Seconds are rounded: .573032407 of a day is 49509.99996
    // seconds, shown as 13:45:10.
    const std::pair<double, const char*> dates[] = {
        { 45292.0, "2024-01-01" },
        { 45351.573032407, "2024-02-29 13:45:10" },
        { 0.25, "06:00:00" },
        { 0.0, "00:00:00" },
        { -1.25, "1899-12-29 06:00:00" },
        { 2.0, "1900-01-01" },
        { 2958465.999994, "9999-12-31 23:59:59" },
        { -657434.0, "0100-01-01" },
    };
    for (const auto& [days, text] : dates)
        EXPECT_EQ(FormatDateTime(days).value_or("none"), text) << days;
    // One day past either end of the range, and a value that is not a number, give no text at all.
    EXPECT_FALSE(FormatDateTime(2958466.0));
    EXPECT_FALSE(FormatDateTime(-657435.0));
    EXPECT_FALSE(FormatDateTime(std::numeric_limits<double>::quiet_NaN()));
}

std::string Decode(const std::vector<unsigned char>& bytes)
{
    return DecodeJet4Text(bytes.data(), bytes.size());
}

TEST(JetValueTextTest, Jet4TextPlainCompressedAndBroken)
{
    // Without the FF FE mark the bytes are little-endian pairs: AC 20 is U+20AC.
    EXPECT_EQ(Decode({ 'a', 0, 0xE4, 0, 0xAC, 0x20 }), "a\xC3\xA4\xE2\x82\xAC"); // aä€
    EXPECT_EQ(Decode({ 0xFF, 0xFE, 'G', 'r', 0xF6, 0xDF, 'e' }),
        "Gr\xC3\xB6\xC3\x9F"
        "e"); // Größe
    // compressed, a 00 switches to two-byte characters and back
    EXPECT_EQ(Decode({ 0xFF, 0xFE, 'a', 0, 0xAC, 0x20, 0, 'b' }),
        "a\xE2\x82\xAC"
        "b");
    // a surrogate pair, then a lone surrogate, then an odd last byte
    EXPECT_EQ(Decode({ 0x3D, 0xD8, 0x00, 0xDE, 0x3D, 0xD8, 'x', 0, 'y' }), "\xF0\x9F\x98\x80\xEF\xBF\xBDx");
    EXPECT_EQ(Decode({ 0xFF, 0xFE }), "");
    EXPECT_EQ(Decode({ 0xFF, 0xFE, 0, 'a' }), ""); // uncompressed mode with one byte left
    EXPECT_EQ(Decode({}), "");
}

TEST(JetValueTextTest, Windows1252)
{
    // Windows-1252 assigns no character to 0x81, which passes through as U+0081.
    const unsigned char bytes[] = { 'a', 0xE4, 0x80, 0x9F, 0x81 };
    EXPECT_EQ(DecodeWindows1252(bytes, sizeof bytes), "a\xC3\xA4\xE2\x82\xAC\xC5\xB8\xC2\x81");
}

TEST(JetValueTextTest, Guid)
{
    // The first three groups are stored low byte first, so 78 56 34 12 reads 12345678; the last
    // eight bytes keep their order.
    const unsigned char bytes[16]
        = { 0x78, 0x56, 0x34, 0x12, 0x34, 0x12, 0x78, 0x56, 0x9A, 0xBC, 0xDE, 0xF0, 0x01, 0x23, 0x45, 0x67 };
    EXPECT_EQ(FormatGuid(bytes), "{12345678-1234-5678-9ABC-DEF001234567}");
}

} // namespace
