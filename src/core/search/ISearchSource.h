#pragma once

// Where a search is answered: the index (CSearchIndex), or in tests a source of their own.
// One source is used by one thread at a time.

#include "core/search/SearchResult.h"

#include <atomic>
#include <string>

class ISearchSource
{
public:
    virtual ~ISearchSource() = default;

    // Words (all must occur), "a phrase", prefix*; best first, at most nLimit hits. An empty
    // or meaningless query gives no hits and no error. pCancel raised: the search may stop
    // early and fail.
    virtual bool Search(const std::string& strQuery, int nLimit, SearchResult& result, std::string& strError,
        const std::atomic<bool>* pCancel)
        = 0;
};
