#pragma once

// The user's search text as an FTS5 expression. The text is never FTS5 syntax: words (all
// must occur), "a phrase" and prefix* are read here, and every term goes to FTS5 as a
// quoted string, so operators, column filters and stray quotes are only words.

#include <string>
#include <string_view>
#include <vector>

struct SearchTerm
{
    std::string strText;
    bool bPhrase = false;
    bool bPrefix = false;

    bool operator==(const SearchTerm&) const = default;
};

std::vector<SearchTerm> ParseSearchQuery(std::string_view query);

// How a term is looked up: as written alone, or also in its word forms, by a second phrase
// after its exact one. A term of one word has its forms alone in that phrase (the exact
// phrase finds the word); a term of several words has each word or its forms.
enum class TermForms { None, WithWords, FormsOnly };

// Empty when the query has no term: no hits. With the index's languages (two letters each,
// see IndexTokenizer), each term that is no prefix and holds a letter or digit outside
// Chinese, Japanese and Korean also finds its word forms: ("valves" OR "<mark>valves").
// oneWord tells (per term, when given) which terms the index reads as one word; forms (when
// given) gets how each term is looked up.
std::string BuildMatchExpression(const std::vector<SearchTerm>& terms, std::string_view languages = {},
    const std::vector<bool>& oneWord = {}, std::vector<TermForms>* pForms = nullptr);
