#pragma once

// The script that highlights a search's terms in the page shown: it cuts the page's text
// into words as the index does (Chinese, Japanese and Korean one character a word), folds
// them by the index's rules (case, accents in every script) and marks each place where a
// term's words, or their forms that the index found (the page cannot stem), follow each
// other, the last one only beginning so for a prefix. It runs in a world of its own, so that the page's
// scripts neither see nor change it, and answers the count of marks.

#include "core/search/SearchResult.h"

#include <QString>

#include <vector>

QString HighlightScript(const std::vector<MatchedTerm>& terms);
