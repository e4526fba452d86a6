#pragma once

// The index's ranking, "t7rank(title weight, body weight)": FTS5's bm25 with the same
// formula and weights, except that a query of one term (a word, a phrase or a prefix)
// skips the count of all topics that match it. That count only scales every score by the
// same factor, so the order is bm25's; it costs a second full evaluation of the query,
// which for phrases and prefixes is most of the query's time. Topic lengths come from a
// CTopicLengths when it knows the topic.

#include <string>

class CTopicLengths;
struct sqlite3;

inline constexpr const char* kRankFunctionName = "t7rank";

// Registers the function on one connection, with lengths that outlive it (may be null).
// False (with a message) when the library has no FTS5.
bool RegisterRankFunction(sqlite3* pDb, const CTopicLengths* pLengths, std::string& strError);
