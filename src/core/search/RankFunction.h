#pragma once

// The index's ranking, "t7rank(title weight, body weight)": FTS5's bm25 with the same
// formula and weights, with three changes.
// - A term with word forms is two phrases, the exact one and the one of its forms (which
//   finds the exact words too, except for a term of one word); the ranking counts a place
//   that only a form matched at kFormWeight of an exact one, so that an exact match ranks
//   above a stemmed one.
// - A query of one term skips the count of all topics that match it. That count only
//   scales every score by the same factor, so the order is bm25's; it costs a second full
//   evaluation of the query, which for phrases and prefixes is most of the query's time.
// - Topic lengths come from a CTopicLengths, read in one go once a connection has asked
//   FTS5 for enough of them: a rare word asks for a few, which is cheaper than reading
//   every topic's length.

#include "core/search/CTopicLengths.h"
#include "core/search/SearchQuery.h"

#include <string>
#include <vector>

struct sqlite3;

inline constexpr const char* kRankFunctionName = "t7rank";
inline constexpr double kFormWeight = 0.5;

// What the ranking of one connection knows; the connection's owner sets termForms before
// each query and clears the lengths whenever the index may have changed.
struct RankContext
{
    sqlite3* pDb = nullptr;
    CTopicLengths lengths;
    int nLookups = 0; // lengths asked of FTS5 since the lengths were last cleared
    // Per term of the query, in order: how its forms are looked up (see
    // BuildMatchExpression). When this does not fit the query's phrases, each phrase is a term.
    std::vector<TermForms> termForms;

    void ClearLengths()
    {
        lengths.Clear();
        nLookups = 0;
    }
};

// Registers the function on one connection, with a context that outlives it. False (with
// a message) when the library has no FTS5.
bool RegisterRankFunction(sqlite3* pDb, RankContext* pContext, std::string& strError);
