#pragma once

// What a search answers: the topics found, each with its snippet cut into context and hits,
// and the terms of the query as the index read them, so that a front end renders hits and
// highlights pages without reading the query or the snippet's text again.

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

struct SnippetPart
{
    std::string strText; // UTF-8 as the page has it, never empty
    bool bHit = false;

    bool operator==(const SnippetPart&) const = default;
};

struct SearchHit
{
    std::string strFile; // "T7I10T12_eng.chm"
    std::string strFileTitle; // the help file's own title; empty when the index does not know it
    std::string strPath; // "/topic.htm" inside it
    std::string strTitle;
    // In order; two hits may follow each other without context between them.
    std::vector<SnippetPart> snippet;
    double dRank = 0; // the index's score: smaller is better
};

// One term of the query: its words as the index folds them (lower case, accents dropped,
// Chinese, Japanese and Korean text one character a word), in order. A page holds the term
// where these words follow each other, each word as itself or as one of its forms; with
// bPrefix the last one may go on ("flo" for "flo*" finds "flow").
struct MatchedTerm
{
    std::string strText; // as the query gave it: "check valve"
    std::vector<std::string> words; // never empty
    bool bPhrase = false; // written in quotes
    bool bPrefix = false;
    // Per word (empty, or as many as words): the other words the index finds for it,
    // folded: its stems and every indexed word of the same stem ("valve" for "valves").
    std::vector<std::vector<std::string>> forms {};

    bool operator==(const MatchedTerm&) const = default;
};

struct SearchResult
{
    std::vector<SearchHit> hits; // best first
    std::vector<MatchedTerm> terms; // what every hit holds
};

// Hits gathered from several sources, each best first, cut to the nLimit best of them all;
// hits of one rank keep their order.
inline void KeepBestHits(std::vector<SearchHit>& hits, int nLimit)
{
    std::stable_sort(
        hits.begin(), hits.end(), [](const SearchHit& a, const SearchHit& b) { return a.dRank < b.dRank; });
    if (hits.size() > static_cast<std::size_t>(std::max(nLimit, 0)))
        hits.resize(static_cast<std::size_t>(std::max(nLimit, 0)));
}
