/*
 * Checks that a version block is found in ELF files through the section table and the section
 * names. Whole images are made in both word sizes and byte orders, then single fields are
 * overwritten at the offsets that MakeElfImage reports in an ElfLayout. In these images section 1
 * holds the block and section 2 the names. LoadVersionBlock must refuse a broken image with
 * ENODATA, and GetVersionField then shows the error text of NoBlockText. Truncated and randomly
 * changed images follow, to show that bad offsets cause no stray reads.
 */
#include "TestImages.h"

#include "core/details/CVersionInfoReader.h"
#include "core/details/VersionBlockLoader.h"
#include "core/details/VersionField.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <random>

namespace {

// The error number stands before the path, with two blanks after it: on Linux, where ENODATA is
// 61, this gives "Error: 61  - /tmp/x".
std::string NoBlockText(const std::string& path)
{
    return "Error: " + std::to_string(ENODATA) + "  - " + path;
}

TEST(ElfVersionLoader, TheProgramCarriesItsVersion)
{
    const std::string program = T7_HELPER_EXE;
    CVersionInfoReader reader;
    ASSERT_TRUE(reader.ReadVersion(program)) << "error " << reader.GetLastError();
    EXPECT_EQ(reader.GetLanguage(), 0x0409);
    EXPECT_EQ(reader.GetCodePage(), 0x04B0);
    EXPECT_EQ(reader.GetTranslationCount(), 1u);
    // GetString reads the string table, while selectors 1 and 2 are formatted from the fixed
    // numbers. Both places in the block have to carry the same version for this test to pass.
    EXPECT_EQ(reader.GetString("FileVersion"), T7_EXPECTED_VERSION);
    EXPECT_EQ(reader.GetString("ProductVersion"), T7_EXPECTED_VERSION);

    // What the window title shows after its text 19000 and a blank.
    EXPECT_EQ(GetVersionField(program, 1), T7_EXPECTED_VERSION);
    EXPECT_EQ(GetVersionField(program, 2), T7_EXPECTED_VERSION);
    EXPECT_EQ(GetVersionField(program, 5), "0001, VFT_APP");
    EXPECT_EQ(GetVersionField(program, 9), T7_EXPECTED_COMPANY);
    EXPECT_EQ(GetVersionField(program, 10), T7_EXPECTED_DESCRIPTION);
    EXPECT_EQ(GetVersionField(program, 11), "T7Helper");
    EXPECT_EQ(GetVersionField(program, 14), "T7Helper");
    EXPECT_EQ(GetVersionField(program, 16), T7_EXPECTED_PRODUCT);
}

TEST(ElfVersionLoader, BothClassesAndByteOrders)
{
    TempDir dir;
    for (bool is64 : { false, true }) {
        for (bool bigEndian : { false, true }) {
            const std::string path = dir.Path("image.elf");
            // The same block goes into all four images, so the texts may not depend on the word
            // size or byte order of the headers around it.
            WriteBytes(path, MakeElfImage(MakeSampleBlock(), is64, bigEndian));
            EXPECT_EQ(GetVersionField(path, 1), "2.9.73.0") << is64 << bigEndian;
            EXPECT_EQ(GetVersionField(path, 16), "Prüfer 😀") << is64 << bigEndian;
        }
    }
}

TEST(ElfVersionLoader, ExtendedSectionNumbering)
{
    // Count and name-table index kept in section 0, as files with very many sections do.
    TempDir dir;
    ElfLayout layout;
    Bytes image = MakeElfImage(MakeSampleBlock(), true, false, &layout);
    // A count of 0 sends the loader to sh_size of section 0, and the name index 0xFFFF sends it to
    // sh_link there. The image has three sections, hence the 3, and the names are in section 2.
    PutLE(image, layout.nCountField, 0, 2);
    PutLE(image, ElfSectionField(layout, 0, 32), 3, 8); // sh_size of section 0: the count
    PutLE(image, layout.nNameIndexField, 0xFFFF, 2);
    PutLE(image, ElfSectionField(layout, 0, 40), 2, 4); // sh_link of section 0: the name table
    const std::string path = dir.Path("extended.elf");
    WriteBytes(path, image);
    EXPECT_EQ(GetVersionField(path, 1), "2.9.73.0");

    // The header count is still 0 from above, so this value is the one used. Multiplied by the
    // 64-byte entry size it no longer fits 64 bits; a wrapped product must not pass as a small
    // table.
    PutLE(image, ElfSectionField(layout, 0, 32), 0xFFFFFFFFFFFFFFFFull, 8);
    WriteBytes(path, image);
    EXPECT_EQ(GetVersionField(path, 1), NoBlockText(path));
}

// One way to break a good image. The function is a plain pointer, so the lambdas given for it
// cannot capture anything and must take their offsets from the layout.
struct ElfDamage
{
    const char* pszName;
    void (*damage)(Bytes& image, const ElfLayout& layout);
};

// GoogleTest finds this overload through the namespace of ElfDamage; without it, a failure would
// print the raw bytes of the structure.
void PrintTo(const ElfDamage& c, std::ostream* os)
{
    *os << c.pszName;
}

class ElfVersionLoaderDamage : public ::testing::TestWithParam<ElfDamage>
{
};

TEST_P(ElfVersionLoaderDamage, NoBlockAndNoReadOutside)
{
    TempDir dir;
    ElfLayout layout;
    // 64-bit little-endian: the fields are written with PutLE.
    Bytes image = MakeElfImage(MakeSampleBlock(), true, false, &layout);
    // The undamaged image of this kind loads in BothClassesAndByteOrders, so a failure here comes
    // from this one change.
    GetParam().damage(image, layout);
    const std::string path = dir.Path("damaged.elf");
    WriteBytes(path, image);
    Bytes block;
    int error = 0;
    EXPECT_FALSE(LoadVersionBlock(path, block, error));
    EXPECT_EQ(error, ENODATA);
    EXPECT_EQ(GetVersionField(path, 1), NoBlockText(path));
}

// Field offsets within a 64-bit section header. The 32-bit header has its offset and size at 16
// and 20, so these constants fit just the 64-bit image of the damage test.
constexpr std::size_t kName = 0;
constexpr std::size_t kType = 4;
constexpr std::size_t kOffset = 24;
constexpr std::size_t kSize = 32;

// Bytes 4 and 5 of the file give the word size and byte order. Values near the 64-bit maximum are
// there because offset plus size can wrap round to a small number and pass a careless check. Type
// 8 marks a section that takes no room in the file, so its offset and size point at nothing. The
// last case changes the first letter of the root key, which follows three 16-bit fields and so
// starts at byte 6 of the block.
INSTANTIATE_TEST_SUITE_P(Cases, ElfVersionLoaderDamage,
    ::testing::Values(ElfDamage { "UnknownClass", [](Bytes& i, const ElfLayout&) { i[4] = 3; } },
        ElfDamage { "UnknownByteOrder", [](Bytes& i, const ElfLayout&) { i[5] = 0; } },
        ElfDamage { "TablePastEnd",
            [](Bytes& i, const ElfLayout& l) { PutLE(i, l.nSectionTableField, 0x7FFFFFFFFFFFFFF0ull, 8); } },
        ElfDamage { "TableAtMax",
            [](Bytes& i, const ElfLayout& l) { PutLE(i, l.nSectionTableField, 0xFFFFFFFFFFFFFFFFull, 8); } },
        ElfDamage { "NoTable", [](Bytes& i, const ElfLayout& l) { PutLE(i, l.nSectionTableField, 0, 8); } },
        ElfDamage { "EntrySizeTooSmall", [](Bytes& i, const ElfLayout& l) { PutLE(i, l.nEntrySizeField, 16, 2); } },
        ElfDamage { "CountPastEnd", [](Bytes& i, const ElfLayout& l) { PutLE(i, l.nCountField, 0xFFFE, 2); } },
        ElfDamage {
            "NameTableIndexPastCount", [](Bytes& i, const ElfLayout& l) { PutLE(i, l.nNameIndexField, 7, 2); } },
        ElfDamage { "NameTablePastEnd",
            [](Bytes& i, const ElfLayout& l) { PutLE(i, ElfSectionField(l, 2, kOffset), 1u << 30, 8); } },
        ElfDamage { "NameTableSizeMax",
            [](Bytes& i, const ElfLayout& l) { PutLE(i, ElfSectionField(l, 2, kSize), 0xFFFFFFFFFFFFFFFFull, 8); } },
        ElfDamage { "NamePastNameTable",
            [](Bytes& i, const ElfLayout& l) { PutLE(i, ElfSectionField(l, 1, kName), 0xFFFFFFF0, 4); } },
        ElfDamage {
            "NameCutByNameTable", [](Bytes& i, const ElfLayout& l) { PutLE(i, ElfSectionField(l, 2, kSize), 10, 8); } },
        ElfDamage { "SectionWithoutContents",
            [](Bytes& i, const ElfLayout& l) { PutLE(i, ElfSectionField(l, 1, kType), 8, 4); } },
        ElfDamage { "SectionPastEnd",
            [](Bytes& i, const ElfLayout& l) { PutLE(i, ElfSectionField(l, 1, kOffset), 1u << 30, 8); } },
        ElfDamage {
            "SectionSizeZero", [](Bytes& i, const ElfLayout& l) { PutLE(i, ElfSectionField(l, 1, kSize), 0, 8); } },
        ElfDamage { "SectionSizeMax",
            [](Bytes& i, const ElfLayout& l) { PutLE(i, ElfSectionField(l, 1, kSize), 0xFFFFFFFFFFFFFFFFull, 8); } },
        ElfDamage { "SectionShorterThanBlock",
            [](Bytes& i, const ElfLayout& l) {
                // The length inside the block stays as it was, so the block now claims 4 bytes
                // more than its section has.
                PutLE(i, ElfSectionField(l, 1, kSize), GetLE(i, ElfSectionField(l, 1, kSize), 8) - 4, 8);
            } },
        ElfDamage { "BlockWithoutRootKey", [](Bytes& i, const ElfLayout& l) { i[l.nBlock + 6] = 'W'; } }),
    [](const ::testing::TestParamInfo<ElfDamage>& info) { return std::string(info.param.pszName); });

TEST(ElfVersionLoader, EveryTruncation)
{
    MemoryFile file;
    const std::string& path = file.Path();
    // The 32-bit big-endian image, the opposite of the one used for the damage cases.
    const Bytes image = MakeElfImage(MakeSampleBlock(), false, true);
    // The full size is left out, since the whole image loads. Losing even the last byte must fail,
    // because the end of the image is still needed.
    for (std::size_t size = 0; size < image.size(); ++size) {
        file.Write(image.data(), size);
        Bytes block;
        int error = 0;
        ASSERT_FALSE(LoadVersionBlock(path, block, error)) << size;
        ASSERT_EQ(error, ENODATA) << size;
    }
}

TEST(ElfVersionLoader, RandomDamage)
{
    MemoryFile file;
    const std::string& path = file.Path();
    // A fixed seed gives the same sequence of numbers in each run, so a failure can be repeated.
    std::mt19937 random(17);
    for (bool is64 : { false, true }) {
        // Pairs 32-bit with big-endian and 64-bit with little-endian.
        const Bytes image = MakeElfImage(MakeSampleBlock(), is64, !is64);
        for (int round = 0; round < 2000; ++round) {
            Bytes damaged = image;
            const int changes = 1 + int(random() % 4);
            for (int i = 0; i < changes; ++i)
                damaged[random() % damaged.size()] = (random() % 2) ? 0xFF : static_cast<std::uint8_t>(random());
            file.Write(damaged);
            Bytes block;
            int error = 0;
            // Either result is accepted, as a change may hit a byte that does not matter. What
            // counts is that loading, reading and formatting all selectors end without a crash or
            // a stray read.
            if (LoadVersionBlock(path, block, error)) {
                CVersionInfoReader reader;
                if (reader.ReadVersionBlock(block.data(), block.size())) {
                    for (int selector = 0; selector <= 18; ++selector)
                        FormatVersionField(reader, selector);
                }
            }
        }
    }
}

} // namespace
