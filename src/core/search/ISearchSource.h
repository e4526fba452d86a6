#pragma once

// Where a search is answered: the index (CSearchIndex), or in tests a source of their own.
// One source is used by one thread at a time.

#include "core/search/SearchResult.h"

#include <atomic>
#include <string>
#include <utility>
#include <vector>

// Which help files a search looks through: every one the source stands for, or only those
// given by their paths on disk (none given: no hits).
struct SearchScope
{
    bool bEvery = true;
    std::vector<std::string> files;

    static SearchScope Every() { return {}; }
    static SearchScope Files(std::vector<std::string> paths) { return { false, std::move(paths) }; }

    bool operator==(const SearchScope&) const = default;
};

class ISearchSource
{
public:
    virtual ~ISearchSource() = default;

    // Words (all must occur), "a phrase", prefix*, in the help files of scope; best first, at
    // most nLimit hits. An empty or meaningless query gives no hits and no error. pCancel
    // raised: the search may stop early and fail.
    virtual bool Search(const std::string& strQuery, int nLimit, const SearchScope& scope, SearchResult& result,
        std::string& strError, const std::atomic<bool>* pCancel)
        = 0;
};
