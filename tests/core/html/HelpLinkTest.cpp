/*
 * Checks how ParseHelpLink splits a help link into archive name, topic path and fragment, and
 * which links it refuses. One table drives the single test: each row is parsed once, its validity
 * is compared first, and the three parts are compared only for rows expected to be valid.
 */
#include "core/html/HelpLink.h"

#include <gtest/gtest.h>

namespace {

TEST(HelpLinkTest, LinksToTopics)
{
    const struct
    {
        const char* link;
        bool bValid;
        // The archive's bare name: scheme and directories are gone and escapes decoded, so
        // "ms-its:C:\\Program%20Files\\Help\\My%20Help.chm::/p.htm" gives "My Help.chm". It is
        // empty when the link names no archive.
        const char* file;
        // Backslashes become slashes and a query is dropped. Behind an archive the path gains a
        // leading slash ("other.chm::p.htm#x" gives "/p.htm"), while a link without one stays
        // relative.
        const char* path;
        const char* fragment;
    } cases[] = {
        { "page.htm", true, "", "page.htm", "" },
        { "page.htm#a", true, "", "page.htm", "a" },
        { "#top", true, "", "", "top" },
        { "/dir/p.htm", true, "", "/dir/p.htm", "" },
        { "sub\\p.htm", true, "", "sub/p.htm", "" },
        { "../p.htm?x=1#b", true, "", "../p.htm", "b" },
        { "my%20page.htm", true, "", "my page.htm", "" },
        { "  page.htm \r\n", true, "", "page.htm", "" },
        { "other.chm::/p.htm", true, "other.chm", "/p.htm", "" },
        { "other.chm::p.htm#x", true, "other.chm", "/p.htm", "x" },
        { "ms-its:other.chm::/p.htm", true, "other.chm", "/p.htm", "" },
        { "MS-ITS:Other.CHM::/Dir/P.htm#Frag", true, "Other.CHM", "/Dir/P.htm", "Frag" },
        { "Ms-Its:other.chm::/p.htm", true, "other.chm", "/p.htm", "" },
        { "its:other.chm::/p.htm", true, "other.chm", "/p.htm", "" },
        { "ms-its:other.chm", true, "other.chm", "", "" },
        { "mk:@MSITStore:C:\\dir\\other.chm::/p.htm", true, "other.chm", "/p.htm", "" },
        { "MK:@MSITSTORE:other.chm::/a/b.htm", true, "other.chm", "/a/b.htm", "" },
        { "ms-its:C:\\Program%20Files\\Help\\My%20Help.chm::/p.htm", true, "My Help.chm", "/p.htm", "" },
        { "ms-its:\\\\server\\share\\h.chm::\\dir\\p.htm", true, "h.chm", "/dir/p.htm", "" },
        { "C:\\dir\\other.chm::/p.htm", true, "other.chm", "/p.htm", "" },
        { "100%.htm", true, "", "100%.htm", "" },
        { "http://example.com/a.htm", false, "", "", "" },
        { "HTTPS://example.com/", false, "", "", "" },
        { "https://example.com/x.chm::/p.htm", false, "", "", "" },
        { "mailto:someone@example.com", false, "", "", "" },
        { "javascript:void(0)", false, "", "", "" },
        { "JavaScript:alert('x::y')", false, "", "", "" },
        { "file:///C:/help/a.chm", false, "", "", "" },
        { "ftp://example.com/x", false, "", "", "" },
        { "//example.com/p.htm", false, "", "", "" },
        { "", false, "", "", "" },
        { "   ", false, "", "", "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.link);
        const HelpLink link = ParseHelpLink(c.link);
        EXPECT_EQ(link.bValid, c.bValid);
        // A refused link is checked for the flag alone, so the empty strings in those rows say
        // nothing about what the other fields hold.
        if (!c.bValid)
            continue;
        EXPECT_EQ(link.strFile, c.file);
        EXPECT_EQ(link.strPath, c.path);
        EXPECT_EQ(link.strFragment, c.fragment);
    }
}

} // namespace
