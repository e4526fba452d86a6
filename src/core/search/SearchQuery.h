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

// Empty when the query has no term: no hits. With the index's language mark (see
// IndexTokenizer), each term that is no prefix and holds a letter or digit outside Chinese,
// Japanese and Korean also finds its word forms: ("valves" OR "<mark>valves"), the exact
// phrase first; withForms (when given) tells which terms have the second phrase.
std::string BuildMatchExpression(
    const std::vector<SearchTerm>& terms, std::string_view languageMark = {}, std::vector<bool>* pWithForms = nullptr);
