#include "core/search/CSearchIndex.h"

#include "core/search/CChmTopicSource.h"
#include "core/search/CQueryTokenizer.h"
#include "core/search/CTopicLengths.h"
#include "core/search/CjkTokenizer.h"
#include "core/search/RankFunction.h"
#include "core/search/SearchQuery.h"
#include "core/search/SnippetMarks.h"
#include "platform/Platform.h"

#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

#include <pwd.h>
#include <unistd.h>

namespace {

// Raised whenever the tables or the tokenizer change: an index of another layout is rebuilt.
constexpr int kLayoutVersion = 1;
// A help file's topics have row ids [id << 24, (id + 1) << 24), so dropping a file is a
// range delete.
constexpr int kRowIdShift = 24;
constexpr std::int64_t kMaxTopicsPerFile = (std::int64_t(1) << kRowIdShift) - 1;
// The FTS5 integrity check reads the whole index; it runs only on small ones.
constexpr std::uint64_t kIntegrityCheckLimit = 16 * 1024 * 1024;
constexpr int kBusyTimeoutMs = 30000;
// Files read ahead of the one being inserted.
constexpr std::size_t kReadAhead = 2;
// Page text written in one transaction. Each commit makes FTS5 write its pending terms as
// a new segment and merge segments: committing every few MB instead of every file halves
// the work of a build, and a cancel throws away no more than this.
constexpr std::size_t kBatchBytes = 8 * 1024 * 1024;

// Titles weigh ten times the body. Merges of 8 segments at a time and a 16 MB buffer of
// pending terms make building cheaper than FTS5's defaults, with queries as fast.
std::string Schema()
{
    std::string strTokenize = kCjkTokenizerName;
    for (const char* pszArg : kIndexTokenizerArgs)
        strTokenize += std::string(" ") + pszArg;
    return R"(
CREATE TABLE helpfile(
    id INTEGER PRIMARY KEY,
    name TEXT NOT NULL UNIQUE,
    size INTEGER NOT NULL,
    mtime INTEGER NOT NULL,
    skipped INTEGER NOT NULL);
CREATE VIRTUAL TABLE topic USING fts5(
    title, body, file UNINDEXED, path UNINDEXED,
    tokenize = ')"
        + strTokenize + R"(');
INSERT INTO topic(topic, rank) VALUES('rank', 'bm25(10.0, 1.0)');
INSERT INTO topic(topic, rank) VALUES('automerge', 8);
INSERT INTO topic(topic, rank) VALUES('hashsize', 16777216);
)";
}

bool IsDamage(int rc)
{
    return (rc & 0xFF) == SQLITE_CORRUPT || (rc & 0xFF) == SQLITE_NOTADB;
}

struct StatementDeleter
{
    void operator()(sqlite3_stmt* p) const { sqlite3_finalize(p); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementDeleter>;

// An SQLite failure: its code decides whether the index is damaged.
struct DbError
{
    int rc = SQLITE_OK;
    std::string strMessage;
};

struct FileState
{
    std::int64_t nId = 0;
    std::int64_t nSize = 0;
    std::int64_t nTime = 0;
};

struct ListedFile
{
    std::string strName;
    std::int64_t nSize = 0;
    std::int64_t nTime = 0;
};

// What the reader thread hands over for one help file.
struct ReadFile
{
    TopicReadStatus status = TopicReadStatus::Fail;
    std::vector<HelpTopic> topics;
    std::string strError;
};

void MakeFolders(const std::string& strFolder)
{
    // The exact name: a folder that differs only in case is another folder here.
    if (strFolder.empty() || platform::StatusOf(strFolder))
        return;
    const std::size_t slash = strFolder.find_last_of('/');
    if (slash != std::string::npos && slash > 0)
        MakeFolders(strFolder.substr(0, slash));
    // The index holds the text of the user's files: only the user may read it.
    platform::MakeDirectory(strFolder, 0700);
}

void DeleteIndexFiles(const std::string& strPath)
{
    for (const char* suffix : { "", "-wal", "-shm", "-journal" })
        platform::RemoveFile(strPath + suffix);
}

std::uint64_t Fnv1a(const std::string& text)
{
    std::uint64_t hash = 14695981039346656037ull;
    for (unsigned char ch : text) {
        hash ^= ch;
        hash *= 1099511628211ull;
    }
    return hash;
}

// Binds a search's match expression (?1) and the snippet's hit marks (?2, ?3).
void BindMatch(sqlite3_stmt* p, const std::string& strExpression)
{
    static const char kOpen[] = { kHitOpen, 0 };
    static const char kClose[] = { kHitClose, 0 };
    sqlite3_bind_text(p, 1, strExpression.data(), static_cast<int>(strExpression.size()), SQLITE_STATIC);
    sqlite3_bind_text(p, 2, kOpen, 1, SQLITE_STATIC);
    sqlite3_bind_text(p, 3, kClose, 1, SQLITE_STATIC);
}

std::string_view ColumnView(sqlite3_stmt* p, int nColumn)
{
    const auto* pText = reinterpret_cast<const char*>(sqlite3_column_text(p, nColumn));
    return { pText ? pText : "", static_cast<std::size_t>(sqlite3_column_bytes(p, nColumn)) };
}

std::string ColumnText(sqlite3_stmt* p, int nColumn)
{
    return std::string(ColumnView(p, nColumn));
}

// A hit from the columns file, path, title and snippet, from nFirst on.
SearchHit ReadHit(sqlite3_stmt* p, int nFirst)
{
    SearchHit hit;
    hit.strFile = ColumnText(p, nFirst);
    hit.strPath = ColumnText(p, nFirst + 1);
    hit.strTitle = ColumnText(p, nFirst + 2);
    hit.snippet = SplitMarkedSnippet(ColumnView(p, nFirst + 3));
    return hit;
}

// SQLite's progress handler: a raised flag stops the statement running.
int StopWhenCancelled(void* pCancel)
{
    return static_cast<const std::atomic<bool>*>(pCancel)->load() ? 1 : 0;
}

// t7wanted(rowid): whether the row is one of the search's best.
void IsWanted(sqlite3_context* pContext, int, sqlite3_value** values)
{
    const auto* pWanted = static_cast<const std::vector<std::int64_t>*>(sqlite3_user_data(pContext));
    sqlite3_result_int(
        pContext, std::binary_search(pWanted->begin(), pWanted->end(), sqlite3_value_int64(values[0])) ? 1 : 0);
}

} // namespace

struct CSearchIndex::Impl
{
    sqlite3* pDb = nullptr;
    std::string strIndexPath;
    std::string strHelpFolder;
    platform::FileHandle lockFile;
    std::unique_ptr<IHelpTopicSource> pSource;
    Statement pSearch;
    Statement pRank;
    Statement pDetails;
    Statement pDataVersion;
    CQueryTokenizer queryTokenizer;
    // The row ids whose details a search reads, sorted; for t7wanted().
    std::vector<std::int64_t> wanted;
    // For the ranking; valid while the data version is the one read with them.
    CTopicLengths lengths;
    std::int64_t nLengthsVersion = -1;
    // Whether this opening of the file was checked; the first refresh checks it.
    bool bChecked = false;

    ~Impl() { CloseDatabase(); }

    void CloseConnection()
    {
        pSearch.reset();
        pRank.reset();
        pDetails.reset();
        pDataVersion.reset();
        queryTokenizer.Close();
        lengths.Clear();
        if (pDb)
            sqlite3_close_v2(pDb);
        pDb = nullptr;
    }

    void CloseDatabase()
    {
        CloseConnection();
        lockFile.Close();
    }

    DbError Error(int rc) const { return { rc, pDb ? sqlite3_errmsg(pDb) : sqlite3_errstr(rc) }; }

    bool Exec(const char* sql, DbError& error) const
    {
        const int rc = sqlite3_exec(pDb, sql, nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK)
            error = Error(rc);
        return rc == SQLITE_OK;
    }

    // The topics' lengths for the ranking, read again when another connection changed the
    // file since (this one's changes clear them); without them the ranking asks FTS5.
    void UpdateLengths()
    {
        std::int64_t nVersion = -1;
        if (sqlite3_step(pDataVersion.get()) == SQLITE_ROW)
            nVersion = sqlite3_column_int64(pDataVersion.get(), 0);
        sqlite3_reset(pDataVersion.get());
        if (lengths.IsLoaded() && nVersion == nLengthsVersion)
            return;
        lengths.Load(pDb, "topic");
        nLengthsVersion = nVersion;
    }

    bool Prepare(const char* sql, Statement& statement, DbError& error) const
    {
        sqlite3_stmt* p = nullptr;
        const int rc = sqlite3_prepare_v2(pDb, sql, -1, &p, nullptr);
        statement.reset(p);
        if (rc != SQLITE_OK)
            error = Error(rc);
        return rc == SQLITE_OK;
    }

    // One text or integer result of a pragma or query.
    bool QueryText(const char* sql, std::string& text, DbError& error) const
    {
        Statement statement;
        if (!Prepare(sql, statement, error))
            return false;
        const int rc = sqlite3_step(statement.get());
        if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
            error = Error(rc);
            return false;
        }
        const auto* p = rc == SQLITE_ROW ? sqlite3_column_text(statement.get(), 0) : nullptr;
        text = p ? reinterpret_cast<const char*>(p) : "";
        return true;
    }

    // Exclusive use of the index file among processes; waits, giving up on cancel.
    bool Lock(const std::atomic<bool>* pCancel) const
    {
        if (!lockFile.IsOpen())
            return true; // a cache folder without a lock file still works, unguarded
        while (!platform::TryLockFile(lockFile.Get())) {
            if (errno != EWOULDBLOCK && errno != EINTR)
                return true;
            if (pCancel && pCancel->load())
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return true;
    }
    void Unlock() const
    {
        if (lockFile.IsOpen())
            platform::UnlockFile(lockFile.Get());
    }

    enum class OpenOutcome { Ok, Damaged, Failed };
    OpenOutcome OpenDatabase(std::string& strError);
    // quick_check, and on small indexes FTS5's integrity check: both read the whole file.
    OpenOutcome Check(std::string& strError);
    bool CreateSchema(DbError& error);
    bool Rebuild(std::string& strError);

    RefreshResult RefreshLocked(
        const std::function<void(const RefreshProgress&)>& progress, const std::atomic<bool>* pCancel, bool& bDamaged);
    bool LoadFiles(std::map<std::string, FileState>& files, DbError& error) const;
    bool DeleteTopics(std::int64_t nFileId, DbError& error) const;
    bool StoreFile(const ListedFile& file, std::int64_t& nFileId, bool bSkipped, DbError& error) const;
    bool IndexFile(const ListedFile& file, std::int64_t nFileId, std::vector<HelpTopic>& topics, bool bSkipped,
        const std::atomic<bool>* pCancel, bool& bCancelled, DbError& error);
    // Ends the open batch of files, if any: its files are all kept or all dropped.
    bool CommitBatch(DbError& error) const;
    void RollbackBatch() const;
    bool RemoveFile(std::int64_t nFileId, DbError& error) const;
    // The two ways of searching; both return the last step's SQLite code (SQLITE_DONE).
    int SearchBest(const std::string& strExpression, int nLimit, std::vector<SearchHit>& hits);
    int SearchSorted(const std::string& strExpression, int nLimit, std::vector<SearchHit>& hits);
};

CSearchIndex::Impl::OpenOutcome CSearchIndex::Impl::OpenDatabase(std::string& strError)
{
    CloseConnection();
    int rc = sqlite3_open_v2(strIndexPath.c_str(), &pDb, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        strError = Error(rc).strMessage;
        return IsDamage(rc) ? OpenOutcome::Damaged : OpenOutcome::Failed;
    }
    sqlite3_extended_result_codes(pDb, 1);
    sqlite3_busy_timeout(pDb, kBusyTimeoutMs);
    if (!RegisterCjkTokenizer(pDb, strError) || !RegisterRankFunction(pDb, &lengths, strError)
        || !queryTokenizer.Open(pDb, strError))
        return OpenOutcome::Failed;

    DbError error;
    std::string strValue;
    const auto failed = [&] {
        strError = error.strMessage;
        return IsDamage(error.rc) ? OpenOutcome::Damaged : OpenOutcome::Failed;
    };
    // Page size only counts for a new file: pages of a few KB of text fit several to a
    // 16 KB page, where 4 KB pages spill them to overflow pages (slower) and 8 KB pages
    // hold one each (a third of the file empty). WAL lets searches run while another
    // process refreshes, and NORMAL sync keeps every commit consistent in WAL.
    if (!Exec("PRAGMA page_size = 16384", error) || !QueryText("PRAGMA journal_mode = WAL", strValue, error)
        || !Exec("PRAGMA synchronous = NORMAL; PRAGMA cache_size = -65536; PRAGMA temp_store = MEMORY", error)
        || !QueryText("PRAGMA user_version", strValue, error))
        return failed();
    int nVersion = std::atoi(strValue.c_str());
    if (nVersion == 0) {
        if (!CreateSchema(error))
            return failed();
        if (!QueryText("PRAGMA user_version", strValue, error))
            return failed();
        nVersion = std::atoi(strValue.c_str());
    }
    if (nVersion != kLayoutVersion) {
        strError = "the index has another layout";
        return OpenOutcome::Damaged;
    }
    // Words and prefixes: a search ranks every match without FTS5's sorter (which copies
    // each match's positions to sort them all), keeps the best, and then reads titles and
    // snippets of those alone. A phrase costs more to find a second time than the sorter
    // costs: FTS5 sorts those. The table's own rank stays bm25, for anyone reading the file
    // without this program's ranking; t7rank orders as it does.
    if (sqlite3_create_function_v2(
            pDb, "t7wanted", 1, SQLITE_UTF8 | SQLITE_DIRECTONLY, &wanted, IsWanted, nullptr, nullptr, nullptr)
        != SQLITE_OK) {
        strError = Error(sqlite3_errcode(pDb)).strMessage;
        return OpenOutcome::Failed;
    }
    if (!Prepare("SELECT file, path, title, snippet(topic, 1, ?2, ?3, '\u2026', 24), rank FROM topic "
                 "WHERE topic MATCH ?1 AND rank MATCH 't7rank(10.0, 1.0)' ORDER BY rank LIMIT ?4",
            pSearch, error)
        || !Prepare(
            "SELECT rowid, rank FROM topic WHERE topic MATCH ?1 AND rank MATCH 't7rank(10.0, 1.0)'", pRank, error)
        || !Prepare("SELECT rowid, file, path, title, snippet(topic, 1, ?2, ?3, '\u2026', 24) FROM topic "
                    "WHERE topic MATCH ?1 AND rowid BETWEEN ?4 AND ?5 AND t7wanted(rowid)",
            pDetails, error)
        || !Prepare("PRAGMA data_version", pDataVersion, error))
        return failed();
    return OpenOutcome::Ok;
}

CSearchIndex::Impl::OpenOutcome CSearchIndex::Impl::Check(std::string& strError)
{
    DbError error;
    std::string strValue;
    if (!QueryText("PRAGMA quick_check", strValue, error)) {
        strError = error.strMessage;
        return IsDamage(error.rc) ? OpenOutcome::Damaged : OpenOutcome::Failed;
    }
    if (strValue != "ok") {
        strError = "the index is damaged: " + strValue;
        return OpenOutcome::Damaged;
    }
    const auto status = platform::StatusOf(strIndexPath);
    if (status && status->size < kIntegrityCheckLimit
        && !Exec("INSERT INTO topic(topic) VALUES('integrity-check')", error)) {
        strError = error.strMessage;
        // The check names damage as SQLITE_CORRUPT_VTAB; a missing table is damage too.
        return error.rc == SQLITE_BUSY ? OpenOutcome::Failed : OpenOutcome::Damaged;
    }
    return OpenOutcome::Ok;
}

bool CSearchIndex::Impl::CreateSchema(DbError& error)
{
    if (!Exec("BEGIN IMMEDIATE", error))
        return false;
    // Another process may have made the tables while this one waited.
    std::string strVersion;
    std::string strTables;
    bool bOk = QueryText("PRAGMA user_version", strVersion, error)
        && QueryText("SELECT count(*) FROM sqlite_schema", strTables, error);
    if (bOk && std::atoi(strVersion.c_str()) == 0) {
        if (std::atoi(strTables.c_str()) != 0) {
            // Tables without a layout version: not an index of this program.
            error = { SQLITE_NOTADB, "the index has an unknown layout" };
            bOk = false;
        } else {
            bOk = Exec(Schema().c_str(), error)
                && Exec(("PRAGMA user_version = " + std::to_string(kLayoutVersion)).c_str(), error);
        }
    }
    DbError ignored;
    if (!bOk) {
        Exec("ROLLBACK", ignored);
        return false;
    }
    return Exec("COMMIT", error);
}

bool CSearchIndex::Impl::Rebuild(std::string& strError)
{
    CloseConnection();
    DeleteIndexFiles(strIndexPath);
    bChecked = true; // new and empty
    return OpenDatabase(strError) == OpenOutcome::Ok;
}

bool CSearchIndex::Impl::LoadFiles(std::map<std::string, FileState>& files, DbError& error) const
{
    Statement statement;
    if (!Prepare("SELECT id, name, size, mtime FROM helpfile", statement, error))
        return false;
    int rc = SQLITE_OK;
    while ((rc = sqlite3_step(statement.get())) == SQLITE_ROW) {
        const auto* pName = reinterpret_cast<const char*>(sqlite3_column_text(statement.get(), 1));
        files[pName ? pName : ""] = { sqlite3_column_int64(statement.get(), 0),
            sqlite3_column_int64(statement.get(), 2), sqlite3_column_int64(statement.get(), 3) };
    }
    if (rc != SQLITE_DONE) {
        error = Error(rc);
        return false;
    }
    return true;
}

bool CSearchIndex::Impl::DeleteTopics(std::int64_t nFileId, DbError& error) const
{
    Statement statement;
    if (!Prepare("DELETE FROM topic WHERE rowid >= ?1 AND rowid < ?2", statement, error))
        return false;
    sqlite3_bind_int64(statement.get(), 1, nFileId << kRowIdShift);
    sqlite3_bind_int64(statement.get(), 2, (nFileId + 1) << kRowIdShift);
    const int rc = sqlite3_step(statement.get());
    if (rc != SQLITE_DONE)
        error = Error(rc);
    return rc == SQLITE_DONE;
}

bool CSearchIndex::Impl::StoreFile(const ListedFile& file, std::int64_t& nFileId, bool bSkipped, DbError& error) const
{
    Statement statement;
    if (!Prepare("INSERT INTO helpfile(id, name, size, mtime, skipped) VALUES(?1, ?2, ?3, ?4, ?5) "
                 "ON CONFLICT(name) DO UPDATE SET size = ?3, mtime = ?4, skipped = ?5",
            statement, error))
        return false;
    if (nFileId != 0)
        sqlite3_bind_int64(statement.get(), 1, nFileId);
    sqlite3_bind_text(statement.get(), 2, file.strName.data(), static_cast<int>(file.strName.size()), SQLITE_STATIC);
    sqlite3_bind_int64(statement.get(), 3, file.nSize);
    sqlite3_bind_int64(statement.get(), 4, file.nTime);
    sqlite3_bind_int(statement.get(), 5, bSkipped ? 1 : 0);
    const int rc = sqlite3_step(statement.get());
    if (rc != SQLITE_DONE) {
        error = Error(rc);
        return false;
    }
    if (nFileId == 0)
        nFileId = sqlite3_last_insert_rowid(pDb);
    return true;
}

// One help file in the open batch (begun here if none is): its old topics go, the new ones
// (none when skipped) come, and its size and time are remembered. On failure the whole
// batch is rolled back, since a file cannot be undone alone (a savepoint would make FTS5
// write its pending terms, as a commit does).
bool CSearchIndex::Impl::IndexFile(const ListedFile& file, std::int64_t nFileId, std::vector<HelpTopic>& topics,
    bool bSkipped, const std::atomic<bool>* pCancel, bool& bCancelled, DbError& error)
{
    if (sqlite3_get_autocommit(pDb) != 0 && !Exec("BEGIN IMMEDIATE", error))
        return false;
    bool bOk = (nFileId == 0 || DeleteTopics(nFileId, error)) && StoreFile(file, nFileId, bSkipped, error);
    Statement insert;
    bOk = bOk && Prepare("INSERT INTO topic(rowid, title, body, file, path) VALUES(?1, ?2, ?3, ?4, ?5)", insert, error);
    std::int64_t nRow = 0;
    for (HelpTopic& topic : topics) {
        if (!bOk)
            break;
        if (nRow % 64 == 0 && pCancel && pCancel->load()) {
            bCancelled = true;
            bOk = false;
            break;
        }
        if (nRow >= kMaxTopicsPerFile)
            break;
        BlankHitMarks(topic.strTitle);
        BlankHitMarks(topic.strText);
        sqlite3_stmt* p = insert.get();
        sqlite3_bind_int64(p, 1, (nFileId << kRowIdShift) + nRow++);
        sqlite3_bind_text(p, 2, topic.strTitle.data(), static_cast<int>(topic.strTitle.size()), SQLITE_STATIC);
        sqlite3_bind_text(p, 3, topic.strText.data(), static_cast<int>(topic.strText.size()), SQLITE_STATIC);
        sqlite3_bind_text(p, 4, file.strName.data(), static_cast<int>(file.strName.size()), SQLITE_STATIC);
        sqlite3_bind_text(p, 5, topic.strPath.data(), static_cast<int>(topic.strPath.size()), SQLITE_STATIC);
        const int rc = sqlite3_step(p);
        sqlite3_reset(p);
        if (rc != SQLITE_DONE) {
            error = Error(rc);
            bOk = false;
        }
    }
    insert.reset();
    if (!bOk)
        RollbackBatch();
    return bOk;
}

bool CSearchIndex::Impl::CommitBatch(DbError& error) const
{
    if (sqlite3_get_autocommit(pDb) != 0)
        return true;
    if (Exec("COMMIT", error))
        return true;
    RollbackBatch();
    return false;
}

void CSearchIndex::Impl::RollbackBatch() const
{
    // A failed statement may have ended the transaction already.
    DbError ignored;
    if (sqlite3_get_autocommit(pDb) == 0)
        Exec("ROLLBACK", ignored);
}

bool CSearchIndex::Impl::RemoveFile(std::int64_t nFileId, DbError& error) const
{
    Statement statement;
    if (!DeleteTopics(nFileId, error) || !Prepare("DELETE FROM helpfile WHERE id = ?1", statement, error))
        return false;
    sqlite3_bind_int64(statement.get(), 1, nFileId);
    const int rc = sqlite3_step(statement.get());
    if (rc != SQLITE_DONE)
        error = Error(rc);
    return rc == SQLITE_DONE;
}

RefreshResult CSearchIndex::Impl::RefreshLocked(
    const std::function<void(const RefreshProgress&)>& progress, const std::atomic<bool>* pCancel, bool& bDamaged)
{
    RefreshResult result;
    DbError error;
    const auto fail = [&](const DbError& e) {
        result.strError = e.strMessage;
        bDamaged = IsDamage(e.rc);
        return result;
    };

    // A folder that is not there (an unmounted disc) would drop every file: keep the index.
    if (!platform::IsFolder(strHelpFolder)) {
        result.strError = "the help folder " + strHelpFolder + " is not there";
        return result;
    }
    std::vector<ListedFile> listed;
    for (std::string& strName : platform::ListMatching(strHelpFolder, "*.chm")) {
        const auto st = platform::StatusOf(strHelpFolder + "/" + strName);
        if (!st)
            continue;
        const std::int64_t nTime = st->modifiedSeconds * 1000000000 + st->modifiedNanoseconds;
        listed.push_back({ std::move(strName), static_cast<std::int64_t>(st->size), nTime });
    }
    std::map<std::string, FileState> known;
    if (!LoadFiles(known, error))
        return fail(error);

    std::vector<ListedFile> toIndex;
    for (const ListedFile& file : listed) {
        const auto it = known.find(file.strName);
        if (it == known.end() || it->second.nSize != file.nSize || it->second.nTime != file.nTime)
            toIndex.push_back(file);
        if (it != known.end())
            it->second.nSize = -1; // still there
    }
    // Files that are gone, in one transaction.
    std::vector<std::int64_t> gone;
    for (const auto& [strName, state] : known) {
        if (state.nSize != -1)
            gone.push_back(state.nId);
    }
    if (!gone.empty()) {
        if (!Exec("BEGIN IMMEDIATE", error))
            return fail(error);
        for (std::int64_t nId : gone) {
            if (!RemoveFile(nId, error)) {
                DbError ignored;
                Exec("ROLLBACK", ignored);
                return fail(error);
            }
        }
        if (!Exec("COMMIT", error))
            return fail(error);
        result.nFilesRemoved = static_cast<int>(gone.size());
    }

    // The reader thread reads and parses the next files while this one inserts.
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<ReadFile> ready;
    std::atomic<bool> bStop { false };
    IHelpTopicSource& source = *pSource;
    std::thread reader([&] {
        for (const ListedFile& file : toIndex) {
            ReadFile item;
            item.status = source.ReadTopics(strHelpFolder + "/" + file.strName, item.topics, item.strError, &bStop);
            std::unique_lock lock(mutex);
            changed.wait(lock, [&] { return ready.size() < kReadAhead || bStop; });
            if (bStop)
                return;
            ready.push_back(std::move(item));
            changed.notify_all();
        }
    });
    const auto stopReader = [&] {
        {
            std::lock_guard lock(mutex);
            bStop = true;
        }
        changed.notify_all();
        reader.join();
    };

    // Files count as done once their batch is committed.
    int nBatchIndexed = 0;
    int nBatchSkipped = 0;
    std::size_t nBatchBytes = 0;
    const auto commit = [&] {
        if (!CommitBatch(error))
            return false;
        result.nFilesIndexed += std::exchange(nBatchIndexed, 0);
        result.nFilesSkipped += std::exchange(nBatchSkipped, 0);
        nBatchBytes = 0;
        return true;
    };

    RefreshProgress state;
    state.nFilesToIndex = static_cast<int>(toIndex.size());
    for (const ListedFile& file : toIndex) {
        state.strCurrentFile = file.strName;
        if (progress)
            progress(state);
        ReadFile item;
        {
            std::unique_lock lock(mutex);
            while (ready.empty() && !(pCancel && pCancel->load()))
                changed.wait_for(lock, std::chrono::milliseconds(50));
            if (!ready.empty()) {
                item = std::move(ready.front());
                ready.pop_front();
                changed.notify_all();
            }
        }
        if (pCancel && pCancel->load()) {
            result.bCancelled = true;
            break;
        }
        if (item.status == TopicReadStatus::Fail) {
            stopReader();
            if (!commit())
                return fail(error);
            result.strError = file.strName + ": " + item.strError;
            return result;
        }
        if (item.status == TopicReadStatus::Cancelled) {
            result.bCancelled = true;
            break;
        }
        const bool bSkipped = item.status == TopicReadStatus::Skip;
        const auto it = known.find(file.strName);
        bool bCancelled = false;
        if (!IndexFile(
                file, it == known.end() ? 0 : it->second.nId, item.topics, bSkipped, pCancel, bCancelled, error)) {
            stopReader();
            if (bCancelled) {
                result.bCancelled = true;
                return result;
            }
            return fail(error);
        }
        ++(bSkipped ? nBatchSkipped : nBatchIndexed);
        ++state.nFilesDone;
        for (const HelpTopic& topic : item.topics)
            nBatchBytes += topic.strTitle.size() + topic.strText.size();
        if (nBatchBytes >= kBatchBytes && !commit()) {
            stopReader();
            return fail(error);
        }
    }
    stopReader();
    // Files done before a cancel between two files are kept.
    if (!commit())
        return fail(error);
    if (!result.bCancelled) {
        state.strCurrentFile.clear();
        if (progress)
            progress(state);
    }
    result.bSucceeded = !result.bCancelled;
    return result;
}

int CSearchIndex::Impl::SearchBest(const std::string& strExpression, int nLimit, std::vector<SearchHit>& hits)
{
    // The best nLimit matches, with equal ranks in row order: a heap whose top is the worst.
    using Ranked = std::pair<double, std::int64_t>;
    std::vector<Ranked> best;
    sqlite3_stmt* p = pRank.get();
    sqlite3_bind_text(p, 1, strExpression.data(), static_cast<int>(strExpression.size()), SQLITE_STATIC);
    int rc = SQLITE_OK;
    while ((rc = sqlite3_step(p)) == SQLITE_ROW) {
        const Ranked ranked { sqlite3_column_double(p, 1), sqlite3_column_int64(p, 0) };
        if (best.size() < static_cast<std::size_t>(nLimit)) {
            best.push_back(ranked);
            std::push_heap(best.begin(), best.end());
        } else if (ranked < best.front()) {
            std::pop_heap(best.begin(), best.end());
            best.back() = ranked;
            std::push_heap(best.begin(), best.end());
        }
    }
    sqlite3_reset(p);
    sqlite3_clear_bindings(p);
    std::sort(best.begin(), best.end());

    if (rc == SQLITE_DONE && !best.empty()) {
        wanted.clear();
        for (const Ranked& ranked : best)
            wanted.push_back(ranked.second);
        std::sort(wanted.begin(), wanted.end());
        std::map<std::int64_t, SearchHit> details;
        p = pDetails.get();
        BindMatch(p, strExpression);
        sqlite3_bind_int64(p, 4, wanted.front());
        sqlite3_bind_int64(p, 5, wanted.back());
        while ((rc = sqlite3_step(p)) == SQLITE_ROW)
            details[sqlite3_column_int64(p, 0)] = ReadHit(p, 1);
        sqlite3_reset(p);
        sqlite3_clear_bindings(p);
        wanted.clear();
        // A row that another process removed in between is left out.
        for (const Ranked& ranked : best) {
            const auto found = details.find(ranked.second);
            if (found == details.end())
                continue;
            hits.push_back(std::move(found->second));
            hits.back().dRank = ranked.first;
        }
    }
    return rc;
}

int CSearchIndex::Impl::SearchSorted(const std::string& strExpression, int nLimit, std::vector<SearchHit>& hits)
{
    sqlite3_stmt* p = pSearch.get();
    BindMatch(p, strExpression);
    sqlite3_bind_int(p, 4, nLimit);
    int rc = SQLITE_OK;
    while ((rc = sqlite3_step(p)) == SQLITE_ROW) {
        hits.push_back(ReadHit(p, 0));
        hits.back().dRank = sqlite3_column_double(p, 4);
    }
    sqlite3_reset(p);
    sqlite3_clear_bindings(p);
    return rc;
}

CSearchIndex::CSearchIndex()
    : m_pImpl(std::make_unique<Impl>())
{
    m_pImpl->pSource = std::make_unique<CChmTopicSource>();
}

CSearchIndex::~CSearchIndex() = default;

void CSearchIndex::SetTopicSource(std::unique_ptr<IHelpTopicSource> pSource)
{
    m_pImpl->pSource = std::move(pSource);
}

bool CSearchIndex::Open(const std::string& strIndexPath, const std::string& strHelpFolder, std::string& strError)
{
    Close();
    Impl& impl = *m_pImpl;
    impl.strIndexPath = strIndexPath;
    impl.strHelpFolder = strHelpFolder;
    const std::size_t slash = strIndexPath.find_last_of('/');
    if (slash != std::string::npos && slash > 0)
        MakeFolders(strIndexPath.substr(0, slash));
    impl.lockFile = platform::OpenFile(strIndexPath + ".lock", platform::OpenMode::ReadWriteOrCreate, false, 0600);

    impl.bChecked = false;

    // Only the process holding the lock may delete a file it cannot open; while another
    // one refreshes, the file is in use.
    const bool bLocked = !impl.lockFile.IsOpen() || platform::TryLockFile(impl.lockFile.Get());
    Impl::OpenOutcome outcome = impl.OpenDatabase(strError);
    if (outcome == Impl::OpenOutcome::Damaged && bLocked)
        outcome = impl.Rebuild(strError) ? Impl::OpenOutcome::Ok : Impl::OpenOutcome::Failed;
    impl.Unlock();
    if (outcome != Impl::OpenOutcome::Ok) {
        Close();
        return false;
    }
    strError.clear();
    return true;
}

void CSearchIndex::Close()
{
    m_pImpl->CloseDatabase();
}

RefreshResult CSearchIndex::Refresh(
    const std::function<void(const RefreshProgress&)>& progress, const std::atomic<bool>* pCancel)
{
    Impl& impl = *m_pImpl;
    RefreshResult result;
    if (!impl.pDb) {
        result.strError = "the index is not open";
        return result;
    }
    if (!impl.Lock(pCancel)) {
        result.bCancelled = true;
        return result;
    }
    bool bDamaged = false;
    if (!impl.bChecked) {
        const Impl::OpenOutcome checked = impl.Check(result.strError);
        if (checked == Impl::OpenOutcome::Failed) {
            impl.Unlock();
            return result;
        }
        impl.bChecked = true;
        bDamaged = checked == Impl::OpenOutcome::Damaged;
    }
    const int nChangesBefore = sqlite3_total_changes(impl.pDb);
    if (!bDamaged)
        result = impl.RefreshLocked(progress, pCancel, bDamaged);
    // A damaged index is thrown away and built from nothing, once.
    if (bDamaged) {
        std::string strError;
        if (impl.Rebuild(strError)) {
            bDamaged = false;
            result = impl.RefreshLocked(progress, pCancel, bDamaged);
        } else {
            result.strError = strError;
        }
    }
    // This connection's changes leave the data version as it was: the lengths go with them
    // (a rebuild's new connection starts without any).
    if (impl.pDb && sqlite3_total_changes(impl.pDb) != nChangesBefore)
        impl.lengths.Clear();
    impl.Unlock();
    return result;
}

bool CSearchIndex::Search(const std::string& strQuery, int nLimit, std::vector<SearchHit>& hits, std::string& strError)
{
    SearchResult result;
    const bool bOk = Search(strQuery, nLimit, result, strError);
    hits = std::move(result.hits);
    return bOk;
}

bool CSearchIndex::Search(const std::string& strQuery, int nLimit, SearchResult& result, std::string& strError,
    const std::atomic<bool>* pCancel)
{
    Impl& impl = *m_pImpl;
    result = {};
    strError.clear();
    if (!impl.pDb || !impl.pSearch || !impl.pRank || !impl.pDetails) {
        strError = "the index is not open";
        return false;
    }
    const std::vector<SearchTerm> terms = ParseSearchQuery(strQuery);
    const std::string strExpression = BuildMatchExpression(terms);
    if (strExpression.empty() || nLimit <= 0)
        return true;
    result.terms = impl.queryTokenizer.Read(terms);
    impl.UpdateLengths();
    const bool bPhrase = std::any_of(terms.begin(), terms.end(), [](const SearchTerm& term) {
        return term.bPhrase && !term.bPrefix && term.strText.find(' ') != std::string::npos;
    });
    // A question already overtaken is not begun; one overtaken on the way stops in SQLite.
    int rc = SQLITE_INTERRUPT;
    if (!pCancel || !pCancel->load()) {
        if (pCancel)
            sqlite3_progress_handler(impl.pDb, 1000, StopWhenCancelled, const_cast<std::atomic<bool>*>(pCancel));
        rc = bPhrase ? impl.SearchSorted(strExpression, nLimit, result.hits)
                     : impl.SearchBest(strExpression, nLimit, result.hits);
        if (pCancel)
            sqlite3_progress_handler(impl.pDb, 0, nullptr, nullptr);
    }
    if (rc == SQLITE_DONE)
        return true;
    result = {};
    if (rc == SQLITE_INTERRUPT) {
        strError = "the search was stopped";
        return false;
    }
    strError = sqlite3_errmsg(impl.pDb);
    // A damaged index is emptied now (when no other process is using it); the next
    // refresh fills it again.
    if (IsDamage(rc) && impl.lockFile.IsOpen() && platform::TryLockFile(impl.lockFile.Get())) {
        std::string strIgnored;
        impl.Rebuild(strIgnored);
        impl.Unlock();
        strError = "the search index was damaged and has been emptied; refresh it";
    }
    return false;
}

std::string DefaultIndexPath(const std::string& strHelpFolder)
{
    std::string strCache;
    if (const char* pXdg = std::getenv("XDG_CACHE_HOME"); pXdg && pXdg[0] == '/') {
        strCache = pXdg;
    } else {
        const char* pHome = std::getenv("HOME");
        if (!pHome || !*pHome) {
            const passwd* pw = ::getpwuid(::getuid());
            pHome = pw ? pw->pw_dir : "/tmp";
        }
        strCache = std::string(pHome) + "/.cache";
    }
    // The same folder reached by another spelling shares the index.
    std::string strFolder = strHelpFolder;
    if (std::string strReal = platform::RealPath(strHelpFolder); !strReal.empty())
        strFolder = std::move(strReal);
    while (strFolder.size() > 1 && strFolder.back() == '/')
        strFolder.pop_back();
    char name[32];
    std::snprintf(name, sizeof name, "search-%016llx.db", static_cast<unsigned long long>(Fnv1a(strFolder)));
    return strCache + "/t7helper/" + name;
}
