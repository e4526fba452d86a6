#include "core/data/CMdbEngine.h"

#include "DatabaseFixture.h"
#include "core/data/OleDbCodes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace {

// Every field of every row, or the failure's description.
std::string Describe(bool bSucceeded, const EngineResult& result, const EngineError& error)
{
    if (!bSucceeded)
        return "failed " + std::to_string(error.dwCode) + ": " + error.description.value_or("");
    std::string text;
    for (const auto& row : result.rows) {
        for (const auto& field : row)
            text += (field.bNull ? std::string("NULL") : field.strText) + "|";
        text += "\n";
    }
    return text;
}

std::vector<std::string> OneByOne(CMdbEngine& engine, const std::vector<SelectStatement>& statements)
{
    std::vector<std::string> texts;
    for (const auto& statement : statements) {
        EngineResult result;
        EngineError error;
        const bool bSucceeded = engine.Select(statement, result, error);
        texts.push_back(Describe(bSucceeded, result, error));
    }
    return texts;
}

// The varied statements, then lookups of one table in a run and across tables, and a row
// asked for twice.
std::vector<SelectStatement> Statements()
{
    std::vector<SelectStatement> statements;
    for (const auto& c : VariedStatements())
        statements.push_back(c.statement);
    for (const auto& [table, id] : std::vector<std::pair<const char*, int>> { { "CommonSTR", 1003 },
             { "commonstr", 1003 }, { "T7SYS", 8001 }, { "T7SYS", 90002 }, { "T7SYS", 90004 }, { "constSTR", 10101 } })
        statements.push_back(LookupStatement(table, id));
    return statements;
}

class CMdbEngineTest : public testing::Test
{
protected:
    void SetUp() override
    {
        EngineError error;
        ASSERT_EQ(m_engine.Open(m_strPath, error), oledb::S_OK) << error.description.value_or("");
    }

    // The batch's outcomes, in order; before(i) runs before outcome i is taken.
    template <typename Before>
    std::vector<std::string> Batch(const std::vector<SelectStatement>& statements, Before before)
    {
        std::vector<std::string> texts;
        m_engine.SelectEach(statements, [&](std::size_t i, SelectOutcome& outcome) {
            EXPECT_EQ(i, texts.size());
            before(i);
            texts.push_back(Describe(outcome.bSucceeded, outcome.result, outcome.error));
            return true;
        });
        return texts;
    }

    TempDir m_dir;
    std::string m_strPath = WriteDatabase(m_dir, "TRVT_T7MGR.mdb", kSuiteTables);
    CMdbEngine m_engine;
};

TEST_F(CMdbEngineTest, ABatchGivesWhatTheStatementsGiveOneByOne)
{
    const auto statements = Statements();
    const auto expected = OneByOne(m_engine, statements);
    EXPECT_EQ(Batch(statements, [](std::size_t) {}), expected);
    EXPECT_TRUE(Batch({}, [](std::size_t) {}).empty());

    // The scan-per-query engine gives the same.
    CMdbEngine scanning(CMdbEngine::Options { false });
    EngineError error;
    ASSERT_EQ(scanning.Open(m_strPath, error), oledb::S_OK);
    std::vector<std::string> scanned;
    scanning.SelectEach(statements, [&](std::size_t, SelectOutcome& outcome) {
        scanned.push_back(Describe(outcome.bSucceeded, outcome.result, outcome.error));
        return true;
    });
    EXPECT_EQ(scanned, expected);

    // A sink that says stop gets nothing more.
    std::size_t nTaken = 0;
    m_engine.SelectEach(statements, [&](std::size_t, SelectOutcome&) { return ++nTaken < 3; });
    EXPECT_EQ(nTaken, 3u);
}

TEST_F(CMdbEngineTest, ABatchReadsTheFileAsItWasWhenItBeganAndTheNextOneSeesTheChange)
{
    const auto statements = Statements();
    const auto before = OneByOne(m_engine, statements);
    // The suite's set-up puts a new file in place of the old one during the batch.
    const std::string next = WriteDatabase(m_dir, "next.mdb", R"(
table CommonSTR
column ID long
column Name text 64
column L0 memo
column L1 memo
column L2 memo
row 1003, "Cancel button", "Abbrechen", "Cancel now", "Annuler"
table T7SYS
column ID long
column V1 text 255
column V2 text 255
row 8001, "T7HELP2.IDX", NULL
)");
    const auto during = Batch(statements, [&](std::size_t i) {
        if (i == 0)
            std::filesystem::rename(next, m_strPath);
    });
    EXPECT_EQ(during, before);

    const auto after = Batch(statements, [](std::size_t) {});
    EXPECT_EQ(after, OneByOne(m_engine, statements));
    EXPECT_NE(after[7], before[7]);
    EXPECT_EQ(after[7], "1003|Cancel button|Abbrechen|Cancel now|Annuler|\n");
    EXPECT_EQ(after[9], "8001|T7HELP2.IDX|NULL|\n");
    EXPECT_EQ(after.back().substr(0, 7), "failed ") << "constSTR is gone";
}

TEST_F(CMdbEngineTest, ABatchOnAClosedOrBrokenFileFailsEachStatement)
{
    const auto statements = Statements();
    std::filesystem::resize_file(m_strPath, 100);
    for (const auto& text : Batch(statements, [](std::size_t) {}))
        EXPECT_EQ(
            text, "failed " + std::to_string(oledb::E_FAIL) + ": Unrecognized database format '" + m_strPath + "'.");
    m_engine.Close();
    for (const auto& text : Batch(statements, [](std::size_t) {}))
        EXPECT_EQ(text, "failed " + std::to_string(oledb::E_FAIL) + ": The database is not open.");
}

// A database cut short (a copy that stopped, a disk that ran out) still opens in libmdb,
// whose reads of the missing pages then fail one by one: its tables would seem to hold
// fewer rows or none. Wherever the cut falls, the open fails, naming the page; where only
// pages of long values (memos, which the rows alone point at) are lost, the query that
// reaches them fails so.
TEST(CMdbEngineCutShortTest, AFileCutShortDoesNotOpenOrFailsItsQueries)
{
    TempDir dir;
    std::string description = kSuiteTables;
    // Rows enough for the tables to span many pages; the memos of the last table are too
    // long for their rows and fill the last pages.
    for (int i = 0; i < 400; ++i)
        description += "row " + std::to_string(100000 + i) + ", \"" + std::string(120, 'v') + "\", \"x\"\n";
    description += "table LongSTR\ncolumn ID long\ncolumn L0 memo\n";
    for (int i = 0; i < 20; ++i)
        description += "row " + std::to_string(i) + ", \"" + std::string(3000, 'm') + "\"\n";
    const std::string whole = WriteDatabase(dir, "whole.mdb", description);
    const auto size = static_cast<std::int64_t>(std::filesystem::file_size(whole));
    constexpr std::int64_t kPage = 4096;
    ASSERT_GE(size, 40 * kPage);
    SelectStatement longValues;
    longValues.strTable = "LongSTR";
    {
        CMdbEngine engine;
        EngineError error;
        ASSERT_EQ(engine.Open(whole, error), oledb::S_OK) << error.description.value_or("");
        EngineResult result;
        ASSERT_TRUE(engine.Select(longValues, result, error));
        ASSERT_EQ(result.rows.size(), 20u);
    }

    const std::string cut = dir.Path("cut.mdb");
    // Every whole page from the fourth on, and a cut inside the last page.
    std::vector<std::int64_t> sizes;
    for (std::int64_t n = 3 * kPage; n < size; n += kPage)
        sizes.push_back(n);
    sizes.push_back(size - 100);
    std::size_t nOpenFailed = 0;
    for (const std::int64_t n : sizes) {
        SCOPED_TRACE(n);
        std::filesystem::copy_file(whole, cut, std::filesystem::copy_options::overwrite_existing);
        std::filesystem::resize_file(cut, static_cast<std::uintmax_t>(n));
        CMdbEngine engine;
        EngineError error;
        if (engine.Open(cut, error) == oledb::S_OK) {
            EngineResult result;
            EXPECT_FALSE(engine.Select(longValues, result, error));
            EXPECT_TRUE(result.rows.empty());
        } else {
            ++nOpenFailed;
            EXPECT_FALSE(engine.IsOpen());
        }
        EXPECT_EQ(error.dwCode, oledb::E_FAIL);
        const std::string report = error.description.value_or("");
        EXPECT_EQ(report.rfind("The database file '" + cut + "' is cut short: it ends after " + std::to_string(n)
                          + " bytes, and its table '",
                      0),
            0u)
            << report;
        EXPECT_NE(report.find("' needs page "), std::string::npos) << report;
    }
    // The pages of the tables come first, those of the long values last.
    EXPECT_GT(nOpenFailed, 10u);
    EXPECT_LT(nOpenFailed, sizes.size());
}

} // namespace
