#pragma once

// The text of a help page for the search index, read by the rules of a browser's HTML
// tokenizer: no scripts, styles, comments or template content; references decoded; blocks
// (p, div, br, li, td, h1...) separated by a blank, inline elements not; blanks collapsed;
// no control characters (the index marks its hits with \x02 and \x03).

#include <string>
#include <string_view>

struct PageText
{
    std::string strTitle; // <title>, blanks collapsed; empty when none
    std::string strText; // the body's visible text, blanks collapsed
};

// The input is UTF-8 (decode it first).
PageText ExtractPageText(std::string_view utf8Html);
