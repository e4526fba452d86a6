/*
 * Checks the token counts that CTopicLengths loads from an FTS5 table and hands out by rowid. The
 * fixture fills a small table in memory; one test loads it and looks up known and unknown rowids,
 * the other overwrites a stored size record through SQL and expects the load to fail as a whole.
 */
#include "core/search/CTopicLengths.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>

namespace {

// An FTS5 table in memory whose topics have known lengths.
class TopicLengthsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(sqlite3_open(":memory:", &m_pDb), SQLITE_OK);
        // Path is UNINDEXED and adds no tokens, so rowid 5 has 2 + 3 = 5. 1099511627776 is 2^40,
        // which would be lost in a 32-bit rowid.
        Exec("CREATE VIRTUAL TABLE t USING fts5(title, body, path UNINDEXED);"
             "INSERT INTO t(rowid, title, body, path) VALUES(5, 'one two', 'three four five', '/a.htm');"
             "INSERT INTO t(rowid, title, body, path) VALUES(1099511627776, '', 'x', '/b.htm');"
             "INSERT INTO t(rowid, title, body, path) VALUES(7, 'a', '', '/c.htm');");
    }
    void TearDown() override { sqlite3_close(m_pDb); }

    void Exec(const std::string& sql) { ASSERT_EQ(sqlite3_exec(m_pDb, sql.c_str(), nullptr, nullptr, nullptr), 0); }

    sqlite3* m_pDb = nullptr;
};

} // namespace

TEST_F(TopicLengthsTest, KnowsEveryTopicsTokensInAllColumns)
{
    CTopicLengths lengths;
    EXPECT_FALSE(lengths.IsLoaded());
    ASSERT_TRUE(lengths.Load(m_pDb, "t"));
    EXPECT_TRUE(lengths.IsLoaded());
    const struct
    {
        std::int64_t nRowId;
        bool bKnown;
        int nLength;
    } cases[] = { { 5, true, 5 }, { 1099511627776, true, 1 }, { 7, true, 1 }, { 6, false, 0 }, { 0, false, 0 },
        { INT64_MAX, false, 0 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.nRowId);
        int nLength = -1;
        EXPECT_EQ(lengths.Find(c.nRowId, nLength), c.bKnown);
        if (c.bKnown) {
            EXPECT_EQ(nLength, c.nLength);
        }
    }
    lengths.Clear();
    int nLength = 0;
    EXPECT_FALSE(lengths.IsLoaded());
    EXPECT_FALSE(lengths.Find(5, nLength));
}

// Records that are cut short or absurd, or no such table: nothing is kept, so that the
// ranking asks FTS5 (which reports the damage) instead of using wrong lengths.
TEST_F(TopicLengthsTest, DamagedRecordsLoadNothing)
{
    // The sizes are stored as varints: x'80' announces a further byte that is not there, and
    // x'0281' holds a whole 2 and then a cut-off number.
    const char* const records[] = { "x'80'", "x'0281'", "x'FFFFFFFFFFFFFFFFFF'", "x'FFFFFFFFFFFFFFFF'" };
    for (const char* pszRecord : records) {
        SCOPED_TRACE(pszRecord);
        Exec(std::string("UPDATE t_docsize SET sz = ") + pszRecord + " WHERE id = 7");
        CTopicLengths lengths;
        EXPECT_FALSE(lengths.Load(m_pDb, "t"));
        EXPECT_FALSE(lengths.IsLoaded());
        int nLength = 0;
        // The record of rowid 5 is intact, yet it must not be found: one bad record discards them
        // all.
        EXPECT_FALSE(lengths.Find(5, nLength));
    }
    CTopicLengths lengths;
    EXPECT_FALSE(lengths.Load(m_pDb, "missing"));
}
