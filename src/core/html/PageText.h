#pragma once

// The text of a help page for the search index, from a real HTML parser: no scripts,
// styles or comments; entities decoded; blocks separated by blanks or line ends.

#include <string>
#include <string_view>

struct PageText
{
    std::string strTitle; // <title>, blanks collapsed; empty when none
    std::string strText; // the body's visible text, blanks collapsed
};

// The input is UTF-8 (decode it first).
PageText ExtractPageText(std::string_view utf8Html);
