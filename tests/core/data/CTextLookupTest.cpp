/*
 * Checks how CTextLookup turns a category, number and language, or a system number and field, into
 * text, against a small database written afresh for each test. The fixture writes and opens the
 * file; a lookup object then works on an open CADODatabase and carries its own language. Tables of
 * cases pin the answers for null, empty, absent and out-of-range input. Later tests take the
 * one-by-one lookups as the yardstick for batches, run through the in-process engine, a helper
 * process and helpers that fail on purpose, and drive one database from three threads.
 */
#include "core/data/CTextLookup.h"

#include "DatabaseFixture.h"
#include "core/data/CADODatabase.h"
#include "core/data/CChildProcessEngine.h"
#include "core/data/CMdbEngine.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <thread>
#include <vector>

namespace {

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

class CTextLookupTest : public testing::Test
{
protected:
    // A fatal failure here keeps the test body from running, so no case is checked against a
    // database that did not open.
    void SetUp() override { ASSERT_TRUE(m_database.OpenFile(m_strPath)) << m_database.GetLastErrorString(); }

    // Declaration order matters: m_strPath is initialised from m_dir, and m_database, declared
    // last, is destroyed first, while m_dir still exists.
    TempDir m_dir;
    std::string m_strPath = WriteDatabase(m_dir, "TRVT_T7MGR.mdb", kSuiteTables);
    CADODatabase m_database;
};

struct LookupCase
{
    const char* name;
    // Language n reads position n + 2 of the row, counted from 0 and past ID and Name: 0 is L0, 1
    // is L1, 2 is L2.
    int nLanguage;
    int nCategory;
    int nNumber;
    const char* expected;
};

TEST_F(CTextLookupTest, LocalizedTextByCategoryNumberAndLanguage)
{
    // Row 19000 has an empty L1, so language 1 answers with L0; row 19001 has a null L1 and gives
    // the marker text instead. Language 3 would need position 5 where the last is 4, and -3 would
    // need -1. INT_MAX + 2 does not fit an int, so that case fixes the answer where plain int
    // arithmetic would overflow. A missing row names its category and number, while a bad category
    // or an absent table gives an empty text.
    const LookupCase cases[] = {
        { "language 1", 1, 1, 1003, "Cancel" },
        { "language 0", 0, 1, 1003, "Abbrechen" },
        { "language 2", 2, 1, 1003, "Annuler" },
        { "empty position 3 falls back to position 2", 1, 1, 19000, "abc" },
        { "language 0 reads position 2", 0, 1, 19000, "abc" },
        { "null is not empty: no fallback", 1, 1, 19001, "? :-(" },
        { "language past the last column", 3, 1, 1003, "? :-(" },
        { "language far past the last column", INT_MAX, 1, 1003, "? :-(" },
        { "language -3 reads no position", -3, 1, 1003, "? :-(" },
        { "non-ASCII text", 2, 1, 19002, "Éléments déjà vus" },
        { "const category", 1, 9, 10101, "English" },
        { "missing row", 1, 9, 10100, "NOT FOUND [const] 10100" },
        { "missing row, negative number", 1, 1, -5, "NOT FOUND [Common] -5" },
        { "category 0", 1, 0, 1003, "" },
        { "category 17", 1, 17, 1003, "" },
        { "table of the category absent", 1, 2, 1003, "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CTextLookup texts(m_database, c.nLanguage);
        EXPECT_EQ(texts.GetLocalizedText(c.nCategory, c.nNumber), c.expected);
    }
    // The two shorthands must agree with categories 1 and 9 of the general lookup.
    CTextLookup texts(m_database, 1);
    EXPECT_EQ(texts.GetCommonText(1003), "Cancel");
    EXPECT_EQ(texts.GetConstText(10101), "English");
}

TEST_F(CTextLookupTest, CategoryPrefixes)
{
    EXPECT_STREQ(CTextLookup::GetCategoryPrefix(1), "Common");
    EXPECT_STREQ(CTextLookup::GetCategoryPrefix(9), "const");
    EXPECT_STREQ(CTextLookup::GetCategoryPrefix(16), "WIZ");
    // 0 and 17 lie just outside the tested ends 1 and 16 and give a null pointer, so a caller has
    // to test the result before using it as text.
    EXPECT_EQ(CTextLookup::GetCategoryPrefix(0), nullptr);
    EXPECT_EQ(CTextLookup::GetCategoryPrefix(17), nullptr);
}

struct SystemCase
{
    int nNumber;
    // Position in the row counted from 0, without the offset of the languages: 0 is ID, 1 is V1, 2
    // is V2, and 3 lies past the end.
    int nField;
    const char* text;
    int nValue; // GetSystemValue of the number
};

TEST_F(CTextLookupTest, SystemTextsAndValues)
{
    // The value is the leading integer of V1, whatever field the case names: "12abc" gives 12, "
    // -42" gives -42, and "abc" or a null gives 0. A missing system row such as 99999 gives an
    // empty text, unlike a missing localized row; a null or absent field still gives the marker.
    const SystemCase cases[] = {
        { 8001, 1, "T7HELP.IDX", 0 },
        { 8001, 2, "? :-(", 0 },
        { 90001, 1, "12abc", 12 },
        { 90001, 2, "", 12 },
        { 90002, 1, "abc", 0 },
        { 90002, 2, "T7I10T11", 0 },
        { 90003, 1, "  -42", -42 },
        { 90004, 1, "? :-(", 0 },
        { 90004, 3, "? :-(", 0 },
        { 90004, 0, "90004", 0 },
        { 99999, 1, "", 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.nNumber) + "/" + std::to_string(c.nField));
        CTextLookup texts(m_database, 1);
        EXPECT_EQ(texts.GetSystemText(c.nNumber, c.nField), c.text);
        EXPECT_EQ(texts.GetSystemValue(c.nNumber), c.nValue);
    }
}

TEST_F(CTextLookupTest, WithoutADatabaseEverythingIsEmpty)
{
    CADODatabase closed;
    // The capture starts before the failing open, so the check at the end covers the open and the
    // lookups together: none of them may print.
    CaptureStderr();
    EXPECT_FALSE(closed.OpenFile(m_dir.Path("absent.mdb")));
    CTextLookup texts(closed, 1);
    EXPECT_EQ(texts.GetCommonText(1003), "");
    EXPECT_EQ(texts.GetConstText(10100), ""); // never "NOT FOUND"
    EXPECT_EQ(texts.GetSystemText(90001, 1), "");
    EXPECT_EQ(texts.GetSystemValue(90001), 0);
    EXPECT_EQ(GetCapturedStderr(), "");
}

TEST_F(CTextLookupTest, ABatchGivesWhatTheLookupsGiveOneByOne)
{
    using Query = CTextLookup::Query;
    const std::vector<Query> queries = {
        Query::Localized(1, 1003),
        Query::System(90002, 2),
        Query::Localized(1, 19000), // falls back to position 2
        Query::Localized(9, 10100), // missing row
        Query::Localized(0, 1003), // no category: no lookup
        Query::Localized(2, 1003), // no table
        Query::System(8001, 1),
        Query::System(90004, 1),
        Query::Localized(17, 1),
        Query::System(90001, 1),
        Query::System(99999, 1),
        Query::Localized(1, 19002),
        Query::System(90003, 7),
        Query::Localized(9, 10101),
        // Rows asked for two and three times in a run and again in a later one.
        Query::System(90002, 1),
        Query::System(90002, 2),
        Query::System(8001, 2),
        Query::System(90002, 1),
        Query::Localized(1, 1003),
        Query::System(8001, 1),
    };
    struct Engine
    {
        const char* name;
        DatabaseEngineFactory factory;
    };
    // The inner lambda copies action, because the factory runs later, when the parameter of this
    // call is gone. The helper gets, for example, --on=T7SYS:crash, so queries of the other tables
    // still reach the real engine.
    auto fakeHost = [](const std::string& action) {
        return [action] {
            CChildProcessEngine::Options options;
            options.strHostPath = T7_FAKE_MDB_HOST;
            options.arguments = { "--on=T7SYS:" + action };
            // A hang is waited for briefly, though long enough for a child built with the
            // sanitizers to start on a busy machine; any other child is given all the time it needs.
            options.nAnswerTimeoutMs = action == "hang" ? 3000 : 60000;
            return std::unique_ptr<IDatabaseEngine>(std::make_unique<CChildProcessEngine>(options));
        };
    };
    const Engine engines[] = {
        { "in this process", [] { return std::make_unique<CMdbEngine>(); } },
        { "helper", [] { return std::make_unique<CChildProcessEngine>(); } },
        { "helper that crashes on the system table", fakeHost("crash") },
        { "helper that hangs on the system table", fakeHost("hang") },
    };
    for (const auto& engine : engines) {
        SCOPED_TRACE(engine.name);
        // Two databases, each with an engine of its own, keep a crash or a timeout in the batch
        // from changing what the single lookups meet.
        CADODatabase batchDatabase(engine.factory);
        CADODatabase singleDatabase(engine.factory);
        ASSERT_TRUE(batchDatabase.OpenFile(m_strPath));
        ASSERT_TRUE(singleDatabase.OpenFile(m_strPath));
        const CTextLookup batch(batchDatabase, 1);
        const CTextLookup single(singleDatabase, 1);
        const auto answers = batch.GetTexts(queries);
        ASSERT_EQ(answers.size(), queries.size());
        for (std::size_t i = 0; i < queries.size(); ++i) {
            SCOPED_TRACE(i);
            const Query& q = queries[i];
            // The counter is read before the lookup: if it has moved afterwards, this lookup
            // failed, and the batch must carry a failure at the same index.
            const unsigned nFailures = single.GetFailedLookups();
            const std::string text = q.nCategory == 0 ? single.GetSystemText(q.nNumber, q.nField)
                                                      : single.GetLocalizedText(q.nCategory, q.nNumber);
            EXPECT_EQ(answers[i].strText, text);
            EXPECT_EQ(answers[i].failure.has_value(), single.GetFailedLookups() != nFailures);
            if (answers[i].failure) {
                EXPECT_EQ(*answers[i].failure, single.GetLastFailure());
            }
        }
        // The totals must match too, so a batch leaves the same record of failures behind as the
        // lookups made singly.
        EXPECT_EQ(batch.GetFailedLookups(), single.GetFailedLookups());
        EXPECT_EQ(batch.GetLastFailure(), single.GetLastFailure());
    }
}

TEST_F(CTextLookupTest, ATableWithFewerColumnsThanTheLanguageNeeds)
{
    const std::string path = WriteDatabase(m_dir, "narrow.mdb", R"(
table CommonSTR
column ID long
column Name text 20
column L0 text 50
row 1003, "Cancel", "Abbrechen"
table T7SYS
column ID long
row 90001
)");
    CADODatabase database;
    ASSERT_TRUE(database.OpenFile(path));
    EXPECT_EQ(CTextLookup(database, 0).GetCommonText(1003), "Abbrechen");
    // Language 1 needs position 3, but this table ends at 2. That gives the marker: the fallback
    // to position 2 is for an empty text, not for a missing column.
    EXPECT_EQ(CTextLookup(database, 1).GetCommonText(1003), "? :-(");
    EXPECT_EQ(CTextLookup(database, 1).GetSystemText(90001, 1), "? :-(");
    EXPECT_EQ(CTextLookup(database, 1).GetSystemValue(90001), 0);
}

} // namespace

// Lookups from several threads on one database (a tree filled by a thread of its own while
// the window looks up its texts) reach the engine one call at a time: each gets its own
// answers, whichever engine reads the file.
TEST_F(CTextLookupTest, LookupsFromSeveralThreadsEachGetTheirOwnAnswers)
{
    using Query = CTextLookup::Query;
    struct Thread
    {
        std::vector<Query> queries;
        // expected[i] answers queries[i]. Both lists need the same length, since the loops below
        // step through them by remainder.
        std::vector<std::string> expected;
    };
    std::vector<Thread> work(3);
    work[0] = { { Query::Localized(1, 1003), Query::System(90002, 2) }, { "Cancel", "T7I10T11" } };
    work[1] = { { Query::Localized(1, 19000), Query::System(8001, 1) }, { "abc", "T7HELP.IDX" } };
    work[2] = { { Query::Localized(9, 10101), Query::System(90003, 1) }, { "English", "  -42" } };
    const DatabaseEngineFactory factories[] = {
        [] { return std::make_unique<CMdbEngine>(); },
        [] { return std::make_unique<CChildProcessEngine>(); },
    };
    for (const auto& factory : factories) {
        CADODatabase database(factory);
        ASSERT_TRUE(database.OpenFile(m_strPath));
        // A thread adds to its own element only, and the main thread reads the counts after the
        // joins, so they need no lock.
        std::vector<int> wrong(work.size(), 0);
        std::vector<std::thread> threads;
        for (std::size_t t = 0; t < work.size(); ++t) {
            // t is copied because the loop changes it while the threads run. The rest is captured
            // by reference and stays alive until the threads are joined.
            threads.emplace_back([&, t] {
                const CTextLookup texts(database, 1);
                // Batches of many lookups, and single ones in between.
                std::vector<Query> batch;
                // With two queries, even i takes the first and odd i the second: 150 of each, and
                // answer i must equal expected[i % 2].
                for (int i = 0; i < 300; ++i)
                    batch.push_back(work[t].queries[static_cast<std::size_t>(i) % work[t].queries.size()]);
                for (int round = 0; round < 20; ++round) {
                    const auto answers = texts.GetTexts(batch);
                    for (std::size_t i = 0; i < answers.size(); ++i)
                        wrong[t] += answers[i].strText != work[t].expected[i % work[t].expected.size()];
                    wrong[t] += texts.GetLocalizedText(1, 1003) != "Cancel";
                }
            });
        }
        for (auto& thread : threads)
            thread.join();
        for (std::size_t t = 0; t < work.size(); ++t)
            EXPECT_EQ(wrong[t], 0) << "thread " << t;
    }
}
