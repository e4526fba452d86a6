#pragma once

// The length of every topic in tokens (all columns), read from the index in one go and
// kept in memory for the ranking: looking each one up as FTS5 does costs a B-tree search per
// matching topic, most of the time of a query with thousands of matches. The owner clears
// it whenever the index may have changed.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct sqlite3;

class CTopicLengths final
{
public:
    void Clear();
    bool IsLoaded() const { return m_bLoaded; }
    // Reads the lengths of the FTS5 table strTable; false (and empty) on failure.
    bool Load(sqlite3* pDb, const std::string& strTable);
    // False when the topic is not known; the caller asks FTS5 then.
    bool Find(std::int64_t nRowId, int& nLength) const;

private:
    std::vector<std::pair<std::int64_t, int>> m_lengths; // by row id
    bool m_bLoaded = false;
};
