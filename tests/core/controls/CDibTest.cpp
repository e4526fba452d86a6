/*
 * Checks how CDib loads, exposes, refuses and writes back bitmap files, using pictures built in
 * memory. The helpers produce a byte string, ReadFrom passes it to CDib::Read through a string
 * stream, and the tests compare the getters with sizes worked out by hand or with the same bytes.
 * Read is expected to return the full file size on success and 0 on failure. Refusal cases patch
 * header fields or cut the tail, and FailingBuffer stands for a stream that reports its full
 * length but stops delivering early. The last tests write a loaded image back and compare it byte
 * for byte.
 */
#include "core/controls/CDib.h"

#include "core/controls/BmpBuilder.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <sstream>
#include <streambuf>

namespace {

// Wraps the bytes in a new stream on every call, so reading starts at offset 0 even when the same
// CDib is loaded twice.
std::uint32_t ReadFrom(CDib& dib, const std::string& bytes)
{
    std::istringstream file(bytes);
    return dib.Read(file);
}

// With the defaults the file has 14 + 40 header bytes, 256 * 4 palette bytes and 3 rows of 5
// pixels padded to 8 bytes: 1102 bytes in all. Each pixel holds x + 10 * y, so a byte tells which
// column and row it came from.
std::string EightBitFile(int width = 5, int height = 3, std::uint32_t colorsUsed = 0, int paletteSize = 256)
{
    bmp::Shape shape;
    shape.width = width;
    shape.height = height;
    shape.bitCount = 8;
    shape.palette = bmp::GreyPalette(paletteSize);
    shape.colorsUsed = colorsUsed;
    shape.pixel = [](int x, int y) { return static_cast<std::uint32_t>(x + 10 * y); };
    return bmp::Make(shape);
}

// No palette is set, so the information part is the bare 40-byte header. The refusal cases rely on
// that when they want no room for a colour table.
std::string TwentyFourBitFile(int width = 5, int height = 3)
{
    bmp::Shape shape;
    shape.width = width;
    shape.height = height;
    shape.bitCount = 24;
    shape.pixel = [](int x, int y) { return static_cast<std::uint32_t>(0x102030 * (x + 1) + y); };
    return bmp::Make(shape);
}

// A seekable stream whose reads fail for good after the first `limit` bytes, as a file
// on a failing disk does.
class FailingBuffer final : public std::streambuf
{
public:
    // The get area points into m_data, so m_data must be initialised before setg runs; the member
    // order below guarantees it. The area ends at the limit, and since underflow is not
    // overridden, reading past it yields end of file.
    FailingBuffer(std::string data, std::size_t limit)
        : m_data(std::move(data))
        , m_limit(limit)
    {
        setg(m_data.data(), m_data.data(), m_data.data() + std::min(m_limit, m_data.size()));
    }

protected:
    // The end is taken from the whole data, not from the limit, so code that measures the stream
    // by seeking to its end sees the full size and meets the failure only when it reads.
    pos_type seekoff(off_type off, std::ios_base::seekdir dir, std::ios_base::openmode) override
    {
        const off_type base = dir == std::ios_base::beg ? 0
            : dir == std::ios_base::end                 ? static_cast<off_type>(m_data.size())
                                                        : gptr() - eback();
        return seekpos(base + off, std::ios_base::in);
    }
    // A negative position turns into a huge std::size_t and is refused by the same comparison as
    // one past the end. A position between the limit and the end is accepted and returned as
    // asked, but the read pointer stops at the limit, so the next read gets nothing.
    pos_type seekpos(pos_type pos, std::ios_base::openmode) override
    {
        const auto at = static_cast<std::size_t>(pos);
        if (at > m_data.size())
            return pos_type(off_type(-1));
        const std::size_t end = std::min(m_limit, m_data.size());
        setg(m_data.data(), m_data.data() + std::min(at, end), m_data.data() + end);
        return pos;
    }

private:
    std::string m_data;
    std::size_t m_limit;
};

TEST(CDibTest, ReadKeepsTheFileAsStoredWithTheZeroPadding)
{
    const std::string file = EightBitFile();
    CDib dib;
    ASSERT_EQ(ReadFrom(dib, file), file.size());
    ASSERT_TRUE(dib.IsLoaded());
    EXPECT_EQ(dib.GetWidth(), 5);
    EXPECT_EQ(dib.GetHeight(), 3);
    EXPECT_EQ(dib.GetBitCount(), 8);

    // The information part as in the file, then 1024 zero bytes.
    ASSERT_EQ(dib.GetInfoSize(), 40u + 1024u);
    EXPECT_EQ(std::memcmp(dib.GetInfo(), file.data() + 14, dib.GetInfoSize()), 0);
    for (std::size_t i = 0; i < CDib::kInfoPadding; ++i)
        ASSERT_EQ(dib.GetInfo()[dib.GetInfoSize() + i], 0) << i;
    // The pixel rows as stored (bottom-up, padded to 4 bytes).
    ASSERT_EQ(dib.GetBitsSize(), 8u * 3u);
    EXPECT_EQ(std::memcmp(dib.GetBits(), file.data() + 14 + 40 + 1024, dib.GetBitsSize()), 0);
    // The bottom row is y = 2, so its first pixel is 0 + 10 * 2 = 20.
    EXPECT_EQ(dib.GetBits()[0], 20); // first stored row = bottom row of the picture

    // FileImage has to supply the 14-byte file header again, since the information part starts
    // after it.
    std::vector<std::uint8_t> again(file.begin(), file.end());
    EXPECT_EQ(dib.FileImage(), again);
}

// The file stores each entry as blue, green, red, so unequal components such as 0x11, 0x22, 0x33
// reveal a swapped order.
TEST(CDibTest, PaletteComesFromTheColourTableInRedGreenBlueOrder)
{
    bmp::Shape shape;
    shape.width = 2;
    shape.height = 1;
    shape.bitCount = 1;
    shape.palette = { 0x112233, 0xA0B0C0 };
    CDib dib;
    ASSERT_NE(ReadFrom(dib, bmp::Make(shape)), 0u);
    const LogicalPalette* palette = dib.GetPalette();
    ASSERT_NE(palette, nullptr);
    EXPECT_EQ(palette->palVersion, 0x300);
    ASSERT_EQ(palette->palPalEntry.size(), 2u);
    EXPECT_EQ(palette->palPalEntry[0].peRed, 0x11);
    EXPECT_EQ(palette->palPalEntry[0].peGreen, 0x22);
    EXPECT_EQ(palette->palPalEntry[0].peBlue, 0x33);
    EXPECT_EQ(palette->palPalEntry[1].peRed, 0xA0);
    EXPECT_EQ(palette->palPalEntry[1].peBlue, 0xC0);
    EXPECT_EQ(palette->palPalEntry[1].peFlags, 0);
}

// One row of the colour count table. storedEntries is what the file really holds, colorsUsed is
// what its header claims, and expectedCount may differ from both.
struct ColourCase
{
    const char* name;
    int bitCount;
    std::uint32_t colorsUsed;
    int storedEntries;
    std::uint16_t expectedCount;
};

void PrintTo(const ColourCase& c, std::ostream* os)
{
    *os << c.name;
}

class CDibColourCountTest : public ::testing::TestWithParam<ColourCase>
{
};

// ColorTableSize is 4 bytes an entry, as in a 40-byte header file. An image without colours must
// have a null palette, not an empty one, so callers need to test the pointer.
TEST_P(CDibColourCountTest, CountsTheColoursAndBuildsThatManyPaletteEntries)
{
    const ColourCase& c = GetParam();
    bmp::Shape shape;
    shape.width = 3;
    shape.height = 2;
    shape.bitCount = c.bitCount;
    shape.palette = bmp::GreyPalette(c.storedEntries);
    shape.colorsUsed = c.colorsUsed;
    CDib dib;
    ASSERT_NE(ReadFrom(dib, bmp::Make(shape)), 0u) << dib.GetLastError();
    EXPECT_EQ(dib.ColorCount(), c.expectedCount);
    EXPECT_EQ(dib.ColorTableSize(), 4u * c.expectedCount);
    if (c.expectedCount == 0) {
        EXPECT_EQ(dib.GetPalette(), nullptr);
    } else {
        ASSERT_NE(dib.GetPalette(), nullptr);
        EXPECT_EQ(dib.GetPalette()->palPalEntry.size(), c.expectedCount);
    }
}

// A colours-used value of 0 means 2, 16 or 256 entries at 1, 4 or 8 bits and none above that;
// another value decides the count even at 24 bits. In the short table case 16 entries take 64 of
// the 1024 bytes needed, and the other 960 fall within the zero padding. 0x10003 keeps only
// 0x0003, hence 3. The lambda turns each name into the test's suffix, so names must be unique and
// alphanumeric.
INSTANTIATE_TEST_SUITE_P(Depths, CDibColourCountTest,
    ::testing::Values(ColourCase { "OneBit", 1, 0, 2, 2 }, ColourCase { "FourBits", 4, 0, 16, 16 },
        ColourCase { "EightBits", 8, 0, 256, 256 }, ColourCase { "EightBitsTwentyUsed", 8, 20, 20, 20 },
        // A table the file cuts short reads on into the zero bytes: black entries.
        ColourCase { "EightBitsShortTable", 8, 0, 16, 256 }, ColourCase { "SixteenBits", 16, 0, 0, 0 },
        ColourCase { "TwentyFourBits", 24, 0, 0, 0 }, ColourCase { "TwentyFourBitsFiveUsed", 24, 5, 5, 5 },
        ColourCase { "ThirtyTwoBits", 32, 0, 0, 0 },
        // Only the low 16 bits of colours-used count.
        ColourCase { "LowSixteenBits", 8, 0x10003, 3, 3 }),
    [](const auto& info) { return std::string(info.param.name); });

// Every query has to work on a CDib that was never loaded: numbers are 0, MakePalette reports
// failure and Write leaves the stream untouched.
TEST(CDibTest, EmptyImageCountsNothing)
{
    CDib dib;
    EXPECT_FALSE(dib.IsLoaded());
    EXPECT_EQ(dib.ColorCount(), 0);
    EXPECT_EQ(dib.ColorTableSize(), 0u);
    EXPECT_EQ(dib.GetWidth(), 0);
    EXPECT_EQ(dib.GetHeight(), 0);
    EXPECT_FALSE(dib.MakePalette());
    EXPECT_TRUE(dib.FileImage().empty());
    std::ostringstream out;
    EXPECT_EQ(dib.Write(out), 0u);
    EXPECT_TRUE(out.str().empty());
}

// The file is made by a function, so it is built when the test runs and not while the suite is
// being registered.
struct RefusalCase
{
    const char* name;
    std::function<std::string()> make;
};

void PrintTo(const RefusalCase& c, std::ostream* os)
{
    *os << c.name;
}

class CDibRefusalTest : public ::testing::TestWithParam<RefusalCase>
{
};

// A good image is loaded first, so the refusal must also drop the earlier picture and its palette
// and not merely leave a new object empty.
TEST_P(CDibRefusalTest, RefusesAndStaysEmpty)
{
    CDib dib;
    ASSERT_NE(ReadFrom(dib, EightBitFile()), 0u);
    EXPECT_EQ(ReadFrom(dib, GetParam().make()), 0u);
    EXPECT_FALSE(dib.IsLoaded());
    EXPECT_EQ(dib.GetInfo(), nullptr);
    EXPECT_EQ(dib.GetBits(), nullptr);
    EXPECT_EQ(dib.GetPalette(), nullptr);
    EXPECT_FALSE(dib.GetLastError().empty());
}

// Takes the file by value, so the patch lands in a copy. The offset counts from the start of the
// file.
std::string Patched32(std::string file, std::size_t at, std::uint32_t value)
{
    bmp::Put32(file, at, value);
    return file;
}

// Each case breaks a different check. An offset of 20 leaves 6 bytes for the information part, and
// 14 + 30 leaves 30 for a 40-byte header. 0xFFFFFFFB is -5 as a signed width, and 0x80000000 has
// no positive counterpart in 32 bits. 5000 colours need 20000 bytes, far more than the 1024 of
// padding can cover. The huge dimensions need 4 * (2^31 - 1)^2 bytes, which is just below 2^64 and
// overflows signed 64-bit arithmetic.
INSTANTIATE_TEST_SUITE_P(BadFiles, CDibRefusalTest,
    ::testing::Values(RefusalCase { "Empty", [] { return std::string(); } },
        RefusalCase { "ShorterThanFileHeader", [] { return EightBitFile().substr(0, 13); } },
        RefusalCase { "WrongMagic",
            [] {
                std::string f = EightBitFile();
                f[0] = 'B';
                f[1] = 'A';
                return f;
            } },
        RefusalCase { "SwappedMagic",
            [] {
                std::string f = TwentyFourBitFile();
                f[0] = 'M';
                f[1] = 'B';
                return f;
            } },
        RefusalCase { "HeaderCutShort", [] { return EightBitFile().substr(0, 40); } },
        RefusalCase { "DataOffsetBeyondEnd", [] { return Patched32(EightBitFile(), bmp::kDataOffset, 0x7FFFFFF0); } },
        RefusalCase { "DataOffsetTooSmall", [] { return Patched32(EightBitFile(), bmp::kDataOffset, 20); } },
        RefusalCase {
            "HeaderLongerThanDataOffset", [] { return Patched32(TwentyFourBitFile(), bmp::kDataOffset, 14 + 30); } },
        RefusalCase { "HeaderSizeZero", [] { return Patched32(EightBitFile(), bmp::kHeaderSize, 0); } },
        RefusalCase { "HeaderSizeThirteen", [] { return Patched32(EightBitFile(), bmp::kHeaderSize, 13); } },
        RefusalCase { "HeaderSizeHuge", [] { return Patched32(EightBitFile(), bmp::kHeaderSize, 0xFFFFFFF0); } },
        RefusalCase { "ZeroWidth", [] { return Patched32(EightBitFile(), bmp::kWidth, 0); } },
        RefusalCase { "NegativeWidth", [] { return Patched32(EightBitFile(), bmp::kWidth, 0xFFFFFFFB); } },
        RefusalCase { "ZeroHeight", [] { return Patched32(EightBitFile(), bmp::kHeight, 0); } },
        RefusalCase { "MostNegativeHeight", [] { return Patched32(EightBitFile(), bmp::kHeight, 0x80000000); } },
        RefusalCase { "ColourTableBeyondBlock", [] { return Patched32(TwentyFourBitFile(), bmp::kColorsUsed, 5000); } },
        RefusalCase { "PixelsCutShort",
            [] {
                const std::string f = EightBitFile();
                return f.substr(0, f.size() - 1);
            } },
        RefusalCase { "HugeDimensions",
            [] {
                std::string f = TwentyFourBitFile();
                bmp::Put32(f, bmp::kWidth, 0x7FFFFFFF);
                bmp::Put32(f, bmp::kHeight, 0x7FFFFFFF);
                bmp::Put16(f, bmp::kBitCount, 32);
                return f;
            } },
        RefusalCase { "UnknownDepth",
            [] {
                std::string f = TwentyFourBitFile();
                bmp::Put16(f, bmp::kBitCount, 3);
                return f;
            } },
        RefusalCase { "NoDepth",
            [] {
                std::string f = TwentyFourBitFile();
                bmp::Put16(f, bmp::kBitCount, 0);
                return f;
            } }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CDibTest, ReadErrorPartWayRefusesTheFile)
{
    const std::string file = EightBitFile();
    // The limits fall at the start, inside the file header, right after it, 6 bytes into the
    // colour table, right before the pixels and one byte before the end, so each stage of reading
    // meets a failure.
    for (const std::size_t limit : { std::size_t { 0 }, std::size_t { 10 }, std::size_t { 14 }, std::size_t { 60 },
             std::size_t { 14 + 40 + 1024 }, file.size() - 1 }) {
        FailingBuffer buffer(file, limit);
        std::istream stream(&buffer);
        CDib dib;
        EXPECT_EQ(dib.Read(stream), 0u) << "fails after " << limit << " bytes";
        EXPECT_FALSE(dib.IsLoaded());
    }
    // With the limit at the full size the same buffer must load, which shows that the refusals
    // above come from the failure and not from the stream class.
    FailingBuffer whole(file, file.size());
    std::istream stream(&whole);
    CDib dib;
    EXPECT_EQ(dib.Read(stream), file.size());
}

TEST(CDibTest, CompressedPixelsAreLeftToTheDecoder)
{
    // Run-length data cannot be checked against the dimensions; the decoder copes.
    const std::string file = bmp::RunLengthFile(64, 64);
    CDib dib;
    EXPECT_EQ(ReadFrom(dib, file), file.size()) << dib.GetLastError();
    EXPECT_EQ(dib.GetCompression(), 1u);
    // 64 * 64 pixels at one byte each would take 4096 bytes, yet 4 are accepted, because the size
    // check applies to uncompressed pixels only.
    EXPECT_EQ(dib.GetBitsSize(), 4u);
}

// The sign tells that rows are stored from the top down, so callers need the absolute value when
// they want a row count.
TEST(CDibTest, TopDownImageKeepsItsNegativeHeight)
{
    bmp::Shape shape;
    shape.width = 3;
    shape.height = -2;
    shape.bitCount = 24;
    CDib dib;
    ASSERT_NE(ReadFrom(dib, bmp::Make(shape)), 0u);
    EXPECT_EQ(dib.GetHeight(), -2);
}

TEST(CDibTest, ReadsTheOs2CoreHeader)
{
    // 12-byte header: 16-bit width, height, planes, depth; 3-byte colour entries.
    std::string file(14 + 12 + 3 * 16 + 4 * 2, '\0');
    file[0] = 'B';
    file[1] = 'M';
    bmp::Put32(file, 2, static_cast<std::uint32_t>(file.size()));
    bmp::Put32(file, bmp::kDataOffset, 14 + 12 + 3 * 16);
    bmp::Put32(file, 14, 12);
    bmp::Put16(file, 18, 7);
    bmp::Put16(file, 20, 2);
    bmp::Put16(file, 22, 1);
    bmp::Put16(file, 24, 4);
    file[26] = 0x30; // entry 0: blue, green, red
    file[27] = 0x20;
    file[28] = 0x10;
    CDib dib;
    ASSERT_EQ(ReadFrom(dib, file), file.size()) << dib.GetLastError();
    EXPECT_EQ(dib.GetWidth(), 7);
    EXPECT_EQ(dib.GetHeight(), 2);
    EXPECT_EQ(dib.GetBitCount(), 4);
    EXPECT_EQ(dib.ColorCount(), 16);
    ASSERT_NE(dib.GetPalette(), nullptr);
    EXPECT_EQ(dib.GetPalette()->palPalEntry[0].peRed, 0x10);
    EXPECT_EQ(dib.GetPalette()->palPalEntry[0].peGreen, 0x20);
    EXPECT_EQ(dib.GetPalette()->palPalEntry[0].peBlue, 0x30);
}

// Write returns the byte count. The zero image size is the one field that changes: it becomes 8 *
// 3 = 24, the padded row length times the height.
TEST(CDibTest, WriteGivesBackTheFileAndRecomputesTheImageSize)
{
    std::string file = EightBitFile(5, 3);
    bmp::Put32(file, bmp::kImageSize, 0); // allowed for uncompressed pictures
    CDib dib;
    ASSERT_NE(ReadFrom(dib, file), 0u);
    std::ostringstream out;
    EXPECT_EQ(dib.Write(out), file.size());
    std::string expected = file;
    bmp::Put32(expected, bmp::kImageSize, 8 * 3);
    EXPECT_EQ(out.str(), expected);

    // Through Serialize, both ways.
    std::stringstream stream(out.str());
    CDib again;
    // The flag selects the direction: false loads from the stream, true stores to it.
    again.Serialize(stream, false);
    ASSERT_TRUE(again.IsLoaded());
    std::stringstream stored;
    again.Serialize(stored, true);
    EXPECT_EQ(stored.str(), expected);
}

TEST(CDibTest, WriteOfAnotherHeaderGivesBackWhatWasRead)
{
    // A 108-byte header with bit masks: nothing of it may be lost.
    std::string file(14 + 108 + 4 * 2 * 2, '\0');
    file[0] = 'B';
    file[1] = 'M';
    bmp::Put32(file, 2, static_cast<std::uint32_t>(file.size()));
    bmp::Put32(file, bmp::kDataOffset, 14 + 108);
    bmp::Put32(file, 14, 108);
    bmp::Put32(file, 18, 2);
    bmp::Put32(file, 22, 2);
    bmp::Put16(file, 26, 1);
    bmp::Put16(file, 28, 32);
    bmp::Put32(file, 30, 3);
    bmp::Put32(file, 54, 0x00FF0000);
    bmp::Put32(file, 58, 0x0000FF00);
    bmp::Put32(file, 62, 0x000000FF);
    // Every pixel byte gets a different value, so a shifted or swapped byte shows up in the
    // comparison.
    for (std::size_t i = 14 + 108; i < file.size(); ++i)
        file[i] = static_cast<char>(i);
    CDib dib;
    ASSERT_NE(ReadFrom(dib, file), 0u) << dib.GetLastError();
    std::ostringstream out;
    EXPECT_EQ(dib.Write(out), file.size());
    EXPECT_EQ(out.str(), file);
}

// After Free the getters must answer as on a CDib that was never loaded, with null pointers and
// zero sizes.
TEST(CDibTest, FreeEmptiesEverything)
{
    CDib dib;
    ASSERT_NE(ReadFrom(dib, EightBitFile()), 0u);
    dib.Free();
    EXPECT_FALSE(dib.IsLoaded());
    EXPECT_EQ(dib.GetBits(), nullptr);
    EXPECT_EQ(dib.GetPalette(), nullptr);
    EXPECT_EQ(dib.GetWidth(), 0);
}

} // namespace
