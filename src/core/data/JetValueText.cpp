/*
 * Gives the text form of each kind of column value, and decodes stored text to UTF-8. The
 * functions keep no state and do not depend on one another; each takes a raw value or its bytes
 * and returns a finished string. Only the date conversion can refuse its input.
 */
#include "core/data/JetValueText.h"

#include "core/data/CivilDays.h"
#include "core/text/LittleEndian.h"
#include "core/text/Utf8.h"

#include <cmath>
#include <cstdio>
#include <vector>

namespace jettext {

namespace {

std::string Utf16ToUtf8(const std::vector<std::uint16_t>& units)
{
    return utf::Utf16ToUtf8(units.size(), [&](std::size_t i) { return units[i]; });
}

std::string Printf(const char* format, double value)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

} // namespace

std::string FormatInteger(std::int64_t n)
{
    return std::to_string(n);
}

// True is -1, as in Access, where a Yes/No value has all bits set.
std::string FormatBool(bool b)
{
    return b ? "-1" : "0";
}

// The amount is an integer count of ten-thousandths, so no floating point is involved and no digit
// is rounded. 12500 gives "1.25", and -5 gives "-0.0005".
std::string FormatCurrency(std::int64_t nTenThousandths)
{
    const bool bNegative = nTenThousandths < 0;
    // Unsigned arithmetic so that the most negative amount has a magnitude too.
    const std::uint64_t magnitude
        = bNegative ? 0 - static_cast<std::uint64_t>(nTenThousandths) : static_cast<std::uint64_t>(nTenThousandths);
    std::string text;
    if (bNegative)
        text += '-';
    text += std::to_string(magnitude / 10000);
    std::uint64_t fraction = magnitude % 10000;
    if (fraction != 0) {
        char digits[8];
        // The padding to four digits keeps the zeros after the point: 10050 leaves the fraction
        // 50, written 0050 and trimmed to "1.005". The trimming loop ends because a fraction other
        // than 0 has a nonzero digit.
        std::snprintf(digits, sizeof digits, "%04u", static_cast<unsigned>(fraction));
        std::string decimals = digits;
        while (decimals.back() == '0')
            decimals.pop_back();
        text += "." + decimals;
    }
    return text;
}

std::string FormatSingle(float f)
{
    return Printf("%.7G", static_cast<double>(f));
}

std::string FormatDouble(double d)
{
    return Printf("%.15G", d);
}

std::optional<std::string> FormatDateTime(double dDays)
{
    // The range of dates the variant conversion accepts: 100-01-01 to 9999-12-31.
    if (!std::isfinite(dDays) || dDays < -657434.0 || dDays >= 2958466.0)
        return std::nullopt;
    // The day part counts from 1899-12-30 (negative before it); the time of day is the
    // fraction's magnitude, so -1.25 is 1899-12-29 06:00.
    std::int64_t days = static_cast<std::int64_t>(std::trunc(dDays));
    // Rounds to whole seconds, which can reach a full day: 1.999999 gives day 1 and 86400 seconds.
    // The step below turns that into day 2 at midnight. Before day 0 the carry goes down, since
    // the time's magnitude grows away from zero there.
    auto seconds = static_cast<std::int64_t>(std::llround(std::fabs(dDays - static_cast<double>(days)) * 86400.0));
    if (seconds >= 86400) {
        seconds -= 86400;
        days += dDays < 0 ? -1 : 1;
    }
    std::int64_t y = 0;
    unsigned m = 0, d = 0;
    civil::CivilFromDays(days + civil::DaysFromCivil(1899, 12, 30), y, m, d);
    char date[32];
    char time[64];
    std::snprintf(date, sizeof date, "%04lld-%02u-%02u", static_cast<long long>(y), m, d);
    std::snprintf(time, sizeof time, "%02lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
        static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
    // Day 0 stands for a time without a date, so 0.25 gives "06:00:00" and 0 gives "00:00:00".
    // This test has to precede the one for midnight, or 0 would come out as the date 1899-12-30.
    if (days == 0)
        return std::string(time);
    if (seconds == 0)
        return std::string(date);
    return std::string(date) + " " + time;
}

// Reads exactly 16 bytes, which the caller must provide. The first three groups are stored
// little-endian and are printed in reverse byte order, the last eight bytes as they lie. The text
// has 38 characters and fits the buffer with its end mark.
std::string FormatGuid(const unsigned char* b)
{
    char text[40];
    std::snprintf(text, sizeof text, "{%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X}", b[3],
        b[2], b[1], b[0], b[5], b[4], b[7], b[6], b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
    return text;
}

// Text that starts with FF FE is compressed: one byte per character until a zero byte switches to
// two-byte units, and the next zero switches back. FF FE 41 00 AC 20 00 42 gives A, the euro sign
// and B. Without the mark the bytes are plain little-endian UTF-16.
std::string DecodeJet4Text(const unsigned char* bytes, std::size_t nLength)
{
    std::vector<std::uint16_t> units;
    if (nLength >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) {
        units.reserve(nLength);
        bool bCompressed = true;
        for (std::size_t i = 2; i < nLength;) {
            // The zero is looked for at the start of a unit in both modes, so in a two-byte
            // stretch a low byte of 0 ends the stretch and is not part of a character.
            if (bytes[i] == 0) {
                bCompressed = !bCompressed;
                ++i;
            } else if (bCompressed) {
                units.push_back(bytes[i++]);
            } else if (i + 1 < nLength) {
                units.push_back(le::Read16(bytes + i));
                i += 2;
            } else {
                break; // a lone last byte
            }
        }
    } else {
        units.reserve(nLength / 2);
        // An odd last byte is dropped.
        for (std::size_t i = 0; i + 1 < nLength; i += 2)
            units.push_back(le::Read16(bytes + i));
    }
    return Utf16ToUtf8(units);
}

// Bytes outside 0x80 to 0x9F equal their Unicode code point, so only that range needs the table.
// Byte 0x80 becomes U+20AC and 0xE9 stays U+00E9. The reserved size is a lower bound, as
// characters from 0x80 on take two or three bytes in UTF-8.
std::string DecodeWindows1252(const unsigned char* bytes, std::size_t nLength)
{
    // 0x80 to 0x9F; the five unassigned positions keep their C1 code, as Windows maps them.
    static const std::uint16_t kHigh[32] = { 0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6,
        0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013,
        0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178 };
    std::string out;
    out.reserve(nLength);
    for (std::size_t i = 0; i < nLength; ++i) {
        const unsigned char c = bytes[i];
        utf::AppendUtf8(out, c >= 0x80 && c < 0xA0 ? kHigh[c - 0x80] : c);
    }
    return out;
}

} // namespace jettext
