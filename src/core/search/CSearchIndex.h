#pragma once

// One full-text index over every help file of a folder, in SQLite FTS5: page text and titles
// (titles weighted), accents folded in every script, words found in their other forms in the
// language of each help file (exact words rank first), Chinese, Japanese and Korean text found
// by any run of its characters; the text that most pages of a file repeat (RepeatedBlocks) is
// found but ranked low and left out of snippets; each help file's own title is kept for its
// hits. An index without a folder holds single help files from anywhere, named by their full
// paths (the files a user opened). The index is a cache: a file that cannot be opened, is
// damaged or has an older layout is deleted and built again, never trusted, and its names are
// never followed to another file. Refresh indexes a help file again only when its size or
// time changed, and drops files that are gone.

#include "core/search/ISearchSource.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class IHelpTopicSource;

struct RefreshProgress
{
    int nFilesDone = 0;
    int nFilesToIndex = 0; // files that are new or changed in this refresh
    std::string strCurrentFile;
};

struct RefreshResult
{
    bool bSucceeded = false;
    bool bCancelled = false;
    int nFilesIndexed = 0;
    int nFilesRemoved = 0;
    int nFilesSkipped = 0; // damaged or unreadable help files
    std::string strError;
};

class CSearchIndex final : public ISearchSource
{
public:
    CSearchIndex();
    ~CSearchIndex() override;
    CSearchIndex(const CSearchIndex&) = delete;
    CSearchIndex& operator=(const CSearchIndex&) = delete;

    // Opens (or creates) the index file for one folder of help files (strHelpFolder empty: for
    // help files anywhere, each added by RefreshFiles); a file that is not an index of this
    // layout is rebuilt. While another process holds the index (it makes or refreshes it), an
    // index of this layout is used as it is, and anything else waits for that process (at
    // most half a minute). Searching relies on SQLite noticing damage.
    bool Open(const std::string& strIndexPath, const std::string& strHelpFolder, std::string& strError);
    void Close();

    // Where Refresh gets the topics of a help file: by default the help file itself
    // (CChmTopicSource). Tests give topics without making help files.
    void SetTopicSource(std::unique_ptr<IHelpTopicSource> pSource);

    // A refresh checks the whole file first (about half a second for 100 MB of page text),
    // and rebuilds it when damaged, only when a writer did not finish or a search failed:
    // refresh off the user-interface thread all the same.
    // Two processes may refresh the same index: the second waits for the first (or for
    // pCancel) and then finds little left to do. Help files are written a few MB of text at
    // a time, each batch in one transaction, so a crash or Cancel leaves each file either
    // fully old or fully new; a cancel while a file is written leaves its batch to the next.
    // Without a folder, the help files the index holds are looked at.
    RefreshResult Refresh(
        const std::function<void(const RefreshProgress&)>& progress = {}, const std::atomic<bool>* pCancel = nullptr);
    // The same for these help files alone, given by their paths on disk (those that are not
    // the folder's are left out): read when new or changed, dropped when gone; the index's
    // other files stay as they are. nFilesSkipped counts those that cannot be read, whether
    // found so now or before.
    RefreshResult RefreshFiles(const std::vector<std::string>& paths,
        const std::function<void(const RefreshProgress&)>& progress = {}, const std::atomic<bool>* pCancel = nullptr);

    // Words (all must occur), "a phrase", prefix*; best first, with the query's terms as the
    // index read them and the forms of their words that the index holds. An empty or
    // meaningless query gives no hits and no error; a raised pCancel stops the search within
    // a few thousand steps of SQLite, as a failure. A failure other than that has the next
    // refresh check the file. Hits name their help file as the index does (IndexedName), with
    // its own title.
    bool Search(const std::string& strQuery, int nLimit, const SearchScope& scope, SearchResult& result,
        std::string& strError, const std::atomic<bool>* pCancel) override;
    // Every help file of the index.
    bool Search(const std::string& strQuery, int nLimit, SearchResult& result, std::string& strError,
        const std::atomic<bool>* pCancel = nullptr);
    // The hits alone.
    bool Search(const std::string& strQuery, int nLimit, std::vector<SearchHit>& hits, std::string& strError);

private:
    RefreshResult Refresh(const std::function<void(const RefreshProgress&)>& progress, const std::atomic<bool>* pCancel,
        const std::vector<std::string>* pOnly);

    struct Impl;
    std::unique_ptr<Impl> m_pImpl;
};

// $XDG_CACHE_HOME/t7helper (else ~/.cache/t7helper) /search-<hash of the folder>.db.
std::string DefaultIndexPath(const std::string& strHelpFolder);
// The index of help files opened from anywhere: $XDG_CACHE_HOME/t7helper/search-opened.db.
std::string DefaultOpenedIndexPath();
// The name that the index of strHelpFolder gives the help file at strPath: its file name,
// when it is one of the folder's help files (a *.chm right in it, however the folder is
// spelt); for an index without a folder its full path, the links of its folder resolved.
// Empty when the file is none of the index's.
std::string IndexedName(const std::string& strPath, const std::string& strHelpFolder);
