/*
 * Walks a snippet's bytes once, turning paired marks into parts, and blanks reserved bytes in text
 * so that none of them can later pass for a mark.
 */
#include "core/search/SnippetMarks.h"

#include "core/search/IndexTokenizer.h"

#include <algorithm>
#include <iterator>

std::vector<SnippetPart> SplitMarkedSnippet(std::string_view snippet)
{
    std::vector<SnippetPart> parts;
    bool bInHit = false;
    std::string run;
    const auto flush = [&] {
        if (!run.empty())
            parts.push_back({ std::move(run), bInHit });
        // A moved-from string has unspecified content; clearing it makes it fit for the next run.
        run.clear();
    };
    for (const char c : snippet) {
        if (c != kHitOpen && c != kHitClose) {
            run += c;
            continue;
        }
        // A mark asking for the state already held is skipped and the run goes on: open, "b",
        // open, "c", close gives one hit "bc".
        if ((c == kHitOpen) == bInHit)
            continue;
        flush();
        bInHit = !bInHit;
    }
    flush();
    return parts;
}

void BlankReservedBytes(std::string& text)
{
    // They are rare: find (memchr) tells that a page has none many times faster than a
    // loop over its bytes.
    static constexpr char kReserved[] = { kLanguageMark, kHitOpen, kHitClose };
    const auto isReserved = [](char ch) { return ch == kLanguageMark || ch == kHitOpen || ch == kHitClose; };
    if (std::none_of(
            std::begin(kReserved), std::end(kReserved), [&](char ch) { return text.find(ch) != std::string::npos; }))
        return;
    std::replace_if(text.begin(), text.end(), isReserved, ' ');
}
