/*
 * Checks the parser that turns a text description into tables, columns and rows in memory. One
 * test parses a valid description and inspects the resulting Database; the other runs a list of
 * faulty ones and compares the exact error text with its line number.
 */
#include "CJet4DescriptionParser.h"

#include <gtest/gtest.h>

namespace {

using namespace jet4;

TEST(CJet4DescriptionParserTest, ReadsTablesColumnsRowsAndEscapes)
{
    CJet4DescriptionParser parser;
    Database database;
    ASSERT_TRUE(parser.Parse(R"(# a comment
option memo-inline-limit 40
table [Order Details]   # trailing comment
column ID long
column "Unit Name" text 20 uncompressed
column Notes memo
row -5, "a\"b\\c\n\t\u00e4\ud83d\ude00", NULL
row 7,
    "continued",
    ""
table T
column Flag bool
row true
)",
        database))
        << parser.GetLastError();
    EXPECT_EQ(database.nMemoInlineLimit, 40);
    ASSERT_EQ(database.tables.size(), 2u);
    const Table& table = database.tables[0];
    EXPECT_EQ(table.strName, "Order Details");
    ASSERT_EQ(table.columns.size(), 3u);
    EXPECT_EQ(table.columns[1].strName, "Unit Name");
    EXPECT_EQ(table.columns[1].type, ColumnType::Text);
    EXPECT_EQ(table.columns[1].nLength, 20);
    EXPECT_FALSE(table.columns[1].bCompressed);
    // Compression is the default: Notes does not say "uncompressed", Unit Name does.
    EXPECT_TRUE(table.columns[2].bCompressed);
    ASSERT_EQ(table.rows.size(), 2u);
    EXPECT_EQ(table.rows[0][0].kind, Value::Kind::Number);
    // A number is kept as its source text, sign included.
    EXPECT_EQ(table.rows[0][0].strText, "-5");
    EXPECT_EQ(table.rows[0][1].strText, "a\"b\\c\n\t\xC3\xA4\xF0\x9F\x98\x80");
    EXPECT_EQ(table.rows[0][2].kind, Value::Kind::Null);
    EXPECT_EQ(table.rows[1][1].strText, "continued");
    // The quoted empty text stays a String, distinct from the Null above.
    EXPECT_EQ(table.rows[1][2].kind, Value::Kind::String);
    EXPECT_EQ(database.tables[1].rows[0][0].kind, Value::Kind::Word);
}

struct BadDescription
{
    const char* text;
    const char* error;
};

TEST(CJet4DescriptionParserTest, ErrorsNameTheLine)
{
    // Lines count from 1, and names are compared without regard to case: column a clashes with A,
    // table t with T.
    const BadDescription cases[] = {
        { "row 1", "line 1: no table declared yet" },
        { "table T\nrow 1", "line 2: table T has no columns" },
        { "table T\ncolumn A long\nrow 1, 2", "line 3: row has 2 values, table T has 1 columns" },
        { "table T\ncolumn A varchar", "line 2: unknown column type 'varchar'" },
        { "table T\ncolumn A text", "line 2: expected a text length" },
        { "table T\ncolumn A text 256", "line 2: a text length out of range: 256" },
        { "table T\ncolumn A long\ncolumn a long", "line 3: column a is declared twice" },
        { "table T\ntable t", "line 2: table t is declared twice" },
        { "table MSysObjects", "line 1: MSysObjects is written by the writer itself" },
        { "table T\ncolumn A long\nrow \"open", "line 3: unterminated string" },
        { "table T\ncolumn A text 5\nrow \"\\q\"", "line 3: unknown escape \\q" },
        { "table T\ncolumn A text 5\nrow \"\\udc00\"", "line 3: lone surrogate in \\u escape" },
        { "table T\ncolumn A long\nrow 1 2", "line 3: unexpected '2' at end of line" },
        { "table T\ncolumn A long\nrow 1\ncolumn B long", "line 4: columns must come before the rows" },
        { "option colour blue", "line 1: unknown option 'colour'" },
        { "tabel T", "line 1: unknown statement 'tabel'" },
        { "table T\ncolumn A long uncompressed", "line 2: only text and memo columns are compressed" },
        { "table T\ncolumn A long\nrow ;", "line 3: unexpected character ';'" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // A new parser and database for each case, so no table or error carries over from the one
        // before.
        CJet4DescriptionParser parser;
        Database database;
        EXPECT_FALSE(parser.Parse(c.text, database));
        EXPECT_EQ(parser.GetLastError(), c.error);
    }
}

} // namespace
