#pragma once

// Test databases written at test time from a description (see CJet4DescriptionParser.h),
// and a capture of what the code under test prints to stderr.

#include "CJet4Writer.h"
#include "core/data/IDatabaseEngine.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

// Writes the described database as dir/name and returns its path.
inline std::string WriteDatabase(const TempDir& dir, const std::string& name, const std::string& description)
{
    const std::string path = dir.Path(name);
    std::string error;
    EXPECT_TRUE(jet4::WriteDescription(description, path, error)) << error;
    return path;
}

// The three text tables and the system table of the suite, small.
inline const char* kSuiteTables = R"(
table CommonSTR
column ID long
column Name text 64
column L0 memo
column L1 memo
column L2 memo
row 1003, "Cancel button", "Abbrechen", "Cancel", "Annuler"
row 19000, "Title", "abc", "", "titre"
row 19001, "Null in English", "Basis", NULL, "base"
row 19002, "Non-ASCII", "Größe ändern", "naïve café", "Éléments déjà vus"

table constSTR
column ID long
column Name text 64
column L0 text 255
column L1 text 255
column L2 text 255
row 10101, "Variant 1", "Englisch", "English", "Anglais"

table T7SYS
column ID long
column V1 text 255
column V2 text 255
row 8001, "T7HELP.IDX", NULL
row 90001, "12abc", ""
row 90002, "abc", "T7I10T11"
row 90003, "  -42", "x"
row 90004, NULL, "y"
)";

// SELECT * FROM table WHERE ID = id ORDER BY ID, as the text lookups run it.
inline SelectStatement LookupStatement(const std::string& table, std::int64_t id)
{
    SelectStatement statement;
    statement.strTable = table;
    statement.whereColumn = "ID";
    statement.nWhereValue = id;
    statement.orderColumn = "ID";
    return statement;
}

struct StatementCase
{
    const char* name;
    SelectStatement statement;
};

// Lookups in kSuiteTables, a scan, and the statements an engine refuses.
inline std::vector<StatementCase> VariedStatements()
{
    SelectStatement all;
    all.strTable = "T7SYS";
    all.orderColumn = "V1";
    all.bDescending = true;
    SelectStatement badColumn = LookupStatement("CommonSTR", 1003);
    badColumn.whereColumn = "Nope";
    SelectStatement textColumn = LookupStatement("CommonSTR", 1003);
    textColumn.whereColumn = "Name";
    return {
        { "lookup", LookupStatement("CommonSTR", 19002) },
        { "null field", LookupStatement("CommonSTR", 19001) },
        { "no row", LookupStatement("constSTR", 4) },
        { "scan with order", all },
        { "missing table", LookupStatement("NoSuchSTR", 1) },
        { "missing column", badColumn },
        { "text column", textColumn },
    };
}
