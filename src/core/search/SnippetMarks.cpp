#include "core/search/SnippetMarks.h"

#include <algorithm>

std::vector<SnippetPart> SplitMarkedSnippet(std::string_view snippet)
{
    std::vector<SnippetPart> parts;
    bool bInHit = false;
    std::string run;
    const auto flush = [&] {
        if (!run.empty())
            parts.push_back({ std::move(run), bInHit });
        run.clear();
    };
    for (const char c : snippet) {
        if (c != kHitOpen && c != kHitClose) {
            run += c;
            continue;
        }
        if ((c == kHitOpen) == bInHit)
            continue;
        flush();
        bInHit = !bInHit;
    }
    flush();
    return parts;
}

void BlankHitMarks(std::string& text)
{
    // Marks are rare: find (memchr) tells that a page has none many times faster than a
    // loop over its bytes.
    if (text.find(kHitOpen) == std::string::npos && text.find(kHitClose) == std::string::npos)
        return;
    std::replace_if(
        text.begin(), text.end(), [](char ch) { return ch == kHitOpen || ch == kHitClose; }, ' ');
}
