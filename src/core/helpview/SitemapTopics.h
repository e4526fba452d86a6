#pragma once

// Where the entries of a help file's contents and index lead, as the viewer's Contents and
// Index tabs take them: a contents entry leads to its first topic, a keyword to each of its
// topics; a link to the web, mail or a script leads to no topic, and a relative one is taken
// from the file's root. The viewer makes its URLs from these, the command line its
// FILE::/topic.

#include "core/html/Sitemap.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct SitemapTarget
{
    std::string strFile; // another help file's name; empty: the same one
    std::string strPath; // "/dir/page.htm", from the file's root
    std::string strFragment; // without '#'
};

struct IndexTopic
{
    std::string strTitle; // the topic's Name, else the keyword
    SitemapTarget target;
};

// How deep the tabs show nested entries: children of an entry at this depth (the top level
// is 0) are left out.
inline constexpr int kContentsShownDepth = 64;
inline constexpr int kIndexShownDepth = 8;

// A Local of a contents or index file; nullopt when it leads to no help topic.
std::optional<SitemapTarget> SitemapLinkTarget(std::string_view strLocal);
// A contents entry's topic: its first one, when that has a Local that leads to a topic.
std::optional<SitemapTarget> ContentsTarget(const SitemapItem& item);
// Where a click on a contents entry leads: its own topic, else, for a book without a page of
// its own, the first topic among the entries below it (depth first, as deep as the tab shows
// them; nDepth is the entry's own depth).
std::optional<SitemapTarget> ContentsFirstPage(const SitemapItem& item, int nDepth = 0);
// The topics of a keyword that lead somewhere, in order.
std::vector<IndexTopic> IndexTopics(const SitemapItem& keyword);
