#pragma once

// The search that the viewer and the command line ask. The installed folder's help files are
// in that folder's index, as they always were; any other help file (one opened from
// elsewhere) goes to the index of opened help files, under its full path, when it is
// refreshed here. A scope of every help file means the installed ones; help files named in
// a scope are looked for in the index that holds them, and the hits of both come best first.
// Each index is opened when it is first needed, on the thread that uses this object.

#include "core/search/CSearchIndex.h"
#include "core/search/IHelpTopicSource.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

// Whether the help file at strPath is one of those of strInstalledFolder (empty: none is),
// which that folder's index holds, rather than one from elsewhere.
bool IsInstalledHelpFile(const std::string& strPath, const std::string& strInstalledFolder);

class CHelpSearchSource final : public ISearchSource
{
public:
    // strInstalledFolder empty: no suite, every help file is one opened from elsewhere.
    CHelpSearchSource(std::string strInstalledFolder, std::string strInstalledIndex, std::string strOpenedIndex);
    ~CHelpSearchSource() override;
    CHelpSearchSource(const CHelpSearchSource&) = delete;
    CHelpSearchSource& operator=(const CHelpSearchSource&) = delete;

    // Whether the help file at strPath is one of the installed folder's.
    bool IsInstalled(const std::string& strPath) const;

    // Brings these help files (paths on disk) up to date in the indexes that hold them, as
    // CSearchIndex::RefreshFiles does; the rest of each index stays as it is.
    RefreshResult RefreshFiles(const std::vector<std::string>& paths,
        const std::function<void(const RefreshProgress&)>& progress = {}, const std::atomic<bool>* pCancel = nullptr);

    bool Search(const std::string& strQuery, int nLimit, const SearchScope& scope, SearchResult& result,
        std::string& strError, const std::atomic<bool>* pCancel) override;

    // Where the indexes get the topics of a help file; tests give topics of their own.
    using TopicSourceFactory = std::function<std::unique_ptr<IHelpTopicSource>()>;
    void SetTopicSourceFactory(TopicSourceFactory makeSource);

private:
    struct Place
    {
        std::string strIndexPath;
        std::string strFolder;
        std::unique_ptr<CSearchIndex> pIndex;
    };

    // The index of one place, opened; nullptr with the reason when it cannot be.
    CSearchIndex* Open(Place& place, std::string& strError);
    // The paths that each place holds: installed, opened.
    void Split(const std::vector<std::string>& paths, std::vector<std::string>& installed,
        std::vector<std::string>& opened) const;

    Place m_installed;
    Place m_opened;
    TopicSourceFactory m_makeSource;
};
