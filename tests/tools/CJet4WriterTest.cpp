/*
 * Writes Jet 4 files from text descriptions and checks them from two sides: with the mdbtools
 * programs and with the project's own CADODatabase and CADORecordset. The fixture's Write() puts a
 * file into a temporary folder, and the tests then compare exports, field texts or raw bytes.
 * Further tests expect unsuitable values to be refused with an exact error and a failed write to
 * leave the existing file unchanged.
 */
#include "CJet4Writer.h"

#include "CJet4DescriptionParser.h"
#include "core/data/CADODatabase.h"
#include "core/data/CADORecordset.h"
#include "support/ChildProcess.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <unistd.h>

namespace {

class CJet4WriterTest : public testing::Test
{
protected:
    // A skip in SetUp() also keeps the test body from running, so without mdb-export even the
    // tests that call no mdbtools program are skipped.
    void SetUp() override
    {
        if (::access("/usr/bin/mdb-export", X_OK) != 0)
            GTEST_SKIP() << "mdbtools is not installed";
    }

    // Returns the path even when writing failed: the failure is only recorded, because the ASSERT_
    // macros need a function returning void.
    std::string Write(const std::string& name, const std::string& description)
    {
        const std::string path = m_dir.Path(name);
        std::string error;
        EXPECT_TRUE(jet4::WriteDescription(description, path, error)) << error;
        return path;
    }

    TempDir m_dir;
};

// mdbtools prints NULL and the empty text alike (an empty field), texts in quotes with
// doubled quotes, and numbers bare.
TEST_F(CJet4WriterTest, MdbtoolsReadBackWhatWasWritten)
{
    // A Jet 4 page has 4096 bytes, so 6000 characters need more than one page even at a byte each.
    // midText ends in a non-ASCII letter of two UTF-8 bytes.
    const std::string longText(6000, 'L');
    const std::string midText = std::string(2000, 'm') + "\xC3\xA4";
    std::string description = R"(option memo-inline-limit 100
table CommonSTR
column ID long
column Name text 64
column L0 memo
column L1 memo uncompressed
column L2 text 255 uncompressed
row 1003, "Cancel", "Abbrechen", "Cancel", "Annuler"
row 1004, NULL, "", NULL, ""
row 1005, "ä é ß", "Größe \"quoted\"", "line one
)";
    // Drops the newline after "line one", leaving the string open, so that the \n escape appended
    // next supplies the line break inside the value.
    description.pop_back();
    description += "\\nline two\", \"Ünïcode €\"\n";
    // The long texts swap places between this row and the next, so each is stored both in
    // compressed L0 and in uncompressed L1. The IDs are the smallest and largest 32-bit integers.
    description += "row -2147483648, \"min\", \"" + midText + "\", \"" + longText + "\", NULL\n";
    description += "row 2147483647, \"max\", \"" + longText + "\", \"" + midText + "\", \"x\"\n";
    description += R"(
table [Empty Table]
column ID long
column Name text 10

table T7SYS
column ID long
column V1 text 255
column V2 text 255
row 8000, "http://127.0.0.1:8787/t7help/index.txt", NULL
)";
    const std::string path = Write("roundtrip.mdb", description);

    EXPECT_EQ(ProgramOutput({ "mdb-ver", path }), "JET4\n");
    EXPECT_EQ(ProgramOutput({ "mdb-tables", "-1", path }), "CommonSTR\nEmpty Table\nT7SYS\n");
    EXPECT_EQ(ProgramOutput({ "mdb-export", path, "CommonSTR" }),
        "ID,Name,L0,L1,L2\n"
        "1003,\"Cancel\",\"Abbrechen\",\"Cancel\",\"Annuler\"\n"
        "1004,,,,\n"
        "1005,\"ä é ß\",\"Größe \"\"quoted\"\"\",\"line one\nline two\",\"Ünïcode €\"\n"
        "-2147483648,\"min\",\""
            + midText + "\",\"" + longText + "\",\n2147483647,\"max\",\"" + longText + "\",\"" + midText
            + "\",\"x\"\n");
    EXPECT_EQ(ProgramOutput({ "mdb-export", path, "Empty Table" }), "ID,Name\n");
    EXPECT_EQ(
        ProgramOutput({ "mdb-export", path, "T7SYS" }), "ID,V1,V2\n8000,\"http://127.0.0.1:8787/t7help/index.txt\",\n");

    // Our reader tells NULL from the empty text.
    CADODatabase database;
    ASSERT_TRUE(database.OpenFile(path));
    CADORecordset recordset(database);
    ASSERT_TRUE(recordset.Open("SELECT * FROM CommonSTR WHERE ID = 1004"));
    // Fields count from 0 (ID). Row 1004 has NULL in fields 1 and 3, which the reader shows as
    // this placeholder, and empty texts in 2 and 4.
    EXPECT_EQ(recordset.GetFieldText(1), "? :-(");
    EXPECT_EQ(recordset.GetFieldText(2), "");
    EXPECT_EQ(recordset.GetFieldText(3), "? :-(");
    EXPECT_EQ(recordset.GetFieldText(4), "");
}

TEST_F(CJet4WriterTest, TablesLargerThanOneUsageMap)
{
    // Long memos spread the table's data pages over more than 512 pages, so the usage
    // map points to map pages.
    std::string description = "table Big\ncolumn ID long\ncolumn Body memo\n";
    // At a byte a character, 1500 bodies of 3000 make 4.5 million bytes, over 1000 pages of 4096.
    const std::string body(3000, 'b');
    for (int i = 1; i <= 1500; ++i)
        description += "row " + std::to_string(i) + ", \"" + body + std::to_string(i) + "\"\n";
    const std::string path = Write("big.mdb", description);
    const std::string exported = ProgramOutput({ "mdb-export", path, "Big" });
    std::size_t lines = 0;
    for (const char c : exported)
        lines += c == '\n';
    // One header line and 1500 rows; the bodies contain no line break.
    EXPECT_EQ(lines, 1501u);
    // The newlines on both sides make this match the whole last row.
    EXPECT_NE(exported.find("\n1500,\"" + body + "1500\"\n"), std::string::npos);

    CADODatabase database;
    ASSERT_TRUE(database.OpenFile(path));
    CADORecordset recordset(database);
    ASSERT_TRUE(recordset.Open("SELECT * FROM Big WHERE ID = 1499"));
    EXPECT_EQ(recordset.GetFieldText(1), body + "1499");
}

TEST_F(CJet4WriterTest, TheSameDescriptionGivesTheSameFile)
{
    const char* description = "table T\ncolumn ID long\ncolumn Name text 10\nrow 1, \"one\"\n";
    // Only the file names differ, so the bytes must not depend on the path.
    EXPECT_EQ(ReadWholeFile(Write("a.mdb", description)), ReadWholeFile(Write("b.mdb", description)));
}

struct BadValue
{
    const char* row;
    const char* error;
};

TEST_F(CJet4WriterTest, ValuesTheFormatCannotHoldAreRefused)
{
    // Each row spoils one column: 2147483648 is one above the 32-bit maximum, the name has 11
    // characters for 10 places, and the byte FF never occurs in UTF-8.
    const BadValue cases[] = {
        { "row 2147483648, NULL, NULL, NULL", "table T, row 1: integer out of range or malformed: 2147483648" },
        { "row 1, \"12345678901\", NULL, NULL",
            "table T, row 1: text of 11 characters is longer than column Name (10)" },
        { "row 1, 5, NULL, NULL", "table T, row 1: column Name needs a \"string\"" },
        { "row 1, NULL, 1.00001, NULL", "table T, row 1: malformed amount (at most 4 decimals): 1.00001" },
        { "row 1, NULL, NULL, \"2024-13-01\"", "table T, row 1: malformed date: 2024-13-01" },
        { "row 1, \"\\u00e4\xff\", NULL, NULL", "table T, row 1: text is not valid UTF-8" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        jet4::CJet4DescriptionParser parser;
        jet4::Database database;
        // Parsing has to succeed here: the parser accepts these values, and it is Build() that
        // checks them against the column types.
        ASSERT_TRUE(parser.Parse(std::string("table T\ncolumn ID long\ncolumn Name text 10\ncolumn Amount currency\n"
                                             "column Day datetime\n")
                + c.row,
            database))
            << parser.GetLastError();
        jet4::CJet4Writer writer;
        std::vector<std::uint8_t> image;
        EXPECT_FALSE(writer.Build(database, image));
        EXPECT_EQ(writer.GetLastError(), c.error);
    }
}

TEST_F(CJet4WriterTest, AFailedWriteLeavesTheOldFile)
{
    const std::string path = Write("keep.mdb", "table T\ncolumn ID long\nrow 1\n");
    const std::string before = ReadWholeFile(path);
    std::string error;
    // 300 does not fit a byte column, which ends at 255, so this write fails while the earlier
    // file exists.
    EXPECT_FALSE(jet4::WriteDescription("table T\ncolumn ID byte\nrow 300\n", path, error));
    EXPECT_EQ(ReadWholeFile(path), before);
    // The parent folders do not exist, so the failure comes from the file system, not from the
    // description.
    EXPECT_FALSE(jet4::WriteDescription("table T\ncolumn ID long\nrow 1\n", m_dir.Path("no/such/dir.mdb"), error));
}

} // namespace
