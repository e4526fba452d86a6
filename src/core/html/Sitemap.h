#pragma once

// The contents (.hhc) and index (.hhk) files of a help file: HTML lists of
// <OBJECT type="text/sitemap"> items with <param name=... value=...>, nested by <UL>.
// Real files are often not well-formed (missing </LI>, </OBJECT>, quotes); the parser
// takes what a browser would and never fails.

#include <string>
#include <string_view>
#include <vector>

struct SitemapTopic
{
    std::string strTitle; // the Name that goes with this Local
    std::string strLocal; // as written: "page.htm#a", "/dir/p.htm", "other.chm::/p.htm"
};

struct SitemapItem
{
    std::string strName; // the entry's (or keyword's) first Name
    // Contents: one topic at most. Index: every topic of the keyword, in order.
    std::vector<SitemapTopic> topics;
    std::string strSeeAlso; // index: another keyword instead of topics
    // Contents: "ImageNumber", 1-based in the help window's image list (1 to 8 pairs of a
    // closed and an open book, 9 on pages); 0 when the entry gives none or no number.
    int nImageNumber = 0;
    std::vector<SitemapItem> children;
};

// The input is UTF-8 (decode it first); names and locals have entities decoded.
std::vector<SitemapItem> ParseSitemap(std::string_view utf8Html);
