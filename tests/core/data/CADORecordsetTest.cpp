/*
 * Runs SQL text through a recordset against Jet database files written for the tests, and checks
 * the row counts, field texts, stored query and error reports that come back. The fixture writes a
 * database into a temporary directory and opens it before each test body. Tests that need special
 * column types, long memos or many rows write a further file there and open it through a database
 * object of their own. Later tests change the file under an open database, and finally compare one
 * query run for a list of values with separate runs for each value.
 */
#include "core/data/CADORecordset.h"

#include "DatabaseFixture.h"
#include "core/data/CADODatabase.h"
#include "core/data/OleDbCodes.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace {

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

// Expected from GetFieldText when there is no text to give: a NULL value, a position outside the
// row, no row at all, or a closed recordset. An empty string is a real value and must stay
// distinct from it.
constexpr const char* kUnreadable = "? :-(";

// The framework builds a new fixture for each test, so a test may close the database or overwrite
// its file without affecting the others.
class CADORecordsetTest : public testing::Test
{
protected:
    // A fatal failure here makes the framework skip the test body, so no test goes on with a
    // database that did not open.
    void SetUp() override { ASSERT_TRUE(m_database.OpenFile(m_strPath)) << m_database.GetLastErrorString(); }

    // The fields 0..n-1 of the first row of the query's result.
    std::vector<std::string> FirstRow(const std::string& query, int n)
    {
        // A failed Open is recorded with EXPECT because ASSERT macros cannot be used in a function
        // that returns a value. The result still has n entries, so callers can index it below n
        // even then.
        CADORecordset recordset(m_database);
        EXPECT_TRUE(recordset.Open(query)) << recordset.GetLastErrorString();
        std::vector<std::string> fields;
        for (int i = 0; i < n; ++i)
            fields.push_back(recordset.GetFieldText(static_cast<std::int16_t>(i)));
        return fields;
    }

    // The order of these members matters: the path is made by writing into the directory, so the
    // directory must be constructed first. Destruction runs in reverse, so the database object
    // goes before the directory that holds its file.
    TempDir m_dir;
    std::string m_strPath = WriteDatabase(m_dir, "TRVT_T7MGR.mdb", kSuiteTables);
    CADODatabase m_database;
};

TEST_F(CADORecordsetTest, ReadsTheFirstRowByPosition)
{
    CADORecordset recordset(m_database);
    ASSERT_TRUE(recordset.Open("SELECT * FROM [CommonSTR] WHERE ID = 1003 ORDER BY ID"));
    EXPECT_TRUE(recordset.IsOpen());
    EXPECT_EQ(recordset.GetRecordCount(), 1);
    const char* expected[] = { "1003", "Cancel button", "Abbrechen", "Cancel", "Annuler" };
    for (std::int16_t i = 0; i < 5; ++i)
        EXPECT_EQ(recordset.GetFieldText(i), expected[i]);
    // The row has the five positions 0 to 4. These calls try the first position past the end, a
    // negative one and the largest 16-bit one, none of which may read outside the row.
    EXPECT_EQ(recordset.GetFieldText(5), kUnreadable);
    EXPECT_EQ(recordset.GetFieldText(-1), kUnreadable);
    EXPECT_EQ(recordset.GetFieldText(32767), kUnreadable);
    recordset.Close();
    EXPECT_FALSE(recordset.IsOpen());
    EXPECT_EQ(recordset.GetFieldText(0), kUnreadable);
}

TEST_F(CADORecordsetTest, NullIsUnreadableAndEmptyStaysEmpty)
{
    // Rows 19001 and 19000 differ in position 3: NULL in the first, an empty string in the second.
    // The T7SYS pair below makes the same distinction at position 2.
    EXPECT_EQ(FirstRow("SELECT * FROM CommonSTR WHERE ID = 19001", 5)[3], kUnreadable);
    EXPECT_EQ(FirstRow("SELECT * FROM CommonSTR WHERE ID = 19000", 5)[3], "");
    EXPECT_EQ(FirstRow("SELECT * FROM T7SYS WHERE ID = 8001", 3)[2], kUnreadable);
    EXPECT_EQ(FirstRow("SELECT * FROM T7SYS WHERE ID = 90001", 3)[2], "");
    EXPECT_EQ(FirstRow("SELECT * FROM CommonSTR WHERE ID = 19002", 5),
        (std::vector<std::string> { "19002", "Non-ASCII", "Größe ändern", "naïve café", "Éléments déjà vus" }));
}

TEST_F(CADORecordsetTest, NoRowGivesACountOfZero)
{
    CADORecordset recordset(m_database);
    // Finding nothing is not an error: Open succeeds, and only the count tells the caller that
    // there is no row to read.
    ASSERT_TRUE(recordset.Open("SELECT * FROM CommonSTR WHERE ID = 4711"));
    EXPECT_EQ(recordset.GetRecordCount(), 0);
    EXPECT_EQ(recordset.GetFieldText(0), kUnreadable);
}

TEST_F(CADORecordsetTest, LeadingWhiteSpaceIsRemovedAndAnEmptyQueryRunsTheLastOne)
{
    CADORecordset recordset(m_database);
    // Only the white space in front is dropped. The two trailing spaces stay, as the stored query
    // on the next line shows.
    ASSERT_TRUE(recordset.Open(" \t\r\n SELECT * FROM constSTR WHERE ID = 10101  "));
    EXPECT_EQ(recordset.GetQuery(), "SELECT * FROM constSTR WHERE ID = 10101  ");
    EXPECT_EQ(recordset.GetFieldText(3), "English");
    // With an empty argument the stored query runs again and stays stored, so the count below is
    // again that of the row with ID 10101.
    ASSERT_TRUE(recordset.Open(""));
    EXPECT_EQ(recordset.GetQuery(), "SELECT * FROM constSTR WHERE ID = 10101  ");
    EXPECT_EQ(recordset.GetRecordCount(), 1);
}

struct FailingQuery
{
    const char* query;
    const char* stored; // the query as the report shows it
    std::uint32_t dwCode;
    const char* meaning;
    const char* description;
};

TEST_F(CADORecordsetTest, FailuresKeepAReportWithTheQuery)
{
    // Only the first case has leading spaces, so only there do the query and its stored form
    // differ. An unknown column is reported as a missing parameter, in WHERE as well as in ORDER
    // BY, because Jet takes a name it does not know for a parameter. The last case compares a text
    // column with a number.
    const FailingQuery cases[] = {
        { "  SELECT * FROM [NoSuchSTR] WHERE ID = 1 ORDER BY ID", "SELECT * FROM [NoSuchSTR] WHERE ID = 1 ORDER BY ID",
            oledb::DB_E_NOTABLE, "IDispatch error #3127",
            "The Microsoft Jet database engine cannot find the input table or query 'NoSuchSTR'.  Make sure it "
            "exists and its name is spelled correctly." },
        { "UPDATE T7SYS SET V1 = 'x'", "UPDATE T7SYS SET V1 = 'x'", oledb::DB_E_ERRORSINCOMMAND,
            "IDispatch error #3092",
            "Invalid SQL statement; expected 'DELETE', 'INSERT', 'PROCEDURE', 'SELECT', or 'UPDATE'." },
        { "SELECT * FROM T7SYS WHERE Nope = 1", "SELECT * FROM T7SYS WHERE Nope = 1", oledb::DB_E_PARAMNOTOPTIONAL,
            "IDispatch error #3088", "No value given for one or more required parameters." },
        { "SELECT * FROM T7SYS ORDER BY Nope", "SELECT * FROM T7SYS ORDER BY Nope", oledb::DB_E_PARAMNOTOPTIONAL,
            "IDispatch error #3088", "No value given for one or more required parameters." },
        { "SELECT * FROM T7SYS WHERE V1 = 1", "SELECT * FROM T7SYS WHERE V1 = 1", oledb::DB_E_CANTCONVERTVALUE,
            "IDispatch error #3079", "Data type mismatch in criteria expression." },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        CADORecordset recordset(m_database);
        // The failure must be found in the recordset's report alone; anything the layers below
        // print to stderr fails the case.
        CaptureStderr();
        EXPECT_FALSE(recordset.Open(c.query));
        EXPECT_EQ(GetCapturedStderr(), "");
        EXPECT_FALSE(recordset.IsOpen());
        EXPECT_EQ(recordset.GetRecordCount(), 0);
        EXPECT_EQ(recordset.GetLastErrorCode(), c.dwCode);
        // Eight hexadecimal digits and the terminator need 9 bytes, so the buffer is large enough
        // for any 32-bit code.
        char code[16];
        std::snprintf(code, sizeof code, "%08x", c.dwCode);
        // The whole report is compared, so line order, tabs and the final line break are part of
        // what callers can rely on.
        EXPECT_EQ(recordset.GetLastErrorString(),
            std::string("Query = ") + c.stored + "\nCADORecordset Error\n\tCode = " + code + "\n\tCode meaning = "
                + c.meaning + "\n\tSource = Microsoft JET Database Engine\n\tDescription = " + c.description + "\n");
    }
}

TEST_F(CADORecordsetTest, AQueryAfterTheDatabaseClosedFails)
{
    CADORecordset recordset(m_database);
    ASSERT_TRUE(recordset.Open("SELECT * FROM T7SYS WHERE ID = 8001"));
    // The recordset already holds a row at this point. Closing the database closes the recordset
    // too, so the row read before is no longer available.
    m_database.Close();
    EXPECT_FALSE(recordset.IsOpen());
    EXPECT_EQ(recordset.GetFieldText(1), kUnreadable);
    EXPECT_FALSE(recordset.Open("SELECT * FROM T7SYS WHERE ID = 8001"));
    EXPECT_EQ(recordset.GetLastErrorCode(), oledb::ADO_E_CONNECTIONCLOSED);
}

TEST_F(CADORecordsetTest, ARecordsetKeepsItsConnectionAlive)
{
    // Held by pointer so that the database object can be destroyed while the recordset made from
    // it still exists.
    auto database = std::make_unique<CADODatabase>();
    ASSERT_TRUE(database->OpenFile(m_strPath));
    CADORecordset recordset(*database);
    database.reset(); // closes the connection; the object lives on with the recordset
    EXPECT_FALSE(recordset.Open("SELECT * FROM T7SYS"));
    EXPECT_EQ(recordset.GetLastErrorCode(), oledb::ADO_E_CONNECTIONCLOSED);
}

TEST_F(CADORecordsetTest, OrderByAndCaseOfNames)
{
    CADORecordset recordset(m_database);
    // Keywords, table and column are all in lower case here, yet must match T7SYS and ID.
    // Descending order puts the highest ID, 90004, first.
    ASSERT_TRUE(recordset.Open("select * from t7sys order by id desc"));
    EXPECT_EQ(recordset.GetRecordCount(), 5);
    EXPECT_EQ(recordset.GetFieldText(0), "90004");
    ASSERT_TRUE(recordset.Open("SELECT * FROM T7SYS ORDER BY V1"));
    EXPECT_EQ(recordset.GetFieldText(0), "90004"); // NULL sorts first
    ASSERT_TRUE(recordset.Open("SELECT * FROM T7SYS ORDER BY [V1] DESC"));
    EXPECT_EQ(recordset.GetFieldText(1), "T7HELP.IDX");
}

TEST_F(CADORecordsetTest, EveryFieldTypeHasItsFixedTextForm)
{
    // One column for each type, with values at the edges: the limits of byte and integer, a
    // negative currency amount, exponents, and dates on both sides of Jet's day zero, 1899-12-30.
    const std::string path = WriteDatabase(m_dir, "types.mdb", R"(
table Types
column ID long
column F bool
column B byte
column I integer
column C currency
column S single
column D double
column T datetime
row 1, true, 255, -32768, 12.5, 0.1, 3.14159, "2024-02-29 13:45:10"
row 2, false, 0, 32767, -0.0001, -1e10, -2.5e-300, "1899-12-29 06:00"
row 3, NULL, NULL, NULL, NULL, NULL, NULL, NULL
row 4, 0, 1, 2, 3, 4, 5, "1899-12-30 12:00"
)");
    CADODatabase database;
    ASSERT_TRUE(database.OpenFile(path));
    // True reads as -1, and a NULL in the bool column reads as 0 because a Jet Yes/No column
    // cannot hold NULL. The single 0.1 must not show the digits it gains when widened to double,
    // 0.10000000149. A time on day zero is given without its date, so row 4 reads 12:00:00, while
    // the day before keeps its date.
    const std::vector<std::vector<std::string>> expected = {
        { "1", "-1", "255", "-32768", "12.5", "0.1", "3.14159", "2024-02-29 13:45:10" },
        { "2", "0", "0", "32767", "-0.0001", "-1E+10", "-2.5E-300", "1899-12-29 06:00:00" },
        { "3", "0", kUnreadable, kUnreadable, kUnreadable, kUnreadable, kUnreadable, kUnreadable },
        { "4", "0", "1", "2", "3", "4", "5", "12:00:00" },
    };
    for (const auto& row : expected) {
        SCOPED_TRACE(row[0]);
        CADORecordset recordset(database);
        ASSERT_TRUE(recordset.Open("SELECT * FROM Types WHERE ID = " + row[0]));
        for (std::size_t i = 0; i < row.size(); ++i)
            EXPECT_EQ(recordset.GetFieldText(static_cast<std::int16_t>(i)), row[i]) << i;
    }
    // Numeric columns other than Long Integer can be the key, too.
    CADORecordset recordset(database);
    // Three column types are used as the key: currency 3 finds row 4, bool -1 finds row 1, the
    // only true one, and double 5 finds row 4 again.
    ASSERT_TRUE(recordset.Open("SELECT * FROM Types WHERE C = 3"));
    EXPECT_EQ(recordset.GetFieldText(0), "4");
    ASSERT_TRUE(recordset.Open("SELECT * FROM Types WHERE F = -1"));
    EXPECT_EQ(recordset.GetFieldText(0), "1");
    ASSERT_TRUE(recordset.Open("SELECT * FROM Types WHERE D = 5"));
    EXPECT_EQ(recordset.GetRecordCount(), 1);
}

TEST_F(CADORecordsetTest, MemosInTheRowOnALongValuePageAndChained)
{
    const std::string shortText = "kurz";
    // With the inline limit of 64 set below, the 4-character text fits in the row and this one
    // does not. The 9004 characters of the next text exceed a 4 KiB page even at one byte each;
    // uncompressed they take 18008 bytes, more than 16 KiB. Its different ending shows up a lost
    // last piece.
    const std::string onePage(3000, 'p');
    const std::string chained = std::string(9000, 'c') + "ende";
    std::string wide; // not compressible: three bytes in UTF-8, two stored
    for (int i = 0; i < 3000; ++i)
        wide += "\xE2\x82\xAC";
    const std::string path = WriteDatabase(m_dir, "memo.mdb",
        "option memo-inline-limit 64\ntable M\ncolumn ID long\ncolumn Text memo\ncolumn Raw memo uncompressed\n"
        "row 1, \""
            + shortText + "\", \"" + shortText
            + "\"\n"
              "row 2, \""
            + onePage + "\", \"" + onePage
            + "\"\n"
              "row 3, \""
            + chained + "\", \"" + chained
            + "\"\n"
              "row 4, \""
            + wide + "\", \"\"\n");
    CADODatabase database;
    ASSERT_TRUE(database.OpenFile(path));
    const std::pair<const char*, std::string> cases[]
        = { { "1", shortText }, { "2", onePage }, { "3", chained }, { "4", wide } };
    for (const auto& [id, text] : cases) {
        SCOPED_TRACE(id);
        CADORecordset recordset(database);
        ASSERT_TRUE(recordset.Open(std::string("SELECT * FROM M WHERE ID = ") + id));
        EXPECT_EQ(recordset.GetFieldText(1), text); // no cut at 16 KiB or anywhere else
        // Row 4 was written with an empty string in the uncompressed column, so empty text is
        // expected there instead of the long one.
        EXPECT_EQ(recordset.GetFieldText(2), std::string(id) != "4" ? text : std::string());
    }
}

TEST_F(CADORecordsetTest, ALargeTableIsFoundByKeyAndByScan)
{
    // The IDs are the multiples of 3 from 3 to 18000. One more row with ID 30 is added at the end,
    // which makes the key ambiguous and puts it out of order in the file.
    std::string description = "table Big\ncolumn ID long\ncolumn Name text 40\n";
    for (int i = 1; i <= 6000; ++i)
        description += "row " + std::to_string(i * 3) + ", \"name " + std::to_string(i) + "\"\n";
    description += "row 30, \"second thirty\"\n";
    const std::string path = WriteDatabase(m_dir, "big.mdb", description);
    CADODatabase database;
    ASSERT_TRUE(database.OpenFile(path));
    CADORecordset recordset(database);
    // 17994 is 3 × 5998, so the row sits close to the end of the table.
    ASSERT_TRUE(recordset.Open("SELECT * FROM Big WHERE ID = 17994"));
    EXPECT_EQ(recordset.GetFieldText(1), "name 5998");
    // Both rows with ID 30 must be found, although they lie far apart: "name 10" and "second
    // thirty". In descending order the second comes first.
    ASSERT_TRUE(recordset.Open("SELECT * FROM Big WHERE ID = 30 ORDER BY Name DESC"));
    EXPECT_EQ(recordset.GetRecordCount(), 2);
    EXPECT_EQ(recordset.GetFieldText(1), "second thirty");
    // 31 is not a multiple of 3 but lies between existing keys, so the lookup must end without a
    // row.
    ASSERT_TRUE(recordset.Open("SELECT * FROM Big WHERE ID = 31"));
    EXPECT_EQ(recordset.GetRecordCount(), 0);
    ASSERT_TRUE(recordset.Open("SELECT * FROM Big"));
    EXPECT_EQ(recordset.GetRecordCount(), 6001);
}

// The locator must never hide a change of the file: each case changes the database
// between two lookups of the same row.
TEST_F(CADORecordsetTest, AChangedFileShowsAtTheNextLookup)
{
    // Each call uses a new recordset on the same database object, which is never reopened in this
    // test. The two bracketed results keep a failed query apart from one that found no row.
    auto lookup = [&] {
        CADORecordset recordset(m_database);
        if (!recordset.Open("SELECT * FROM [CommonSTR] WHERE ID = 1003 ORDER BY ID"))
            return std::string("(failed)");
        return recordset.GetRecordCount() ? recordset.GetFieldText(3) : std::string("(none)");
    };
    auto description = [](const std::string& rows) {
        return "table CommonSTR\ncolumn ID long\ncolumn Name text 64\ncolumn L0 memo\ncolumn L1 memo\n" + rows;
    };
    // This lookup comes before the first change, so that anything remembered about the row's place
    // is there to go stale.
    EXPECT_EQ(lookup(), "Cancel");

    // Replaced by another file (a new inode), with the row elsewhere.
    std::string error;
    ASSERT_TRUE(jet4::WriteDescription(
        description("row 1, \"a\", \"b\", \"c\"\nrow 1003, \"x\", \"Abbrechen\", \"Cancel now\"\n"), m_strPath, error));
    EXPECT_EQ(lookup(), "Cancel now");

    // Rewritten in place: same inode and size, other content.
    const std::string other = m_dir.Path("other.mdb");
    // "Cancel it!" has 10 characters, just as "Cancel now" has, which keeps the two files the same
    // size. The size check below guards this, since a different size would give the change away.
    ASSERT_TRUE(jet4::WriteDescription(
        description("row 1, \"a\", \"b\", \"c\"\nrow 1003, \"x\", \"Abbrechen\", \"Cancel it!\"\n"), other, error));
    {
        const std::string bytes = ReadWholeFile(other);
        ASSERT_EQ(bytes.size(), std::filesystem::file_size(m_strPath));
        // Opening for both reading and writing keeps the existing file and its length; output mode
        // alone would truncate it. The enclosing block closes the stream, so the bytes are written
        // out before the next lookup.
        std::fstream out(m_strPath, std::ios::in | std::ios::out | std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    EXPECT_EQ(lookup(), "Cancel it!");

    // The row goes away.
    ASSERT_TRUE(jet4::WriteDescription(description("row 1, \"a\", \"b\", \"c\"\n"), m_strPath, error));
    EXPECT_EQ(lookup(), "(none)");

    // Garbage, then a database again.
    std::ofstream(m_strPath, std::ios::trunc) << "not a database";
    CaptureStderr();
    EXPECT_EQ(lookup(), "(failed)");
    EXPECT_EQ(GetCapturedStderr(), "");
    // The same database object must recover by itself once the file is valid again, without
    // another OpenFile.
    ASSERT_TRUE(jet4::WriteDescription(description("row 1003, \"x\", \"y\", \"back\"\n"), m_strPath, error));
    EXPECT_EQ(lookup(), "back");
}

// What Open of the query gives: its row count, the fields of its first row, the query it
// keeps and its report.
struct Opened
{
    bool bOpen = false;
    std::int32_t nRows = 0;
    std::vector<std::string> fields;
    std::string strQuery;
    std::string strError;
    // Compares member by member, so a difference in the stored query or the report counts as much
    // as one in the fields.
    bool operator==(const Opened&) const = default;
};

// The caller passes in whether opening succeeded, because OpenEach does not return that for each
// value while Open does. Six positions are read whatever the row's width, so results from failed
// and successful queries have the same shape.
Opened Read(CADORecordset& recordset, bool bOpen)
{
    Opened opened { bOpen, recordset.GetRecordCount(), {}, recordset.GetQuery(), recordset.GetLastErrorString() };
    for (std::int16_t i = 0; i < 6; ++i)
        opened.fields.push_back(recordset.GetFieldText(i));
    return opened;
}

std::string Bound(const std::string& query, std::int64_t value)
{
    // Builds the reference query by replacing the first marker: "WHERE ID = ?" with -5 becomes
    // "WHERE ID = -5". Without a marker the query is returned unchanged.
    const auto marker = query.find('?');
    return marker == std::string::npos ? query
                                       : query.substr(0, marker) + std::to_string(value) + query.substr(marker + 1);
}

TEST_F(CADORecordsetTest, ABoundQueryGivesForEachValueWhatOpenGivesForTheQueryWithIt)
{
    // The values are unsorted, 8001 occurs twice and one is negative, so a result kept from an
    // earlier value or an assumed order would show.
    const std::vector<std::int64_t> values = { 8001, 90002, 4711, 8001, -5, 90004 };
    const char* queries[] = {
        "SELECT * FROM [T7SYS] WHERE ID = ? ORDER BY ID", "  select * from constSTR where id = ?",
        "SELECT * FROM [CommonSTR] WHERE ID = ?",
        "SELECT * FROM [NoSuchSTR] WHERE ID = ? ORDER BY ID", // the engine refuses it
        "SELECT * FROM T7SYS WHERE V1 = ?", // a text column
        "SELECT * FROM T7SYS WHERE ID = ? AND V1 = 1", // the parser refuses it
        "SELECT * FROM T7SYS WHERE ID = 90003", // no marker: the query as it is
    };
    for (const char* query : queries) {
        SCOPED_TRACE(query);
        // The null pointer stands for the database object below that is never opened, so every
        // query is also compared in the case where it has no connection.
        for (CADODatabase* database : { &m_database, static_cast<CADODatabase*>(nullptr) }) {
            CADODatabase closed;
            CADODatabase& used = database ? *database : closed;
            CADORecordset bound(used);
            std::vector<Opened> got;
            // The results must be read inside the callback, since the recordset is closed when
            // OpenEach returns. Comparing the index with the number collected so far checks that
            // there is one call per value, in order, even for values whose query fails.
            bound.OpenEach(query, values, [&](std::size_t i) {
                EXPECT_EQ(i, got.size());
                got.push_back(Read(bound, bound.IsOpen()));
            });
            EXPECT_FALSE(bound.IsOpen()) << "closed after the last value";
            // Fatal on a mismatch, because the loop below indexes the collected results by value.
            ASSERT_EQ(got.size(), values.size());
            for (std::size_t i = 0; i < values.size(); ++i) {
                SCOPED_TRACE(values[i]);
                // A new recordset for each value keeps the reference free of any query or error
                // left by the value before.
                CADORecordset alone(used);
                const bool bOpen = alone.Open(Bound(query, values[i]));
                // The stored query is compared too, so the bound recordset must report the query
                // with the value in place of the marker and without leading spaces.
                EXPECT_EQ(got[i], Read(alone, bOpen));
            }
        }
    }
}

} // namespace
