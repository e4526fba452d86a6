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

// Empty when the query has no term: no hits.
std::string BuildMatchExpression(const std::vector<SearchTerm>& terms);
