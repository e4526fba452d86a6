#include "core/data/CChildProcessEngine.h"

#include "DatabaseFixture.h"
#include "core/data/CADODatabase.h"
#include "core/data/CADORecordset.h"
#include "core/data/CMdbEngine.h"
#include "core/data/CTextLookup.h"
#include "core/data/EngineProtocol.h"
#include "core/data/OleDbCodes.h"
#include "core/ipc/ConfinedProcess.h"
#include "support/ChildProcess.h"
#include "support/Fixtures.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using testing::HasSubstr;
using testing::StartsWith;

// A child that hangs is waited for this long: short, so that its cases stay quick, yet long
// enough for a child built with the sanitizers to start and open the file on a busy machine.
constexpr int kHangTimeoutMs = 3000;
// Every other child is given time enough that only a fault, never a slow start, ends it.
constexpr int kPatientTimeoutMs = 60000;

int TimeoutFor(const std::string& action)
{
    return action == "hang" ? kHangTimeoutMs : kPatientTimeoutMs;
}

CChildProcessEngine::Options FakeHost(std::vector<std::string> arguments, int nTimeoutMs = kPatientTimeoutMs)
{
    CChildProcessEngine::Options options;
    options.strHostPath = T7_FAKE_MDB_HOST;
    options.arguments = std::move(arguments);
    options.nAnswerTimeoutMs = nTimeoutMs;
    return options;
}

// Gives the reference for a batch. The outcomes are sized first so that each Select fills its own
// slot, and a refused statement does not stop the loop. The order counts with a failing child,
// because earlier failures decide whether a later statement is still tried.
std::vector<SelectOutcome> OneByOne(IDatabaseEngine& engine, const std::vector<SelectStatement>& statements)
{
    std::vector<SelectOutcome> outcomes(statements.size());
    for (std::size_t i = 0; i < statements.size(); ++i)
        outcomes[i].bSucceeded = engine.Select(statements[i], outcomes[i].result, outcomes[i].error);
    return outcomes;
}

// The size checks are ASSERTs because the loops index both sides with the same counter. A failed
// ASSERT leaves only this function, so the calling test goes on after it.
void ExpectSameOutcomes(const std::vector<SelectOutcome>& got, const std::vector<SelectOutcome>& expected)
{
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE("statement " + std::to_string(i));
        EXPECT_EQ(got[i].bSucceeded, expected[i].bSucceeded);
        EXPECT_EQ(got[i].result.columns, expected[i].result.columns);
        ASSERT_EQ(got[i].result.rows.size(), expected[i].result.rows.size());
        for (std::size_t r = 0; r < got[i].result.rows.size(); ++r) {
            ASSERT_EQ(got[i].result.rows[r].size(), expected[i].result.rows[r].size());
            for (std::size_t f = 0; f < got[i].result.rows[r].size(); ++f) {
                // Null is compared apart from the text, since a null field and an empty one may
                // differ in this flag alone.
                EXPECT_EQ(got[i].result.rows[r][f].bNull, expected[i].result.rows[r][f].bNull);
                EXPECT_EQ(got[i].result.rows[r][f].strText, expected[i].result.rows[r][f].strText);
            }
        }
        EXPECT_EQ(got[i].error.dwCode, expected[i].error.dwCode);
        EXPECT_EQ(got[i].error.source, expected[i].error.source);
        EXPECT_EQ(got[i].error.description, expected[i].error.description);
    }
}

// Signal 0 delivers nothing and only checks that the process can be signalled. A zombie still
// counts as existing, so false for a former child means it was reaped as well as ended. The pid
// must be a real one: -1 would address every process the caller may signal.
bool ProcessExists(pid_t pid)
{
    return ::kill(pid, 0) == 0;
}

// A new fixture object is made for each test, so a test may replace or damage its database without
// touching the others.
class CChildProcessEngineTest : public testing::Test
{
protected:
    // Runs the statement and returns the first field of the first row, or "" without one.
    static std::string First(IDatabaseEngine& engine, const SelectStatement& statement, int field = 3)
    {
        EngineResult result;
        EngineError error;
        // A failed query and one without rows both give "", so callers that must tell them apart
        // also look at the failure count.
        if (!engine.Select(statement, result, error) || result.rows.empty())
            return {};
        // The field must be a column the row has. Position 3 holds "Cancel" in row 1003 of
        // CommonSTR, and position 1 holds "T7HELP.IDX" in row 8001 of T7SYS.
        return result.rows[0][static_cast<std::size_t>(field)].strText;
    }

    // Must stay above m_strPath, whose initializer writes the database into this directory;
    // members are initialized in the order they are declared.
    TempDir m_dir;
    std::string m_strPath = WriteDatabase(m_dir, "TRVT_T7MGR.mdb", kSuiteTables);
};

// Gives each statement to both engines and compares everything a caller can see, refusals
// included.
TEST_F(CChildProcessEngineTest, AnswersAsTheEngineInThisProcessDoes)
{
    // A file that exists but holds plain text, for an open that fails for another reason than a
    // missing file.
    const std::string text = m_dir.Write("text.mdb", "[SYSTEM]\nLANG=1\n");
    const auto cases = VariedStatements();

    CMdbEngine local;
    CChildProcessEngine child;
    EngineError localError;
    EngineError childError;
    ASSERT_EQ(child.Open(m_strPath, childError), oledb::S_OK) << childError.description.value_or("");
    ASSERT_EQ(local.Open(m_strPath, localError), oledb::S_OK);
    // Kept until the end, where the same id shows that no refusal or failed open cost the child.
    const pid_t pid = child.GetChildProcessId();
    EXPECT_GT(pid, 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EngineResult localResult;
        EngineResult childResult;
        // Cleared for each case, so that a report left by an earlier refusal cannot pass for this
        // one's.
        localError = childError = EngineError {};
        const bool bLocal = local.Select(c.statement, localResult, localError);
        ASSERT_EQ(child.Select(c.statement, childResult, childError), bLocal);
        EXPECT_EQ(childResult.columns, localResult.columns);
        ASSERT_EQ(childResult.rows.size(), localResult.rows.size());
        for (std::size_t r = 0; r < localResult.rows.size(); ++r) {
            ASSERT_EQ(childResult.rows[r].size(), localResult.rows[r].size());
            for (std::size_t f = 0; f < localResult.rows[r].size(); ++f) {
                EXPECT_EQ(childResult.rows[r][f].bNull, localResult.rows[r][f].bNull);
                EXPECT_EQ(childResult.rows[r][f].strText, localResult.rows[r][f].strText);
            }
        }
        EXPECT_EQ(childError.dwCode, localError.dwCode);
        EXPECT_EQ(childError.source, localError.source);
        EXPECT_EQ(childError.description, localError.description);
    }

    // Failed opens carry the same report; the same child serves throughout.
    for (const std::string& path : { m_dir.Path("missing.mdb"), text }) {
        localError = childError = EngineError {};
        EXPECT_EQ(child.Open(path, childError), local.Open(path, localError));
        EXPECT_FALSE(child.IsOpen());
        EXPECT_EQ(childError.description, localError.description);
    }
    EXPECT_EQ(child.GetChildProcessId(), pid);
    // The engine's refusals are ordinary answers: only a child that breaks down is counted.
    EXPECT_EQ(child.GetChildFailures(), 0);
}

TEST_F(CChildProcessEngineTest, ABatchAnswersAsTheStatementsOneByOne)
{
    std::vector<SelectStatement> statements;
    for (const auto& c : VariedStatements())
        statements.push_back(c.statement);
    statements.push_back(LookupStatement("t7sys", 8001));
    statements.push_back(LookupStatement("T7SYS", 90004));

    CMdbEngine local;
    CChildProcessEngine child;
    EngineError error;
    ASSERT_EQ(local.Open(m_strPath, error), oledb::S_OK);
    ASSERT_EQ(child.Open(m_strPath, error), oledb::S_OK) << error.description.value_or("");
    const pid_t pid = child.GetChildProcessId();
    const auto expected = OneByOne(local, statements);
    // The whole list, a batch of one, and none.
    for (std::size_t n : { statements.size(), std::size_t(1), std::size_t(0) }) {
        SCOPED_TRACE(n);
        const std::vector<SelectStatement> part(statements.begin(), statements.begin() + static_cast<long>(n));
        std::vector<SelectOutcome> outcomes;
        child.SelectMany(part, outcomes);
        ExpectSameOutcomes(outcomes, { expected.begin(), expected.begin() + static_cast<long>(n) });
    }
    EXPECT_EQ(child.GetChildProcessId(), pid);
    EXPECT_EQ(child.GetChildFailures(), 0);

    // A closed engine fails each statement as Select does.
    child.Close();
    std::vector<SelectOutcome> outcomes;
    child.SelectMany(statements, outcomes);
    ASSERT_EQ(outcomes.size(), statements.size());
    for (const auto& outcome : outcomes) {
        EXPECT_FALSE(outcome.bSucceeded);
        EXPECT_EQ(outcome.error.description, "The database is not open.");
    }
}

TEST_F(CChildProcessEngineTest, AChildThatFailsMidBatchCostsTheStatementItWasOnAsOneByOne)
{
    // Two tables answered around the one that misbehaves; the third of its lookups comes
    // after the table was given up (when the child fails on it every time).
    const std::vector<SelectStatement> statements = {
        LookupStatement("CommonSTR", 1003),
        LookupStatement("T7SYS", 8001),
        LookupStatement("CommonSTR", 19002),
        LookupStatement("T7SYS", 90002),
        LookupStatement("T7SYS", 90003),
        LookupStatement("constSTR", 10101),
    };
    for (const std::string action : { "crash", "exit", "hang", "garbage", "huge", "once" }) {
        SCOPED_TRACE(action);
        auto host = [&](const std::string& marker) {
            const std::string what = action == "once" ? "once:" + m_dir.Path(marker) + ":crash" : action;
            return FakeHost({ "--on=T7SYS:" + what }, TimeoutFor(action));
        };
        CChildProcessEngine batched(host(action + "-batched"));
        CChildProcessEngine single(host(action + "-single"));
        EngineError error;
        ASSERT_EQ(batched.Open(m_strPath, error), oledb::S_OK);
        ASSERT_EQ(single.Open(m_strPath, error), oledb::S_OK);

        std::vector<SelectOutcome> outcomes;
        batched.SelectMany(statements, outcomes);
        ExpectSameOutcomes(outcomes, OneByOne(single, statements));
        EXPECT_EQ(batched.GetChildFailures(), single.GetChildFailures());
        EXPECT_EQ(batched.GetChildFailures(), action == "once" ? 1 : 2);
        EXPECT_TRUE(outcomes.front().bSucceeded);
        EXPECT_TRUE(outcomes.back().bSucceeded) << "the statements after a failure go to a new child";
    }
}

TEST_F(CChildProcessEngineTest, AChildsWordOnItsProgressIsKeptWithinTheBatch)
{
    // A child that claims no statement, one long done, or one far beyond the batch, then ends:
    // the failure still falls on a statement of the batch, each statement gets an outcome,
    // and the engine goes on.
    const std::vector<SelectStatement> statements = { LookupStatement("CommonSTR", 1003),
        LookupStatement("CommonSTR", 19002), LookupStatement("T7SYS", 8001), LookupStatement("CommonSTR", 1016) };
    for (const char* claim : { "0", "1", "4000000000" }) {
        SCOPED_TRACE(claim);
        CChildProcessEngine child(
            FakeHost({ std::string("--claim=") + claim, "--on=T7SYS:once:" + m_dir.Path(claim) + ":crash" }));
        EngineError error;
        ASSERT_EQ(child.Open(m_strPath, error), oledb::S_OK);
        std::vector<SelectOutcome> outcomes;
        child.SelectMany(statements, outcomes);
        ASSERT_EQ(outcomes.size(), statements.size());
        const auto failed = std::count_if(outcomes.begin(), outcomes.end(), [](const SelectOutcome& o) {
            return !o.bSucceeded && o.error.description.value_or("").starts_with("The database engine ended");
        });
        EXPECT_EQ(failed, 1);
        EXPECT_EQ(child.GetChildFailures(), 1);
        EXPECT_EQ(First(child, LookupStatement("CommonSTR", 1003)), "Cancel");
    }
}

TEST_F(CChildProcessEngineTest, BatchesKeepToTheProtocolsLimits)
{
    CMdbEngine local;
    // Answers of tens of megabytes: the sizes are under test, not how fast a busy machine
    // moves them.
    CChildProcessEngine::Options options;
    options.nAnswerTimeoutMs = 120000;
    CChildProcessEngine child(options);
    EngineError error;
    ASSERT_EQ(local.Open(m_strPath, error), oledb::S_OK);
    ASSERT_EQ(child.Open(m_strPath, error), oledb::S_OK);
    const pid_t pid = child.GetChildProcessId();

    // More statements than one request holds.
    std::vector<SelectStatement> statements;
    for (std::size_t i = 0; i < 2 * engineipc::kMaxBatch + 3; ++i)
        statements.push_back(LookupStatement(i % 2 ? "CommonSTR" : "T7SYS", i % 3 ? 1003 : 90002));
    std::vector<SelectOutcome> outcomes;
    child.SelectMany(statements, outcomes);
    ExpectSameOutcomes(outcomes, OneByOne(local, statements));

    // Statements that together exceed a message's size (each alone fits).
    const std::size_t nName = engineipc::kMaxMessage / 3;
    statements = { LookupStatement(std::string(nName, 'a'), 1), LookupStatement(std::string(nName, 'b'), 2),
        LookupStatement(std::string(nName, 'c'), 3), LookupStatement("CommonSTR", 1003) };
    child.SelectMany(statements, outcomes);
    ExpectSameOutcomes(outcomes, OneByOne(local, statements));
    EXPECT_EQ(outcomes[0].error.dwCode, oledb::DB_E_NOTABLE);
    EXPECT_TRUE(outcomes[3].bSucceeded);

    EXPECT_EQ(child.GetChildProcessId(), pid) << "no request or answer went over the limit";
    EXPECT_EQ(child.GetChildFailures(), 0);
}

TEST_F(CChildProcessEngineTest, ARelativePathMeansWhatItMeansInTheProgram)
{
    const auto before = std::filesystem::current_path();
    std::filesystem::current_path(m_dir.Path());
    CChildProcessEngine engine;
    EngineError error;
    const std::uint32_t dwCode = engine.Open("trvt_t7mgr.MDB", error);
    std::filesystem::current_path(before);
    ASSERT_EQ(dwCode, oledb::S_OK) << error.description.value_or("");
    EXPECT_EQ(First(engine, LookupStatement("CommonSTR", 1003)), "Cancel");
}

// The child confines itself once its first database is opened, before it reads a table,
// and a replacement child does the same.
TEST_F(CChildProcessEngineTest, TheChildReadsConfined)
{
    CChildProcessEngine engine;
    EngineError error;
    ASSERT_EQ(engine.Open(m_strPath, error), oledb::S_OK) << error.description.value_or("");
    const pid_t first = engine.GetChildProcessId();
    EXPECT_TRUE(IsConfined(first));
    KillAndWait(first);
    EXPECT_EQ(First(engine, LookupStatement("CommonSTR", 1003)), "Cancel");
    EXPECT_NE(engine.GetChildProcessId(), first);
    EXPECT_TRUE(IsConfined(engine.GetChildProcessId()));
}

// The child opens no path, so the program looks at the file for it before each statement:
// a file replaced, or written in place, since the child was given it is given again and
// read as it is now; one that became unreadable fails as the engine here fails on it, and
// is read again once it is whole. None of that is a failure of the child's.
TEST_F(CChildProcessEngineTest, AFileChangedSinceTheChildWasGivenItIsGivenAgain)
{
    std::string changed = kSuiteTables;
    changed.replace(changed.find("\"Cancel\""), 8, "\"Cancel now\"");
    const std::string original = ReadWholeFile(m_strPath);
    CChildProcessEngine engine;
    CMdbEngine local;
    EngineError error;
    ASSERT_EQ(engine.Open(m_strPath, error), oledb::S_OK);
    ASSERT_EQ(local.Open(m_strPath, error), oledb::S_OK);
    const pid_t pid = engine.GetChildProcessId();
    EXPECT_EQ(First(engine, LookupStatement("CommonSTR", 1003)), "Cancel");

    // Replaced, as the suite's set-up does it.
    WriteDatabase(m_dir, "next.mdb", changed);
    std::filesystem::rename(m_dir.Path("next.mdb"), m_strPath);
    EXPECT_EQ(First(engine, LookupStatement("CommonSTR", 1003)), "Cancel now");

    // Written in place, the same file throughout.
    {
        std::ofstream(m_strPath, std::ios::binary | std::ios::trunc) << original;
    }
    EXPECT_EQ(First(engine, LookupStatement("CommonSTR", 1003)), "Cancel");

    // Cut short: each statement fails as it does here, until the file is whole again.
    std::filesystem::resize_file(m_strPath, 100);
    const std::vector<SelectStatement> statements
        = { LookupStatement("CommonSTR", 1003), LookupStatement("T7SYS", 8001) };
    std::vector<SelectOutcome> outcomes;
    engine.SelectMany(statements, outcomes);
    ExpectSameOutcomes(outcomes, OneByOne(local, statements));
    EXPECT_EQ(outcomes[1].error.description, "Unrecognized database format '" + m_strPath + "'.");
    {
        std::ofstream(m_strPath, std::ios::binary | std::ios::trunc) << original;
    }
    EXPECT_EQ(First(engine, LookupStatement("T7SYS", 8001), 1), "T7HELP.IDX");

    EXPECT_EQ(engine.GetChildProcessId(), pid);
    EXPECT_EQ(engine.GetChildFailures(), 0);
}

// A confined child cannot load the character converter a Jet 3 file needs: such a file goes
// to a new child, which opens it before it confines itself, with no failure counted; a
// Jet 4 file after it stays with that child.
TEST_F(CChildProcessEngineTest, AJet3FileGoesToAChildThatHasNotConfinedItselfYet)
{
    T7_REQUIRE_SHARED_FIXTURE("nwind.mdb");
    const std::string jet3 = SharedFixture("nwind.mdb");
    SelectStatement shippers;
    shippers.strTable = "Shippers";
    shippers.orderColumn = "ShipperID";

    CChildProcessEngine engine;
    CMdbEngine local;
    EngineError error;
    ASSERT_EQ(engine.Open(m_strPath, error), oledb::S_OK);
    const pid_t first = engine.GetChildProcessId();
    ASSERT_EQ(engine.Open(jet3, error), oledb::S_OK) << error.description.value_or("");
    ASSERT_EQ(local.Open(jet3, error), oledb::S_OK);
    EXPECT_NE(engine.GetChildProcessId(), first);
    const auto expected = OneByOne(local, { shippers });
    ASSERT_TRUE(expected[0].bSucceeded);
    ExpectSameOutcomes(OneByOne(engine, { shippers }), expected);
    EXPECT_TRUE(IsConfined(engine.GetChildProcessId()));

    const pid_t second = engine.GetChildProcessId();
    ASSERT_EQ(engine.Open(m_strPath, error), oledb::S_OK);
    EXPECT_EQ(First(engine, LookupStatement("CommonSTR", 1003)), "Cancel");
    EXPECT_EQ(engine.GetChildProcessId(), second);
    EXPECT_EQ(engine.GetChildFailures(), 0);
}

struct Misbehaviour
{
    const char* action;
    std::string description; // how the report begins
};

TEST_F(CChildProcessEngineTest, AChildThatFailsAQueryIsReplacedAndTheNextQueryRuns)
{
    const Misbehaviour cases[] = {
        { "crash", "The database engine ended unexpectedly" },
        { "exit", "The database engine ended unexpectedly (exit code 3) while reading table 'T7SYS'." },
        { "hang",
            "The database engine did not answer within " + std::to_string(kHangTimeoutMs)
                + " ms while reading table 'T7SYS' and was stopped." },
        { "garbage", "The database engine gave an answer that could not be read while reading table 'T7SYS'" },
        { "huge", "The database engine gave an answer that could not be read while reading table 'T7SYS'" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.action);
        CChildProcessEngine engine(FakeHost({ std::string("--on=T7SYS:") + c.action }, TimeoutFor(c.action)));
        EngineError error;
        ASSERT_EQ(engine.Open(m_strPath, error), oledb::S_OK);
        const pid_t first = engine.GetChildProcessId();

        EngineResult result;
        EXPECT_FALSE(engine.Select(LookupStatement("T7SYS", 8001), result, error));
        EXPECT_EQ(error.dwCode, oledb::E_UNEXPECTED);
        EXPECT_EQ(error.source, "Microsoft JET Database Engine");
        EXPECT_THAT(error.description.value_or(""), StartsWith(c.description));
        EXPECT_TRUE(result.rows.empty());
        EXPECT_EQ(engine.GetChildFailures(), 1);
        EXPECT_EQ(engine.GetChildProcessId(), -1);
        EXPECT_FALSE(ProcessExists(first)) << "the failed child is stopped and reaped";
        EXPECT_TRUE(engine.IsOpen());

        // The next query starts a new child, which opens the file again.
        EXPECT_EQ(First(engine, LookupStatement("CommonSTR", 1003)), "Cancel");
        EXPECT_GT(engine.GetChildProcessId(), 0);
        EXPECT_NE(engine.GetChildProcessId(), first);
    }
}

TEST_F(CChildProcessEngineTest, ATableThatKilledTheChildTwiceIsNotReadAgainUntilTheFileChanges)
{
    CChildProcessEngine engine(FakeHost({ "--on=T7SYS:crash" }));
    EngineError error;
    ASSERT_EQ(engine.Open(m_strPath, error), oledb::S_OK);
    EngineResult result;
    for (int i = 0; i < 2; ++i)
        EXPECT_FALSE(engine.Select(LookupStatement("t7sys", 8001), result, error));
    EXPECT_EQ(engine.GetChildFailures(), 2);

    for (int i = 0; i < 100; ++i)
        EXPECT_FALSE(engine.Select(LookupStatement("T7SYS", 90001), result, error));
    EXPECT_EQ(engine.GetChildFailures(), 2) << "no child was started for the given-up table";
    EXPECT_EQ(error.dwCode, oledb::E_UNEXPECTED);
    EXPECT_EQ(error.description,
        "The database engine ended 2 times on table 'T7SYS' of '" + m_strPath
            + "'; the table is not read again until the file changes.");
    // The other tables are read as ever.
    EXPECT_EQ(First(engine, LookupStatement("CommonSTR", 1003)), "Cancel");

    // A new file (as the suite's set-up writes it) is tried again.
    WriteDatabase(m_dir, "next.mdb", kSuiteTables);
    std::filesystem::rename(m_dir.Path("next.mdb"), m_strPath);
    EXPECT_FALSE(engine.Select(LookupStatement("T7SYS", 8001), result, error));
    EXPECT_EQ(engine.GetChildFailures(), 3);
    EXPECT_THAT(error.description.value_or(""), StartsWith("The database engine ended unexpectedly"));

    // So is the table after the file is opened anew.
    ASSERT_EQ(engine.Open(m_strPath, error), oledb::S_OK);
    EXPECT_FALSE(engine.Select(LookupStatement("T7SYS", 8001), result, error));
    EXPECT_EQ(engine.GetChildFailures(), 4);
}

TEST_F(CChildProcessEngineTest, AQueryThatFailedOnceSucceedsInTheNewChild)
{
    CChildProcessEngine engine(FakeHost({ "--on=T7SYS:once:" + m_dir.Path("crashed") + ":crash" }));
    EngineError error;
    ASSERT_EQ(engine.Open(m_strPath, error), oledb::S_OK);
    EXPECT_EQ(First(engine, LookupStatement("T7SYS", 8001), 1), "");
    EXPECT_EQ(engine.GetChildFailures(), 1);
    EXPECT_EQ(First(engine, LookupStatement("T7SYS", 8001), 1), "T7HELP.IDX");
}

TEST_F(CChildProcessEngineTest, AChildThatFailsToOpenLeavesTheEngineClosed)
{
    for (const char* action : { "crash", "hang", "garbage" }) {
        SCOPED_TRACE(action);
        CChildProcessEngine engine(FakeHost({ std::string("--open=") + action }, TimeoutFor(action)));
        EngineError error;
        EXPECT_EQ(engine.Open(m_strPath, error), oledb::E_UNEXPECTED);
        EXPECT_FALSE(engine.IsOpen());
        EXPECT_THAT(error.description.value_or(""), HasSubstr("while opening '" + m_strPath + "'"));
        EngineResult result;
        EXPECT_FALSE(engine.Select(LookupStatement("T7SYS", 8001), result, error));
        EXPECT_EQ(error.description, "The database is not open.");
    }
}

TEST_F(CChildProcessEngineTest, AChildKilledWhileIdleIsReplacedWithoutALostQuery)
{
    CChildProcessEngine::Options options;
    options.nAnswerTimeoutMs = kPatientTimeoutMs;
    CChildProcessEngine engine(options);
    EngineError error;
    ASSERT_EQ(engine.Open(m_strPath, error), oledb::S_OK);
    const pid_t first = engine.GetChildProcessId();
    KillAndWait(first);
    EXPECT_EQ(First(engine, LookupStatement("CommonSTR", 1003)), "Cancel");
    EXPECT_NE(engine.GetChildProcessId(), first);
    EXPECT_EQ(engine.GetChildFailures(), 0);
}

TEST_F(CChildProcessEngineTest, TheChildEndsWithTheEngineAndInheritsNoDescriptors)
{
    // A descriptor without close-on-exec, as libraries sometimes leave them.
    const std::string leak = m_dir.Write("leak", "x");
    // Opened before the engine starts its child, since only descriptors that exist at that time
    // could be passed on.
    const int leaky = ::open(leak.c_str(), O_RDONLY);
    ASSERT_GE(leaky, 0);
    // Declared outside the block so that the process can still be looked up after the engine is
    // destroyed at the block's end.
    pid_t pid = -1;
    {
        CChildProcessEngine engine;
        EngineError error;
        ASSERT_EQ(engine.Open(m_strPath, error), oledb::S_OK);
        pid = engine.GetChildProcessId();
        // A set folds equal targets together: the three standard descriptors all lead to /dev/null
        // and leave one entry, hence the count of 1 below.
        std::set<std::string> targets;
        for (const auto& entry : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd"))
            targets.insert(std::filesystem::read_symlink(entry.path()).string());
        EXPECT_EQ(targets.count(leak), 0u);
        EXPECT_EQ(targets.count("/dev/null"), 1u) << "stdin, stdout and stderr";
    }
    ::close(leaky);
    EXPECT_FALSE(ProcessExists(pid));
    // With WNOHANG a running child would give 0 and a zombie its pid. The answer -1 means that no
    // such child is left to wait for.
    EXPECT_EQ(::waitpid(pid, nullptr, WNOHANG), -1) << "reaped, not a zombie";
}

TEST_F(CChildProcessEngineTest, WithoutTheHelperOpeningFails)
{
    CChildProcessEngine::Options options;
    options.strHostPath = m_dir.Path("no-such-host");
    CChildProcessEngine engine(options);
    EngineError error;
    // A helper that cannot be started gives E_FAIL, while one that starts and then breaks down
    // gives E_UNEXPECTED.
    EXPECT_EQ(engine.Open(m_strPath, error), oledb::E_FAIL);
    EXPECT_FALSE(engine.IsOpen());
    EXPECT_THAT(error.description.value_or(""),
        StartsWith("The database engine program " + m_dir.Path("no-such-host")
            + " could not be started: No such file or directory"));
}

// Damaged files that crash libmdb's own tools, and the files fuzzing found (kept in
// regressions/): the engine's checks keep the child alive on all of them, and each query
// gives rows or a failure.
TEST_F(CChildProcessEngineTest, DamagedFilesDoNotEndTheChild)
{
    std::vector<std::string> files;
    for (const char* name : { "damaged-mdb/map-null-1.mdb", "damaged-mdb/map-null-2.mdb" }) {
        if (std::filesystem::exists(SharedFixture(name)))
            files.push_back(SharedFixture(name));
    }
    const std::string regressions = std::string(T7_SOURCE_DIR) + "/tests/core/data/regressions";
    if (std::filesystem::exists(regressions)) {
        for (const auto& entry : std::filesystem::directory_iterator(regressions))
            files.push_back(entry.path().string());
    }
    if (files.empty())
        GTEST_SKIP() << "no damaged files here";
    CChildProcessEngine engine;
    for (const auto& path : files) {
        SCOPED_TRACE(path);
        EngineError error;
        if (!oledb::Succeeded(engine.Open(path, error)))
            continue;
        for (const char* table : { "T7SYS", "CommonSTR", "constSTR", "MSysObjects" }) {
            SelectStatement scan;
            scan.strTable = table;
            EngineResult result;
            engine.Select(LookupStatement(table, 1003), result, error);
            engine.Select(scan, result, error);
        }
        EXPECT_EQ(engine.GetChildFailures(), 0);
    }
}

// Follows a crash up through the database, the recordset and the text lookups. The factory passes
// the failing engine in, so the layers above are the ones used with any other engine.
TEST_F(CChildProcessEngineTest, TheLayerReportsAFailedChildAndRunsOn)
{
    CADODatabase database([] { return std::make_unique<CChildProcessEngine>(FakeHost({ "--on=CommonSTR:crash" })); });
    ASSERT_TRUE(database.OpenFile(m_strPath)) << database.GetLastErrorString();
    CADORecordset recordset(database);
    EXPECT_FALSE(recordset.Open("SELECT * FROM [CommonSTR] WHERE ID = 1003 ORDER BY ID"));
    EXPECT_EQ(recordset.GetLastErrorCode(), oledb::E_UNEXPECTED);
    // Pins the layout of the whole report up to the description; 8000ffff is the code E_UNEXPECTED
    // in hexadecimal.
    EXPECT_THAT(recordset.GetLastErrorString(),
        StartsWith("Query = SELECT * FROM [CommonSTR] WHERE ID = 1003 ORDER BY ID\nCADORecordset Error\n\tCode = "
                   "8000ffff\n\tCode meaning = Catastrophic failure\n\tSource = Microsoft JET Database Engine\n\t"
                   "Description = The database engine ended unexpectedly"));
    EXPECT_TRUE(database.IsOpen());

    // The lookups give their failure texts; the others work.
    CTextLookup texts(database, 1);
    EXPECT_EQ(texts.GetCommonText(1003), "");
    // Both texts come from tables the fake host leaves alone, and are read after a child has been
    // lost on CommonSTR.
    EXPECT_EQ(texts.GetConstText(10101), "English");
    EXPECT_EQ(texts.GetSystemText(8001, 1), "T7HELP.IDX");

    // A child that dies while opening makes the open fail with a report.
    CADODatabase broken([] { return std::make_unique<CChildProcessEngine>(FakeHost({ "--open=crash" })); });
    EXPECT_FALSE(broken.OpenFile(m_strPath));
    EXPECT_EQ(broken.GetLastErrorCode(), oledb::E_UNEXPECTED);
    EXPECT_THAT(broken.GetLastErrorString(), HasSubstr("\tCode = 8000ffff\n\tCode meaning = Catastrophic failure\n"));
}

} // namespace
