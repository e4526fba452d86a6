#pragma once

// FTS5 marks the hits of a snippet with text around them. The index asks for two bytes that
// it keeps out of every page it stores, and cuts the snippet at them here, before it leaves
// the index: no one else reads marks.

#include "core/search/SearchResult.h"

#include <string>
#include <string_view>
#include <vector>

inline constexpr char kHitOpen = '\x02';
inline constexpr char kHitClose = '\x03';

// The snippet as context and hits, without empty parts. A mark out of turn (a close without
// an open, an open inside a hit) is dropped; a hit still open at the end closes there.
std::vector<SnippetPart> SplitMarkedSnippet(std::string_view snippet);

// The bytes the index keeps for itself (the hit marks, and the language mark of
// IndexTokenizer) become blanks in text that is about to be stored.
void BlankReservedBytes(std::string& text);
