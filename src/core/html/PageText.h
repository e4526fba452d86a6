#pragma once

// The text of a help page for the search index, read by the rules of a browser's HTML
// tokenizer: no scripts, styles, comments or template content; references decoded; blocks
// (p, div, br, li, td, h1...) separated by a blank, inline elements not; blanks collapsed;
// no control characters (the index marks its hits with \x02 and \x03). Where each block
// begins is kept, so that text that many pages repeat (a navigation bar, a footer) can be
// told from the page's own.

#include <string>
#include <string_view>
#include <vector>

struct PageText
{
    std::string strTitle; // <title>, blanks collapsed; empty when none
    std::string strText; // the body's visible text, blanks collapsed
    // Where the blocks after the first begin in strText, ascending: a block is the text from
    // its start to the blank before the next one.
    std::vector<std::size_t> blockStarts;
};

// The input is UTF-8 (decode it first).
PageText ExtractPageText(std::string_view utf8Html);
