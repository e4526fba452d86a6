/*
 * Checks how an engine error becomes text: first the meaning of its code alone, then the whole
 * report with its fixed line layout, where source and description may be missing.
 */
#include "core/data/ErrorReport.h"

#include <gtest/gtest.h>

namespace {

struct MeaningCase
{
    std::uint32_t dwCode;
    const char* expected;
};

TEST(ErrorReportTest, CodeMeaningFollowsSystemTextThenTheDispatchRule)
{
    // Known system codes win. From 0x80040201 to 0x8004FFFF the number is the low word less 0x200,
    // so 0x80040E14 gives 0xE14 - 0x200 = 3604 - 512 = 3092. Codes outside that range are printed
    // in hexadecimal.
    const MeaningCase cases[] = {
        { 0x80004005, "Unspecified error" },
        { 0x80004003, "Invalid pointer" },
        { 0x80040200, "Unknown error 0x80040200" }, // the first code of the range is excluded
        { 0x80040201, "IDispatch error #1" },
        { 0x80040E14, "IDispatch error #3092" },
        { 0x80040E37, "IDispatch error #3127" },
        { 0x8004FFFF, "IDispatch error #65023" },
        { 0x80050000, "Unknown error 0x80050000" },
        { 0x800A0E7D, "Unknown error 0x800A0E7D" },
        { 0x00000001, "Unknown error 0x1" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetErrorCodeMeaning(c.dwCode), c.expected) << std::hex << c.dwCode;
}

TEST(ErrorReportTest, ReportLayoutWithAndWithoutSourceAndDescription)
{
    EngineError full;
    full.dwCode = 0x80040E14;
    full.source = "Microsoft JET Database Engine";
    full.description = "Syntax error in FROM clause.";
    EXPECT_EQ(FormatErrorReport("CADORecordset Error", full),
        "CADORecordset Error\n\tCode = 80040e14\n\tCode meaning = IDispatch error #3092\n\tSource = Microsoft JET "
        "Database Engine\n\tDescription = Syntax error in FROM clause.\n");

    // Source and description are not set here and print as (null), whereas the empty texts of the
    // last case print as nothing.
    EngineError bare;
    bare.dwCode = 0x80004003;
    EXPECT_EQ(FormatErrorReport("CADODataBase Error", bare),
        "CADODataBase Error\n\tCode = 80004003\n\tCode meaning = Invalid pointer\n\tSource = (null)\n\tDescription = "
        "(null)\n");

    EngineError empty;
    empty.dwCode = 0x80004005;
    empty.source = "";
    empty.description = "";
    EXPECT_EQ(FormatErrorReport("X", empty),
        "X\n\tCode = 80004005\n\tCode meaning = Unspecified error\n\tSource = \n\tDescription = \n");
}

} // namespace
