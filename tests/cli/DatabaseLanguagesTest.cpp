/*
 * Checks how many languages CountDatabaseLanguages finds in real database files, which the Jet 4
 * writer makes from text descriptions and CADODatabase opens. The narrower of the two text tables
 * gives the count, and a database with neither table, or one that did not open, gives no value.
 */
#include "DatabaseLanguages.h"

#include "CJet4Writer.h"
#include "core/data/CADODatabase.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

// A text table with ID, a note and languages 0 to languages - 1, one row.
std::string TextTable(const std::string& name, int languages)
{
    // Columns and row grow in step, as the row needs a value for each column: with two languages,
    // L0 and L1 follow Name and the row ends in "t0", "t1".
    std::string d = "table " + name + "\ncolumn ID long\ncolumn Name text 64\n";
    std::string row = "row 1003, \"\"";
    for (int l = 0; l < languages; ++l) {
        d += "column L" + std::to_string(l) + " memo\n";
        row += ", \"t" + std::to_string(l) + "\"";
    }
    return d + row + "\n";
}

} // namespace

TEST(DatabaseLanguagesTest, TheNarrowerTextTableDecides)
{
    // Added to each case, so that the one without text tables still has a table to write.
    const std::string system = "table T7SYS\ncolumn ID long\ncolumn V1 text 255\nrow 90001, \"1\"\n";
    const struct
    {
        const char* name;
        std::string tables;
        // Zero and nullopt differ: a text table without language columns counts 0, no text table
        // at all counts nothing.
        std::optional<int> count;
    } cases[] = {
        { "both with three", TextTable("CommonSTR", 3) + TextTable("constSTR", 3), 3 },
        { "const narrower", TextTable("CommonSTR", 5) + TextTable("constSTR", 2), 2 },
        { "Common narrower", TextTable("CommonSTR", 1) + TextTable("constSTR", 4), 1 },
        { "const missing", TextTable("CommonSTR", 4), 4 },
        { "no language column", TextTable("CommonSTR", 0) + TextTable("constSTR", 3), 0 },
        { "no text table", "", std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = dir.Path("TRVT_T7MGR.mdb");
        std::string error;
        ASSERT_TRUE(jet4::WriteDescription(c.tables + system, path, error)) << error;
        CADODatabase database;
        ASSERT_TRUE(database.OpenFile(path));
        EXPECT_EQ(CountDatabaseLanguages(database), c.count);
    }
}

TEST(DatabaseLanguagesTest, ADatabaseNotOpenSaysNothing)
{
    TempDir dir;
    CADODatabase database;
    EXPECT_FALSE(database.OpenFile(dir.Path("missing.mdb")));
    EXPECT_EQ(CountDatabaseLanguages(database), std::nullopt);
}
