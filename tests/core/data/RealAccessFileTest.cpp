// Checks the reader against files no one on this project made: an Access 97 sample
// database compared with mdbtools' own export, and damaged files that crash libmdb's
// catalogue code.

#include "core/data/CADODatabase.h"
#include "core/data/CADORecordset.h"
#include "support/ChildProcess.h"
#include "support/Fixtures.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

// mdb-export's CSV: "" quotes texts, "" inside stands for one quote.
std::vector<std::vector<std::string>> ParseCsv(const std::string& text)
{
    // Starts with one open row, so rows.back() is valid from the first character on.
    std::vector<std::vector<std::string>> rows(1);
    std::string field;
    bool bQuoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (bQuoted) {
            // Looks one character ahead, so the pair has to be tested before the single closing
            // quote: "a""b" gives a"b. Skipping the second quote keeps it from ending the field.
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                field += '"';
                ++i;
            } else if (c == '"') {
                bQuoted = false;
            } else {
                // Commas and line breaks inside quotes land here too, and so do not split the
                // field or the row.
                field += c;
            }
        } else if (c == '"') {
            bQuoted = true;
        } else if (c == ',') {
            rows.back().push_back(field);
            field.clear();
        } else if (c == '\n') {
            rows.back().push_back(field);
            field.clear();
            // Opens the next row at once; after the final line break that row stays empty and is
            // dropped below.
            rows.emplace_back();
        } else {
            field += c;
        }
    }
    if (rows.back().empty())
        rows.pop_back();
    return rows;
}

// The export tool is optional on a test machine, and without it there is nothing to compare with.
bool HaveMdbExport()
{
    return ::access("/usr/bin/mdb-export", X_OK) == 0;
}

struct ExportCase
{
    const char* table;
    // Numeric column used to look up single rows; it must be the first column, since its value is
    // taken from there. An empty key ends the check after the row count.
    const char* key;
    std::vector<int> textColumns; // columns whose text mdb-export prints as we do
};

TEST(RealAccessFileTest, Access97SampleMatchesMdbExport)
{
    T7_REQUIRE_SHARED_FIXTURE("nwind.mdb");
    if (!HaveMdbExport())
        GTEST_SKIP() << "mdb-export is not installed";
    const std::string path = SharedFixture("nwind.mdb");
    CADODatabase database;
    ASSERT_TRUE(database.OpenFile(path)) << database.GetLastErrorString();

    const ExportCase cases[] = {
        { "Shippers", "ShipperID", { 0, 1, 2 } },
        { "Customers", "", { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 } },
        { "Products", "ProductID", { 0, 1, 2, 3, 4 } },
        { "Order Details", "", { 0, 1, 3 } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.table);
        const auto exported = ParseCsv(ProgramOutput({ "mdb-export", path, c.table }));
        // Row 0 holds the column names, so more than one row is needed for any data, and the
        // record count is compared with the size less one.
        ASSERT_GT(exported.size(), 1u);
        CADORecordset all(database);
        // The brackets let a table name contain a space, as Order Details does.
        ASSERT_TRUE(all.Open(std::string("SELECT * FROM [") + c.table + "]"));
        EXPECT_EQ(all.GetRecordCount(), static_cast<std::int32_t>(exported.size() - 1));
        if (!*c.key)
            continue;
        // Look a few rows up by key and compare them field by field.
        for (std::size_t r = 1; r < exported.size(); r += 7) {
            CADORecordset recordset(database);
            ASSERT_TRUE(recordset.Open(std::string("SELECT * FROM [") + c.table + "] WHERE " + c.key + " = "
                + exported[r][0] + " ORDER BY " + c.key));
            // The key is unique, so any other count means the criterion was not applied properly,
            // and the field comparison below would be pointless.
            ASSERT_EQ(recordset.GetRecordCount(), 1);
            for (const int column : c.textColumns) {
                const std::string expected = exported[r][static_cast<std::size_t>(column)];
                const std::string actual = recordset.GetFieldText(static_cast<std::int16_t>(column));
                // An empty field in the export does not tell a null from an empty text, so for
                // those cells the reader's own text is not compared.
                EXPECT_EQ(expected.empty() ? std::string() : actual, expected) << "row " << r << " column " << column;
            }
        }
    }

    // Types that mdb-export prints in its own way.
    CADORecordset recordset(database);
    ASSERT_TRUE(recordset.Open("SELECT * FROM Orders WHERE OrderID = 10248"));
    EXPECT_EQ(recordset.GetFieldText(3), "1994-08-04"); // date without a time
    EXPECT_EQ(recordset.GetFieldText(7), "32.38"); // currency
    // The same recordset is opened again on another table, so the reads after this must come from
    // the new row.
    ASSERT_TRUE(recordset.Open("SELECT * FROM Products WHERE ProductID = 5"));
    EXPECT_EQ(recordset.GetFieldText(9), "-1"); // discontinued: yes
    EXPECT_EQ(recordset.GetFieldText(5), "21.35");
}

TEST(RealAccessFileTest, DamagedFilesNeitherCrashNorPrint)
{
    T7_REQUIRE_SHARED_FIXTURE("damaged-mdb/map-null-1.mdb");
    for (const char* name : { "damaged-mdb/map-null-1.mdb", "damaged-mdb/map-null-2.mdb" }) {
        SCOPED_TRACE(name);
        // Capturing starts before the file is opened so that messages from opening count too. Only
        // one capture of stderr can be active at a time, so each pass must fetch its text before
        // the next begins.
        CaptureStderr();
        CADODatabase database;
        // Refusing the file is as good as opening it; the test asks only that the process survives
        // and stays silent.
        if (database.OpenFile(SharedFixture(name))) {
            for (const char* query : { "SELECT * FROM [T7SYS] WHERE ID = 8000 ORDER BY ID",
                     "SELECT * FROM [CommonSTR] WHERE ID = 1003 ORDER BY ID", "SELECT * FROM constSTR ORDER BY ID" }) {
                CADORecordset recordset(database);
                // The text read is ignored. The call is there to take the reader through a field
                // of the damaged file, and only when there is a row to read.
                if (recordset.Open(query) && recordset.GetRecordCount() > 0)
                    recordset.GetFieldText(2);
            }
        }
        EXPECT_EQ(GetCapturedStderr(), "");
    }
}

} // namespace
