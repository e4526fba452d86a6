#include "core/search/CSearchIndex.h"

#include "core/search/CChmTopicSource.h"
#include "core/search/CQueryTokenizer.h"
#include "core/search/CTopicLengths.h"
#include "core/search/IndexTokenizer.h"
#include "core/search/RankFunction.h"
#include "core/search/RepeatedBlocks.h"
#include "core/search/SearchQuery.h"
#include "core/search/SnippetMarks.h"
#include "core/search/WordStemmer.h"
#include "core/text/Ascii.h"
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
#include <unordered_set>
#include <utility>

#include <pwd.h>
#include <unistd.h>

namespace {

// Raised whenever the tables or the tokenizer change: an index of another layout is rebuilt.
constexpr int kLayoutVersion = 3;
// A help file's topics have row ids [id << 24, (id + 1) << 24), so dropping a file is a
// range delete.
constexpr int kRowIdShift = 24;
constexpr std::int64_t kMaxTopicsPerFile = (std::int64_t(1) << kRowIdShift) - 1;
// The FTS5 integrity check reads the whole index; it runs only on small ones.
constexpr std::uint64_t kIntegrityCheckLimit = 16 * 1024 * 1024;
constexpr int kBusyTimeoutMs = 30000;
// How long Open waits for another process that is making the index.
constexpr int kMakeWaitMs = 30000;
// Word forms remembered as stored before the list starts again.
constexpr std::size_t kMaxKnownForms = 1000000;
// Files read ahead of the one being inserted.
constexpr std::size_t kReadAhead = 2;
// Page text written in one transaction. Each commit makes FTS5 write its pending terms as
// a new segment and merge segments: committing every few MB instead of every file halves
// the work of a build, and a cancel throws away no more than this.
constexpr std::size_t kBatchBytes = 8 * 1024 * 1024;
// The weights of the columns title, body and common in the ranking.
constexpr char kRankWeights[] = "10.0, 1.0, 0.1";

// Titles weigh ten times the body. The text that most pages of a file repeat (common, see
// RepeatedBlocks) is found, but weighs a tenth of the body, and snippets are made of the body
// alone. Merges of 8 segments at a time and a 16 MB buffer of pending terms make building
// cheaper than FTS5's defaults, with queries as fast. Each topic's title, body and common
// text begin with the language mark of its help file's language (see IndexTokenizer), so
// that FTS5 stems a topic alike whenever it reads it again (to delete it, to check it).
// wordform keeps the words of each stem for the highlighter, and state tells whether the
// file must be checked before it is trusted ("unchecked": a writer did not finish, or an
// answer failed).
std::string Schema()
{
    std::string strTokenize = kIndexTokenizerName;
    for (const char* pszArg : kIndexTokenizerArgs)
        strTokenize += std::string(" ") + pszArg;
    return R"(
CREATE TABLE helpfile(
    id INTEGER PRIMARY KEY,
    name TEXT NOT NULL UNIQUE,
    size INTEGER NOT NULL,
    mtime INTEGER NOT NULL,
    skipped INTEGER NOT NULL,
    lang TEXT NOT NULL,
    title TEXT NOT NULL DEFAULT '');
CREATE TABLE wordform(
    lang TEXT NOT NULL,
    stem TEXT NOT NULL,
    form TEXT NOT NULL,
    PRIMARY KEY(lang, stem, form)) WITHOUT ROWID;
CREATE TABLE state(name TEXT PRIMARY KEY, value INTEGER NOT NULL) WITHOUT ROWID;
INSERT INTO state VALUES('unchecked', 0);
CREATE VIRTUAL TABLE topic USING fts5(
    title, body, common, file UNINDEXED, path UNINDEXED,
    tokenize = ')"
        + strTokenize + R"(');
INSERT INTO topic(topic, rank) VALUES('rank', 'bm25()"
        + kRankWeights + R"()');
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
    bool bSkipped = false;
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
    std::vector<std::string> common; // per topic: the text most pages of the file repeat
    std::string strFileTitle;
    std::string strError;
};

// A help file's row ids.
struct RowRange
{
    std::int64_t nFirst = 0;
    std::int64_t nLast = 0;
};

RowRange RowsOfFile(std::int64_t nFileId)
{
    return { nFileId << kRowIdShift, ((nFileId + 1) << kRowIdShift) - 1 };
}

// The folder part of a path, without the slash ("/" for a file in the root).
std::string FolderOf(const std::string& strPath)
{
    const std::size_t slash = strPath.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? std::string("/") : strPath.substr(0, slash);
}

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

constexpr const char* kIndexSuffixes[] = { "", "-wal", "-shm", "-journal" };

void DeleteIndexFiles(const std::string& strPath)
{
    for (const char* suffix : kIndexSuffixes)
        platform::RemoveFile(strPath + suffix);
}

// The index's files are only ever plain files of ours: a link (to another program's
// database, to a device) or a pipe at one of their names goes, and is never written
// through. False when a name cannot be cleared (a folder).
bool ClearForeignNames(const std::string& strPath, std::string& strError)
{
    for (const char* suffix : kIndexSuffixes) {
        const std::string strName = strPath + suffix;
        const auto status = platform::LinkStatusOf(strName);
        if (!status || status->kind == platform::FileStatus::Kind::Regular)
            continue;
        if (status->kind == platform::FileStatus::Kind::Folder || !platform::RemoveFile(strName)) {
            strError = strName + " is not a file of the search index and cannot be replaced";
            return false;
        }
    }
    return true;
}

// SQLite's words, with ours around them.
std::string IndexError(const std::string& strWhat, bool bWriting)
{
    return std::string(bWriting ? "the search index could not be written: " : "the search index could not be read: ")
        + strWhat;
}

// The languages of a help file's topics, two letters each, each once.
std::string TopicLanguages(const std::vector<HelpTopic>& topics)
{
    std::string languages;
    for (const HelpTopic& topic : topics) {
        const std::string_view code = StemLanguageForLcid(topic.dwLcid);
        bool bKnown = code.empty();
        for (std::size_t at = 0; !bKnown && at + 2 <= languages.size(); at += 2)
            bKnown = std::string_view(languages).substr(at, 2) == code;
        if (!bKnown)
            languages += code;
    }
    return languages;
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

// A hit from the columns file, path, title and snippet, from nFirst on; the language
// marks stay inside the index.
SearchHit ReadHit(sqlite3_stmt* p, int nFirst)
{
    SearchHit hit;
    hit.strFile = ColumnText(p, nFirst);
    hit.strPath = ColumnText(p, nFirst + 1);
    hit.strTitle = std::string(SkipLanguageMark(ColumnView(p, nFirst + 2)));
    hit.snippet = SplitMarkedSnippet(SkipLanguageMark(ColumnView(p, nFirst + 3)));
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

struct CSearchIndex::Impl final : IWordFormSink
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
    // For the ranking; its lengths and the languages are valid while the data version is
    // the one read with them.
    RankContext rank;
    std::string strLanguages; // of the index's help files, two letters each
    std::int64_t nDataVersion = -1;
    // Whether the next refresh checks the file whatever its state says (an answer failed).
    bool bCheckNext = false;
    // Word forms that the tokenizer told of: those stored (or about to be, in the open
    // batch), and those of the open batch, written when it is committed.
    std::unordered_set<std::string> knownForms;
    std::vector<std::string> pendingForms;

    ~Impl() override { CloseDatabase(); }

    void AddWordForm(std::string_view language, std::string_view stem, std::string_view word) override
    {
        std::string key;
        key.reserve(language.size() + stem.size() + word.size() + 2);
        key.append(language).append(1, '\0').append(stem).append(1, '\0').append(word);
        if (knownForms.size() >= kMaxKnownForms && pendingForms.empty())
            knownForms.clear();
        if (knownForms.insert(key).second)
            pendingForms.push_back(std::move(key));
    }
    bool StoreForms(DbError& error);
    void ForgetPendingForms()
    {
        for (const std::string& key : pendingForms)
            knownForms.erase(key);
        pendingForms.clear();
    }

    // Where a help file of the index is on disk.
    std::string PathOf(const std::string& strName) const
    {
        return strHelpFolder.empty() ? strName : strHelpFolder + "/" + strName;
    }

    void CloseConnection()
    {
        pSearch.reset();
        pRank.reset();
        pDetails.reset();
        pDataVersion.reset();
        queryTokenizer.Close();
        rank.ClearLengths();
        rank.pDb = nullptr;
        nDataVersion = -1;
        // What was stored belongs to this file, which a rebuild replaces.
        knownForms.clear();
        pendingForms.clear();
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

    // What a search keeps between searches, dropped when another connection changed the
    // file since (this one's changes drop it too): the topics' lengths, which the ranking
    // reads again when it needs them, and the languages of the help files.
    void UpdateCached()
    {
        std::int64_t nVersion = -1;
        if (sqlite3_step(pDataVersion.get()) == SQLITE_ROW)
            nVersion = sqlite3_column_int64(pDataVersion.get(), 0);
        sqlite3_reset(pDataVersion.get());
        if (nVersion == nDataVersion)
            return;
        rank.ClearLengths();
        strLanguages.clear();
        Statement statement;
        DbError ignored;
        if (Prepare("SELECT DISTINCT lang FROM helpfile", statement, ignored)) {
            std::vector<std::string> codes;
            while (sqlite3_step(statement.get()) == SQLITE_ROW) {
                const std::string_view languages = ColumnView(statement.get(), 0);
                for (std::size_t at = 0; at + 2 <= languages.size(); at += 2)
                    codes.emplace_back(languages.substr(at, 2));
            }
            std::sort(codes.begin(), codes.end());
            codes.erase(std::unique(codes.begin(), codes.end()), codes.end());
            for (const std::string& code : codes)
                strLanguages += code;
        }
        nDataVersion = nVersion;
    }
    // This connection changed the file: what was read of it before is stale.
    void ForgetCached()
    {
        rank.ClearLengths();
        nDataVersion = -1;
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

    // NotReady: without bMayMake, the file is not (yet) an index of this layout.
    enum class OpenOutcome { Ok, Damaged, Failed, NotReady };
    // bMayMake (with the lock held): a new file is made an index, its journal switched to
    // WAL; without, the file must be one already.
    OpenOutcome OpenDatabase(bool bMayMake, std::string& strError);
    // quick_check, and on small indexes FTS5's integrity check: both read the whole file.
    OpenOutcome Check(std::string& strError);
    // Whether the file must be checked before it is trusted; sets it so. Needs the lock.
    bool IsUnchecked();
    bool SetUnchecked(bool bUnchecked, DbError& error) const;
    bool CreateSchema(DbError& error);
    bool Rebuild(std::string& strError);

    // With pOnly, those help files alone (by their names in the index), else every one.
    RefreshResult RefreshLocked(const std::function<void(const RefreshProgress&)>& progress,
        const std::atomic<bool>* pCancel, bool& bDamaged, const std::vector<std::string>* pOnly);
    // The help files on disk that a refresh looks at: pOnly, else those of the folder, else
    // (an index of help files anywhere) those the index holds.
    bool ListFiles(const std::vector<std::string>* pOnly, const std::map<std::string, FileState>& known,
        std::vector<ListedFile>& listed, std::string& strError) const;
    bool LoadFiles(std::map<std::string, FileState>& files, DbError& error) const;
    bool DeleteTopics(std::int64_t nFileId, DbError& error) const;
    bool StoreFile(const ListedFile& file, std::int64_t& nFileId, bool bSkipped, const std::string& strLanguages,
        const std::string& strTitle, DbError& error) const;
    bool IndexFile(const ListedFile& file, std::int64_t nFileId, ReadFile& item, bool bSkipped,
        const std::atomic<bool>* pCancel, bool& bCancelled, DbError& error);
    // Ends the open batch of files, if any: its files are all kept or all dropped.
    bool CommitBatch(DbError& error);
    void RollbackBatch();
    bool RemoveFile(std::int64_t nFileId, DbError& error) const;
    // The row ids of the help files a search looks through; false on a failure of SQLite.
    bool RowRanges(const SearchScope& scope, std::vector<RowRange>& ranges, DbError& error) const;
    // The two ways of searching, in the rows of ranges; both return the last step's SQLite
    // code (SQLITE_DONE).
    int SearchBest(const std::string& strExpression, int nLimit, const std::vector<RowRange>& ranges,
        std::vector<SearchHit>& hits);
    int SearchSorted(const std::string& strExpression, int nLimit, const std::vector<RowRange>& ranges,
        std::vector<SearchHit>& hits);
    // The hits' help files' own titles.
    void AddFileTitles(std::vector<SearchHit>& hits) const;
};

CSearchIndex::Impl::OpenOutcome CSearchIndex::Impl::OpenDatabase(bool bMayMake, std::string& strError)
{
    CloseConnection();
    // The index's own name is never followed to another file (ClearForeignNames took care
    // of its journals).
    int rc = sqlite3_open_v2(strIndexPath.c_str(), &pDb,
        SQLITE_OPEN_READWRITE | (bMayMake ? SQLITE_OPEN_CREATE : 0) | SQLITE_OPEN_NOFOLLOW, nullptr);
    if (rc != SQLITE_OK) {
        strError = IndexError(Error(rc).strMessage, false);
        if (!bMayMake && (rc & 0xFF) == SQLITE_CANTOPEN)
            return OpenOutcome::NotReady;
        return IsDamage(rc) ? OpenOutcome::Damaged : OpenOutcome::Failed;
    }
    sqlite3_extended_result_codes(pDb, 1);
    sqlite3_busy_timeout(pDb, kBusyTimeoutMs);
    rank.pDb = pDb;
    if (!RegisterIndexTokenizer(pDb, strError, this) || !RegisterRankFunction(pDb, &rank, strError)
        || !queryTokenizer.Open(pDb, strError))
        return OpenOutcome::Failed;

    DbError error;
    std::string strValue;
    const auto failed = [&] {
        strError = IndexError(error.strMessage, false);
        return IsDamage(error.rc) ? OpenOutcome::Damaged : OpenOutcome::Failed;
    };
    if (!bMayMake) {
        // Another process holds the lock: the file is used as it is, if it is ready.
        std::string strJournal;
        if (!QueryText("PRAGMA user_version", strValue, error) || !QueryText("PRAGMA journal_mode", strJournal, error))
            return failed();
        if (std::atoi(strValue.c_str()) != kLayoutVersion || strJournal != "wal")
            return OpenOutcome::NotReady;
        if (!Exec("PRAGMA synchronous = NORMAL; PRAGMA cache_size = -65536; PRAGMA temp_store = MEMORY", error))
            return failed();
    } else {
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
            strError = "the search index has another layout";
            return OpenOutcome::Damaged;
        }
    }
    // Words and prefixes: a search ranks every match without FTS5's sorter (which copies
    // each match's positions to sort them all), keeps the best, and then reads titles and
    // snippets of those alone. A phrase costs more to find a second time than the sorter
    // costs: FTS5 sorts those. The table's own rank stays bm25, for anyone reading the file
    // without this program's ranking; t7rank orders as it does.
    if (sqlite3_create_function_v2(
            pDb, "t7wanted", 1, SQLITE_UTF8 | SQLITE_DIRECTONLY, &wanted, IsWanted, nullptr, nullptr, nullptr)
        != SQLITE_OK) {
        strError = IndexError(Error(sqlite3_errcode(pDb)).strMessage, false);
        return OpenOutcome::Failed;
    }
    // Each runs on one range of row ids: a help file's, or all of them.
    const std::string strRank = std::string("rank MATCH 't7rank(") + kRankWeights + ")'";
    if (!Prepare(("SELECT file, path, title, snippet(topic, 1, ?2, ?3, '\u2026', 24), rank FROM topic "
                  "WHERE topic MATCH ?1 AND "
                     + strRank + " AND rowid BETWEEN ?5 AND ?6 ORDER BY rank LIMIT ?4")
                     .c_str(),
            pSearch, error)
        || !Prepare(
            ("SELECT rowid, rank FROM topic WHERE topic MATCH ?1 AND " + strRank + " AND rowid BETWEEN ?2 AND ?3")
                .c_str(),
            pRank, error)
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
        strError = IndexError(error.strMessage, false);
        return IsDamage(error.rc) ? OpenOutcome::Damaged : OpenOutcome::Failed;
    }
    if (strValue != "ok") {
        strError = "the search index is damaged: " + strValue;
        return OpenOutcome::Damaged;
    }
    const auto status = platform::StatusOf(strIndexPath);
    if (status && status->size < kIntegrityCheckLimit
        && !Exec("INSERT INTO topic(topic) VALUES('integrity-check')", error)) {
        strError = IndexError(error.strMessage, false);
        // The check names damage as SQLITE_CORRUPT_VTAB; a missing table is damage too.
        return error.rc == SQLITE_BUSY ? OpenOutcome::Failed : OpenOutcome::Damaged;
    }
    return OpenOutcome::Ok;
}

bool CSearchIndex::Impl::IsUnchecked()
{
    // No state (a table gone) is a file to check.
    std::string strValue;
    DbError error;
    return bCheckNext || !QueryText("SELECT value FROM state WHERE name = 'unchecked'", strValue, error)
        || strValue != "0";
}

bool CSearchIndex::Impl::SetUnchecked(bool bUnchecked, DbError& error) const
{
    return Exec(bUnchecked ? "UPDATE state SET value = 1 WHERE name = 'unchecked'"
                           : "UPDATE state SET value = 0 WHERE name = 'unchecked'",
        error);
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
    bCheckNext = false; // new and empty
    return OpenDatabase(true, strError) == OpenOutcome::Ok;
}

bool CSearchIndex::Impl::StoreForms(DbError& error)
{
    if (pendingForms.empty())
        return true;
    Statement statement;
    if (!Prepare("INSERT OR IGNORE INTO wordform(lang, stem, form) VALUES(?1, ?2, ?3)", statement, error))
        return false;
    sqlite3_stmt* p = statement.get();
    for (const std::string& key : pendingForms) {
        const std::size_t stemEnd = key.find('\0', 3);
        const std::string_view view(key);
        const std::string_view stem = view.substr(3, stemEnd - 3);
        const std::string_view form = view.substr(stemEnd + 1);
        sqlite3_bind_text(p, 1, key.data(), 2, SQLITE_STATIC);
        sqlite3_bind_text(p, 2, stem.data(), static_cast<int>(stem.size()), SQLITE_STATIC);
        sqlite3_bind_text(p, 3, form.data(), static_cast<int>(form.size()), SQLITE_STATIC);
        const int rc = sqlite3_step(p);
        sqlite3_reset(p);
        if (rc != SQLITE_DONE) {
            error = Error(rc);
            return false;
        }
    }
    pendingForms.clear();
    return true;
}

bool CSearchIndex::Impl::LoadFiles(std::map<std::string, FileState>& files, DbError& error) const
{
    Statement statement;
    if (!Prepare("SELECT id, name, size, mtime, skipped FROM helpfile", statement, error))
        return false;
    int rc = SQLITE_OK;
    while ((rc = sqlite3_step(statement.get())) == SQLITE_ROW) {
        const auto* pName = reinterpret_cast<const char*>(sqlite3_column_text(statement.get(), 1));
        files[pName ? pName : ""]
            = { sqlite3_column_int64(statement.get(), 0), sqlite3_column_int64(statement.get(), 2),
                  sqlite3_column_int64(statement.get(), 3), sqlite3_column_int(statement.get(), 4) != 0 };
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

bool CSearchIndex::Impl::StoreFile(const ListedFile& file, std::int64_t& nFileId, bool bSkipped,
    const std::string& strLanguages, const std::string& strTitle, DbError& error) const
{
    Statement statement;
    if (!Prepare("INSERT INTO helpfile(id, name, size, mtime, skipped, lang, title) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7) "
                 "ON CONFLICT(name) DO UPDATE SET size = ?3, mtime = ?4, skipped = ?5, lang = ?6, title = ?7",
            statement, error))
        return false;
    sqlite3_bind_text(statement.get(), 6, strLanguages.data(), static_cast<int>(strLanguages.size()), SQLITE_STATIC);
    sqlite3_bind_text(statement.get(), 7, strTitle.data(), static_cast<int>(strTitle.size()), SQLITE_STATIC);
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
bool CSearchIndex::Impl::IndexFile(const ListedFile& file, std::int64_t nFileId, ReadFile& item, bool bSkipped,
    const std::atomic<bool>* pCancel, bool& bCancelled, DbError& error)
{
    if (sqlite3_get_autocommit(pDb) != 0 && !Exec("BEGIN IMMEDIATE", error))
        return false;
    bool bOk = (nFileId == 0 || DeleteTopics(nFileId, error))
        && StoreFile(file, nFileId, bSkipped, TopicLanguages(item.topics), item.strFileTitle, error);
    Statement insert;
    bOk = bOk
        && Prepare(
            "INSERT INTO topic(rowid, title, body, common, file, path) VALUES(?1, ?2, ?3, ?4, ?5, ?6)", insert, error);
    std::int64_t nRow = 0;
    item.common.resize(item.topics.size());
    for (std::size_t nTopic = 0; nTopic < item.topics.size(); ++nTopic) {
        HelpTopic& topic = item.topics[nTopic];
        std::string& common = item.common[nTopic];
        if (!bOk)
            break;
        if (nRow % 64 == 0 && pCancel && pCancel->load()) {
            bCancelled = true;
            bOk = false;
            break;
        }
        if (nRow >= kMaxTopicsPerFile)
            break;
        BlankReservedBytes(topic.strTitle);
        BlankReservedBytes(topic.strText);
        BlankReservedBytes(common);
        if (const std::string strMark = LanguageMark(StemLanguageForLcid(topic.dwLcid)); !strMark.empty()) {
            topic.strTitle.insert(0, strMark);
            topic.strText.insert(0, strMark);
            if (!common.empty())
                common.insert(0, strMark);
        }
        sqlite3_stmt* p = insert.get();
        sqlite3_bind_int64(p, 1, (nFileId << kRowIdShift) + nRow++);
        sqlite3_bind_text(p, 2, topic.strTitle.data(), static_cast<int>(topic.strTitle.size()), SQLITE_STATIC);
        sqlite3_bind_text(p, 3, topic.strText.data(), static_cast<int>(topic.strText.size()), SQLITE_STATIC);
        sqlite3_bind_text(p, 4, common.data(), static_cast<int>(common.size()), SQLITE_STATIC);
        sqlite3_bind_text(p, 5, file.strName.data(), static_cast<int>(file.strName.size()), SQLITE_STATIC);
        sqlite3_bind_text(p, 6, topic.strPath.data(), static_cast<int>(topic.strPath.size()), SQLITE_STATIC);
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

bool CSearchIndex::Impl::CommitBatch(DbError& error)
{
    if (sqlite3_get_autocommit(pDb) != 0)
        return true;
    if (StoreForms(error) && Exec("COMMIT", error))
        return true;
    RollbackBatch();
    return false;
}

void CSearchIndex::Impl::RollbackBatch()
{
    // A failed statement may have ended the transaction already.
    DbError ignored;
    if (sqlite3_get_autocommit(pDb) == 0)
        Exec("ROLLBACK", ignored);
    ForgetPendingForms();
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

bool CSearchIndex::Impl::ListFiles(const std::vector<std::string>* pOnly, const std::map<std::string, FileState>& known,
    std::vector<ListedFile>& listed, std::string& strError) const
{
    std::vector<std::string> names;
    if (pOnly) {
        names = *pOnly;
    } else if (!strHelpFolder.empty()) {
        // A folder that is not there (an unmounted disc) would drop every file: keep the index.
        if (!platform::IsFolder(strHelpFolder)) {
            strError = "the help folder " + strHelpFolder + " is not there";
            return false;
        }
        names = platform::ListMatching(strHelpFolder, "*.chm");
    } else {
        for (const auto& entry : known)
            names.push_back(entry.first);
    }
    for (std::string& strName : names) {
        const auto st = platform::StatusOf(PathOf(strName));
        if (!st || st->kind != platform::FileStatus::Kind::Regular)
            continue;
        const std::int64_t nTime = st->modifiedSeconds * 1000000000 + st->modifiedNanoseconds;
        listed.push_back({ std::move(strName), static_cast<std::int64_t>(st->size), nTime });
    }
    return true;
}

RefreshResult CSearchIndex::Impl::RefreshLocked(const std::function<void(const RefreshProgress&)>& progress,
    const std::atomic<bool>* pCancel, bool& bDamaged, const std::vector<std::string>* pOnly)
{
    RefreshResult result;
    DbError error;
    const auto fail = [&](const DbError& e) {
        result.strError = IndexError(e.strMessage, true);
        bDamaged = IsDamage(e.rc);
        return result;
    };

    std::map<std::string, FileState> known;
    if (!LoadFiles(known, error))
        return fail(error);
    std::vector<ListedFile> listed;
    if (!ListFiles(pOnly, known, listed, result.strError))
        return result;

    std::vector<ListedFile> toIndex;
    for (const ListedFile& file : listed) {
        const auto it = known.find(file.strName);
        if (it == known.end() || it->second.nSize != file.nSize || it->second.nTime != file.nTime)
            toIndex.push_back(file);
        else if (pOnly && it->second.bSkipped)
            ++result.nFilesSkipped; // asked for, and still the file that could not be read
        if (it != known.end())
            it->second.nSize = -1; // still there
    }
    // Files that are gone, in one transaction; with pOnly, only those asked for can be.
    std::vector<std::int64_t> gone;
    for (const auto& [strName, state] : known) {
        if (state.nSize != -1 && (!pOnly || std::find(pOnly->begin(), pOnly->end(), strName) != pOnly->end()))
            gone.push_back(state.nId);
    }
    // Nothing to write: the file is left as it is.
    if (gone.empty() && toIndex.empty()) {
        if (progress)
            progress(RefreshProgress {});
        result.bSucceeded = true;
        return result;
    }
    // A writer that does not get to its end leaves the file to be checked.
    const auto finished = [&] {
        if (!SetUnchecked(false, error))
            return fail(error);
        return result;
    };
    if (!SetUnchecked(true, error))
        return fail(error);
    if (!gone.empty()) {
        if (!Exec("BEGIN IMMEDIATE", error))
            return fail(error);
        for (std::int64_t nId : gone) {
            if (!RemoveFile(nId, error)) {
                RollbackBatch();
                return fail(error);
            }
        }
        if (!CommitBatch(error))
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
            item.status
                = source.ReadTopics(PathOf(file.strName), item.topics, item.strFileTitle, item.strError, &bStop);
            if (item.status == TopicReadStatus::Ok)
                item.common = TakeRepeatedBlocks(item.topics);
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
            return finished();
        }
        if (item.status == TopicReadStatus::Cancelled) {
            result.bCancelled = true;
            break;
        }
        const bool bSkipped = item.status == TopicReadStatus::Skip;
        const auto it = known.find(file.strName);
        bool bCancelled = false;
        if (!IndexFile(file, it == known.end() ? 0 : it->second.nId, item, bSkipped, pCancel, bCancelled, error)) {
            stopReader();
            if (bCancelled) {
                result.bCancelled = true;
                return finished();
            }
            return fail(error);
        }
        ++(bSkipped ? nBatchSkipped : nBatchIndexed);
        ++state.nFilesDone;
        for (const HelpTopic& topic : item.topics)
            nBatchBytes += topic.strTitle.size() + topic.strText.size();
        for (const std::string& common : item.common)
            nBatchBytes += common.size();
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
    return finished();
}

bool CSearchIndex::Impl::RowRanges(const SearchScope& scope, std::vector<RowRange>& ranges, DbError& error) const
{
    if (scope.bEvery) {
        ranges.push_back({ 0, INT64_MAX });
        return true;
    }
    Statement statement;
    if (!Prepare("SELECT id FROM helpfile WHERE name = ?1", statement, error))
        return false;
    for (const std::string& strPath : scope.files) {
        const std::string strName = IndexedName(strPath, strHelpFolder);
        if (strName.empty())
            continue;
        sqlite3_stmt* p = statement.get();
        sqlite3_bind_text(p, 1, strName.data(), static_cast<int>(strName.size()), SQLITE_STATIC);
        const int rc = sqlite3_step(p);
        if (rc == SQLITE_ROW)
            ranges.push_back(RowsOfFile(sqlite3_column_int64(p, 0)));
        sqlite3_reset(p);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
            error = Error(rc);
            return false;
        }
    }
    std::sort(ranges.begin(), ranges.end(), [](const RowRange& a, const RowRange& b) { return a.nFirst < b.nFirst; });
    ranges.erase(std::unique(ranges.begin(), ranges.end(),
                     [](const RowRange& a, const RowRange& b) { return a.nFirst == b.nFirst; }),
        ranges.end());
    return true;
}

void CSearchIndex::Impl::AddFileTitles(std::vector<SearchHit>& hits) const
{
    Statement statement;
    DbError ignored;
    if (hits.empty() || !Prepare("SELECT title FROM helpfile WHERE name = ?1", statement, ignored))
        return;
    std::map<std::string, std::string> titles;
    for (SearchHit& hit : hits) {
        auto found = titles.find(hit.strFile);
        if (found == titles.end()) {
            sqlite3_stmt* p = statement.get();
            sqlite3_bind_text(p, 1, hit.strFile.data(), static_cast<int>(hit.strFile.size()), SQLITE_STATIC);
            found = titles.emplace(hit.strFile, sqlite3_step(p) == SQLITE_ROW ? ColumnText(p, 0) : std::string()).first;
            sqlite3_reset(p);
        }
        hit.strFileTitle = found->second;
    }
}

int CSearchIndex::Impl::SearchBest(
    const std::string& strExpression, int nLimit, const std::vector<RowRange>& ranges, std::vector<SearchHit>& hits)
{
    // The best nLimit matches, with equal ranks in row order: a heap whose top is the worst.
    using Ranked = std::pair<double, std::int64_t>;
    std::vector<Ranked> best;
    sqlite3_stmt* p = pRank.get();
    int rc = SQLITE_DONE;
    for (const RowRange& range : ranges) {
        sqlite3_bind_text(p, 1, strExpression.data(), static_cast<int>(strExpression.size()), SQLITE_STATIC);
        sqlite3_bind_int64(p, 2, range.nFirst);
        sqlite3_bind_int64(p, 3, range.nLast);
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
        if (rc != SQLITE_DONE)
            break;
    }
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

int CSearchIndex::Impl::SearchSorted(
    const std::string& strExpression, int nLimit, const std::vector<RowRange>& ranges, std::vector<SearchHit>& hits)
{
    sqlite3_stmt* p = pSearch.get();
    int rc = SQLITE_DONE;
    for (const RowRange& range : ranges) {
        BindMatch(p, strExpression);
        sqlite3_bind_int(p, 4, nLimit);
        sqlite3_bind_int64(p, 5, range.nFirst);
        sqlite3_bind_int64(p, 6, range.nLast);
        while ((rc = sqlite3_step(p)) == SQLITE_ROW) {
            hits.push_back(ReadHit(p, 0));
            hits.back().dRank = sqlite3_column_double(p, 4);
        }
        sqlite3_reset(p);
        sqlite3_clear_bindings(p);
        if (rc != SQLITE_DONE)
            break;
    }
    // The best of every range; each came sorted, and hits of one rank keep their order.
    if (ranges.size() > 1)
        KeepBestHits(hits, nLimit);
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
    const std::string strLockPath = strIndexPath + ".lock";
    impl.lockFile = platform::OpenFile(strLockPath, platform::OpenMode::ReadWriteOrCreate, true, 0600);
    if (!impl.lockFile.IsOpen()) {
        const auto lock = platform::LinkStatusOf(strLockPath);
        if (lock && lock->kind == platform::FileStatus::Kind::Link && platform::RemoveFile(strLockPath))
            impl.lockFile = platform::OpenFile(strLockPath, platform::OpenMode::ReadWriteOrCreate, true, 0600);
    }
    impl.bCheckNext = false;

    // The process holding the lock makes the file an index, and may delete one it cannot
    // open. Meanwhile the others use the file as it is once it is an index, else wait for
    // the lock: five first searches at once make it once.
    Impl::OpenOutcome outcome = Impl::OpenOutcome::NotReady;
    bool bLocked = !impl.lockFile.IsOpen();
    for (int nWaited = 0; !bLocked;) {
        bLocked = platform::TryLockFile(impl.lockFile.Get());
        if (bLocked)
            break;
        // The file may be deleted and made again under this process's feet meanwhile:
        // whatever fails is tried again.
        outcome = impl.OpenDatabase(false, strError);
        if (outcome == Impl::OpenOutcome::Ok)
            break;
        impl.CloseConnection();
        if (nWaited >= kMakeWaitMs) {
            if (outcome == Impl::OpenOutcome::NotReady)
                strError = "another program is making the search index and has not finished";
            outcome = Impl::OpenOutcome::Failed;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        nWaited += 50;
    }
    if (bLocked) {
        outcome
            = ClearForeignNames(strIndexPath, strError) ? impl.OpenDatabase(true, strError) : Impl::OpenOutcome::Failed;
        if (outcome == Impl::OpenOutcome::Damaged)
            outcome = impl.Rebuild(strError) ? Impl::OpenOutcome::Ok : Impl::OpenOutcome::Failed;
        impl.Unlock();
    }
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
    return Refresh(progress, pCancel, nullptr);
}

RefreshResult CSearchIndex::RefreshFiles(const std::vector<std::string>& paths,
    const std::function<void(const RefreshProgress&)>& progress, const std::atomic<bool>* pCancel)
{
    std::vector<std::string> names;
    for (const std::string& strPath : paths) {
        if (std::string strName = IndexedName(strPath, m_pImpl->strHelpFolder); !strName.empty())
            names.push_back(std::move(strName));
    }
    return Refresh(progress, pCancel, &names);
}

RefreshResult CSearchIndex::Refresh(const std::function<void(const RefreshProgress&)>& progress,
    const std::atomic<bool>* pCancel, const std::vector<std::string>* pOnly)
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
    // The file is checked only when a writer did not finish or an answer failed: a check
    // reads all of it.
    bool bDamaged = false;
    if (impl.IsUnchecked()) {
        const Impl::OpenOutcome checked = impl.Check(result.strError);
        DbError error;
        if (checked == Impl::OpenOutcome::Failed) {
            impl.Unlock();
            return result;
        }
        bDamaged = checked == Impl::OpenOutcome::Damaged || !impl.SetUnchecked(false, error);
        impl.bCheckNext = false;
    }
    const int nChangesBefore = sqlite3_total_changes(impl.pDb);
    if (!bDamaged)
        result = impl.RefreshLocked(progress, pCancel, bDamaged, pOnly);
    // A damaged index is thrown away and built from nothing, once.
    if (bDamaged) {
        std::string strError;
        if (impl.Rebuild(strError)) {
            bDamaged = false;
            result = impl.RefreshLocked(progress, pCancel, bDamaged, pOnly);
        } else {
            result.strError = strError;
        }
    }
    // This connection's changes leave the data version as it was: what was read before
    // goes with them (a rebuild's new connection starts without any).
    if (impl.pDb && sqlite3_total_changes(impl.pDb) != nChangesBefore)
        impl.ForgetCached();
    impl.Unlock();
    return result;
}

bool CSearchIndex::Search(const std::string& strQuery, int nLimit, std::vector<SearchHit>& hits, std::string& strError)
{
    SearchResult result;
    const bool bOk = Search(strQuery, nLimit, SearchScope::Every(), result, strError, nullptr);
    hits = std::move(result.hits);
    return bOk;
}

bool CSearchIndex::Search(const std::string& strQuery, int nLimit, SearchResult& result, std::string& strError,
    const std::atomic<bool>* pCancel)
{
    return Search(strQuery, nLimit, SearchScope::Every(), result, strError, pCancel);
}

bool CSearchIndex::Search(const std::string& strQuery, int nLimit, const SearchScope& scope, SearchResult& result,
    std::string& strError, const std::atomic<bool>* pCancel)
{
    Impl& impl = *m_pImpl;
    result = {};
    strError.clear();
    if (!impl.pDb || !impl.pSearch || !impl.pRank || !impl.pDetails) {
        strError = "the index is not open";
        return false;
    }
    const std::vector<SearchTerm> terms = ParseSearchQuery(strQuery);
    if (terms.empty() || nLimit <= 0)
        return true;
    impl.UpdateCached();
    // Word forms in every language of the index: a stem token names its language, so a
    // German stem finds German pages alone.
    const std::string strExpression
        = BuildMatchExpression(terms, impl.strLanguages, impl.queryTokenizer.OneWordTerms(terms), &impl.rank.termForms);
    result.terms = impl.queryTokenizer.Read(terms, impl.strLanguages);
    const bool bPhrase = std::any_of(terms.begin(), terms.end(), [](const SearchTerm& term) {
        return term.bPhrase && !term.bPrefix && term.strText.find(' ') != std::string::npos;
    });
    std::vector<RowRange> ranges;
    DbError rangeError;
    if (!impl.RowRanges(scope, ranges, rangeError)) {
        strError = rangeError.strMessage;
        result = {};
        return false;
    }
    // A question already overtaken is not begun; one overtaken on the way stops in SQLite.
    int rc = SQLITE_INTERRUPT;
    if (!pCancel || !pCancel->load()) {
        if (pCancel)
            sqlite3_progress_handler(impl.pDb, 1000, StopWhenCancelled, const_cast<std::atomic<bool>*>(pCancel));
        rc = bPhrase ? impl.SearchSorted(strExpression, nLimit, ranges, result.hits)
                     : impl.SearchBest(strExpression, nLimit, ranges, result.hits);
        if (pCancel)
            sqlite3_progress_handler(impl.pDb, 0, nullptr, nullptr);
    }
    if (rc == SQLITE_DONE) {
        impl.AddFileTitles(result.hits);
        return true;
    }
    result = {};
    if (rc == SQLITE_INTERRUPT) {
        strError = "the search was stopped";
        return false;
    }
    strError = IndexError(sqlite3_errmsg(impl.pDb), false);
    // A damaged index is emptied now (when no other process is using it); the next
    // refresh fills it again. Any other failure has the file checked by the next refresh.
    const bool bLocked = impl.lockFile.IsOpen() && platform::TryLockFile(impl.lockFile.Get());
    if (IsDamage(rc) && bLocked) {
        std::string strIgnored;
        impl.Rebuild(strIgnored);
        strError = "the search index was damaged and has been emptied; refresh it";
    } else {
        impl.bCheckNext = true;
        DbError ignored;
        if (bLocked)
            impl.SetUnchecked(true, ignored);
    }
    if (bLocked)
        impl.Unlock();
    return false;
}

namespace {

// $XDG_CACHE_HOME/t7helper, else ~/.cache/t7helper.
std::string CacheFolder()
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
    return strCache + "/t7helper";
}

} // namespace

std::string IndexedName(const std::string& strPath, const std::string& strHelpFolder)
{
    if (strPath.empty())
        return {};
    std::string strAbsolute = platform::AbsolutePath(strPath);
    std::string strName = strAbsolute.substr(strAbsolute.find_last_of('/') + 1);
    // The folder's links resolved, not the file's: a file that is gone keeps its name.
    const std::string strFolder = platform::RealPath(FolderOf(strAbsolute));
    if (strHelpFolder.empty()) {
        if (strFolder.empty())
            return strAbsolute;
        return strFolder == "/" ? "/" + strName : strFolder + "/" + strName;
    }
    // As Refresh lists the folder: its help files, by their names.
    if (!ascii::EndsWithNoCase(strName, ".chm") || strFolder.empty() || strFolder != platform::RealPath(strHelpFolder))
        return {};
    return strName;
}

std::string DefaultOpenedIndexPath()
{
    return CacheFolder() + "/search-opened.db";
}

std::string DefaultIndexPath(const std::string& strHelpFolder)
{
    const std::string strCache = CacheFolder();
    // The same folder reached by another spelling shares the index.
    std::string strFolder = strHelpFolder;
    if (std::string strReal = platform::RealPath(strHelpFolder); !strReal.empty())
        strFolder = std::move(strReal);
    while (strFolder.size() > 1 && strFolder.back() == '/')
        strFolder.pop_back();
    char name[32];
    std::snprintf(name, sizeof name, "search-%016llx.db", static_cast<unsigned long long>(Fnv1a(strFolder)));
    return strCache + "/" + name;
}
