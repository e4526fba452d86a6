#pragma once

// The hits of "t7helper-cli search" as it prints them. Text: one block per hit (the help
// file and topic as "open" takes them, the title and the help file's own title, the
// snippet), the hits in the snippet in bold on a terminal and between « and » elsewhere.
// JSON: an array of {file, path, title, helpTitle, snippet, snippetParts, rank}, where
// helpTitle is null when the help file names no title, snippet is the plain text and
// snippetParts the same text cut at the hits: even places are context, odd places are hits.
// Text from a help file never reaches the terminal with control characters in it.

#include "core/search/SearchResult.h"

#include <ostream>
#include <string>
#include <vector>

class CJsonWriter;

enum class HitMarks {
    Bold, // ANSI bold, for a terminal
    Quotes, // « », for a file or a pipe
};

// The snippet's texts with context at even places and hits at odd ones, always an odd
// number: context, hit, context, ... (empty context where a hit begins or ends the snippet
// or follows another hit). Terminal controls (TerminalSafe) become blanks.
std::vector<std::string> AlternatingParts(const std::vector<SnippetPart>& snippet);

void WriteSearchHits(std::ostream& out, const std::vector<SearchHit>& hits, HitMarks marks);
void WriteSearchHitsJson(CJsonWriter& json, const std::vector<SearchHit>& hits);
