/*
 * Checks what a version reader reports after loading a version block, and what it reports while it
 * holds none. Blocks are built in memory, as the ready sample or with a CVersionBlockWriter, and
 * go in through Load or, wrapped in a file, through ReadVersion. The first translation pair
 * decides which string table the texts come from; without a pair, the defaults 0x0000 and 0x04E4
 * name the table. Failed loads must leave the same state as a fresh reader, which ExpectDefaults
 * spells out.
 */
#include "TestImages.h"

#include "core/details/CVersionInfoReader.h"
#include "support/TempDir.h"
#include "versionblock/CVersionBlockWriter.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace {

// A block built inside the call is gone when the statement ends, yet the tests ask for texts
// afterwards, so they rely on the reader not needing the caller's bytes any longer.
bool Load(CVersionInfoReader& reader, const Bytes& block)
{
    return reader.ReadVersionBlock(block.data(), block.size());
}

// An empty reader has the code page 0x04E4, not zero, and a null pointer for the fixed info rather
// than a zeroed structure.
void ExpectDefaults(const CVersionInfoReader& reader)
{
    EXPECT_EQ(reader.GetLanguage(), 0x0000);
    EXPECT_EQ(reader.GetCodePage(), 0x04E4);
    EXPECT_EQ(reader.GetTranslationCount(), 0u);
    EXPECT_EQ(reader.GetFixedInfo(), nullptr);
    EXPECT_EQ(reader.GetFileFlags(), 0u);
    EXPECT_EQ(reader.GetFileDate(), 0u);
    EXPECT_EQ(reader.GetCompanyName(), "");
}

TEST(CVersionInfoReader, StartsEmpty)
{
    CVersionInfoReader reader;
    ExpectDefaults(reader);
}

TEST(CVersionInfoReader, FirstTranslationChoosesTheTexts)
{
    CVersionInfoReader reader;
    ASSERT_TRUE(Load(reader, MakeSampleBlock()));
    EXPECT_EQ(reader.GetLanguage(), 0x0407);
    EXPECT_EQ(reader.GetCodePage(), 0x04B0);
    EXPECT_EQ(reader.GetTranslationCount(), 2u);
    ASSERT_NE(reader.GetFixedInfo(), nullptr);
    EXPECT_EQ(reader.GetFixedInfo()->dwSignature, VS_FFI_SIGNATURE);
    // Two 16-bit numbers share each half, high word first: 0x0002 and 0x0009, then 0x0049 (73) and
    // 0, which read as 2.9.73.0.
    EXPECT_EQ(reader.GetFixedInfo()->dwFileVersionMS, 0x00020009u);
    EXPECT_EQ(reader.GetFixedInfo()->dwFileVersionLS, 0x00490000u);
    EXPECT_EQ(reader.GetFileFlags(), 0x0Bu);
    EXPECT_EQ(reader.GetFileOS(), 0x40004u);
    EXPECT_EQ(reader.GetFileType(), 2u);
    EXPECT_EQ(reader.GetFileSubtype(), 0u);

    // The German table, although the English one comes first in the block.
    EXPECT_EQ(reader.GetComments(), "Für Prüfzwecke");
    EXPECT_EQ(reader.GetCompanyName(), "Prüfwerk GmbH");
    EXPECT_EQ(reader.GetFileDescription(), "Prüfbibliothek");
    EXPECT_EQ(reader.GetInternalName(), "pruef");
    EXPECT_EQ(reader.GetLegalCopyright(), "© 2017 Prüfwerk");
    EXPECT_EQ(reader.GetLegalTrademarks(), "Prüfwerk™");
    EXPECT_EQ(reader.GetOriginalFilename(), "pruef.dll");
    EXPECT_EQ(reader.GetPrivateBuild(), "Privat");
    // Looked up as "Productname"; the block spells it "ProductName".
    EXPECT_EQ(reader.GetProductName(), "Prüfer 😀");
    EXPECT_EQ(reader.GetSpecialBuild(), "Sonder");
    EXPECT_EQ(reader.GetString("FileVersion"), "");
}

TEST(CVersionInfoReader, WithoutTranslationsTextsComeFromTable000004e4)
{
    CVersionBlockWriter writer;
    // Added first, so a reader that simply took the first table in the block would fail here.
    writer.AddString("040904b0", "CompanyName", "Not this one");
    writer.AddString("000004e4", "CompanyName", "Neutral Co");
    CVersionInfoReader reader;
    ASSERT_TRUE(Load(reader, writer.Build()));
    EXPECT_EQ(reader.GetLanguage(), 0x0000);
    EXPECT_EQ(reader.GetCodePage(), 0x04E4);
    EXPECT_EQ(reader.GetTranslationCount(), 0u);
    EXPECT_EQ(reader.GetCompanyName(), "Neutral Co");

    // An empty translation table is no translation either.
    writer.SetEmptyTranslationTable(true);
    ASSERT_TRUE(Load(reader, writer.Build()));
    EXPECT_EQ(reader.GetCodePage(), 0x04E4);
    EXPECT_EQ(reader.GetCompanyName(), "Neutral Co");
}

TEST(CVersionInfoReader, TranslationCountIsWholePairs)
{
    CVersionBlockWriter writer;
    writer.AddTranslation(0x0409, 0x04E4);
    writer.AddTranslation(0x0407, 0x04B0);
    // The value length lies 4 bytes before the key, followed by the 16-bit type. Two pairs take 8
    // bytes; with 6 written there, 6 / 4 leaves one pair.
    Bytes block = writer.Build();
    // Six bytes: one whole pair and a half.
    PutLE(block, FindKey(block, "Translation") - 4, 6, 2);
    CVersionInfoReader reader;
    ASSERT_TRUE(Load(reader, block));
    EXPECT_EQ(reader.GetTranslationCount(), 1u);
    EXPECT_EQ(reader.GetLanguage(), 0x0409);
    EXPECT_EQ(reader.GetCodePage(), 0x04E4);
}

TEST(CVersionInfoReader, TableOfALaterTranslationIsNotUsed)
{
    // The first pair names table 040904b0, which the block lacks. The reader must not go on to the
    // second pair, although its table exists.
    CVersionBlockWriter writer;
    writer.AddTranslation(0x0409, 0x04B0);
    writer.AddTranslation(0x0407, 0x04B0);
    writer.AddString("040704b0", "CompanyName", "Prüfwerk GmbH");
    CVersionInfoReader reader;
    ASSERT_TRUE(Load(reader, writer.Build()));
    EXPECT_EQ(reader.GetCompanyName(), "");
}

TEST(CVersionInfoReader, FlagsUnmaskedAndDateFromBothWords)
{
    CVersionBlockWriter writer;
    writer.FixedInfo().dwFileFlagsMask = 0x3F;
    // Bits 6 and 7 lie outside the mask 0x3F and must still come through.
    writer.FixedInfo().dwFileFlags = 0xFF;
    writer.FixedInfo().dwFileDateMS = 0x01D2;
    writer.FixedInfo().dwFileDateLS = 0x95A5B380;
    CVersionInfoReader reader;
    ASSERT_TRUE(Load(reader, writer.Build()));
    EXPECT_EQ(reader.GetFileFlags(), 0xFFu);
    EXPECT_EQ(reader.GetFileDate(), 0x000001D295A5B380u);
}

TEST(CVersionInfoReader, ResetAndFailedLoadsRestoreDefaults)
{
    CVersionInfoReader reader;
    ASSERT_TRUE(Load(reader, MakeSampleBlock()));
    reader.Reset();
    ExpectDefaults(reader);

    // Loaded afresh before each failure, so that leftovers of the sample would show up in
    // ExpectDefaults.
    ASSERT_TRUE(Load(reader, MakeSampleBlock()));
    Bytes shortRoot = MakeSampleBlock();
    // Offset 2 of the root is its value length; 48 is declared where the structure takes 52 bytes.
    PutLE(shortRoot, 2, sizeof(VS_FIXEDFILEINFO) - 4, 2); // the fixed part is cut short
    EXPECT_FALSE(Load(reader, shortRoot));
    EXPECT_EQ(reader.GetLastError(), ENODATA);
    ExpectDefaults(reader);

    ASSERT_TRUE(Load(reader, MakeSampleBlock()));
    EXPECT_FALSE(reader.ReadVersion("/nonexistent/t7/file.exe"));
    EXPECT_EQ(reader.GetLastError(), ENOENT);
    ExpectDefaults(reader);
}

TEST(CVersionInfoReader, ReadsAFileAndResolvesItsNameIgnoringCase)
{
    TempDir dir;
    WriteBytes(dir.Path("Module.DLL"), MakePeImage(MakeSampleBlock(), true));
    CVersionInfoReader reader;
    ASSERT_TRUE(reader.ReadVersion(dir.Path("module.dll")));
    EXPECT_EQ(reader.GetInternalName(), "pruef");
    EXPECT_EQ(reader.GetLastError(), 0);
}

} // namespace
