#pragma once

// Text that most pages of a help file repeat (a navigation bar, a footer, a copyright line)
// says nothing about the page it stands on: a snippet made of it shows the same words for
// every hit. The index keeps it apart from the page's own text, searchable but ranked low and
// never in a snippet. A block (paragraph, cell, bar, list item) counts as repeated when the
// same text is a block of at least half of the file's pages, and of three pages at least, so
// that two pages of a small file that share a paragraph keep it.

#include "core/search/IHelpTopicSource.h"

#include <cstddef>
#include <string>
#include <vector>

inline constexpr std::size_t kRepeatedBlockMinPages = 3;

// Takes the repeated blocks out of each topic's text, which then holds the others joined by a
// blank (and blockStarts where they begin); returns, per topic and in their order, the text
// taken out, its blocks joined by a blank (empty where there was none).
std::vector<std::string> TakeRepeatedBlocks(std::vector<HelpTopic>& topics);
