#include "core/html/HelpTarget.h"

#include <gtest/gtest.h>

TEST(HelpTargetTest, SplitsAFileFromItsTopic)
{
    const struct
    {
        const char* text;
        const char* file;
        const char* topic;
        const char* fragment;
    } cases[] = {
        { "x.chm", "x.chm", "", "" },
        { "x.chm::/t.htm", "x.chm", "/t.htm", "" },
        { "X.CHM::/t.htm", "X.CHM", "/t.htm", "" },
        { "x.chm::/sub/t.htm#anchor", "x.chm", "/sub/t.htm", "anchor" },
        { "x.chm::t.htm", "x.chm", "/t.htm", "" },
        { "x.chm::t.htm#a", "x.chm", "/t.htm", "a" },
        { "x.chm::", "x.chm", "", "" },
        { "x.chm::#top", "x.chm", "", "top" },
        { "x.chm::\\sub\\t.htm", "x.chm", "/sub/t.htm", "" },
        { "/p/x.chm::/t.htm", "/p/x.chm", "/t.htm", "" },
        { "rel/dir/x.chm::/t.htm", "rel/dir/x.chm", "/t.htm", "" },
        { "../x.chm", "../x.chm", "", "" },
        // A folder may hold "::": the help file ends at ".chm::", or at the end.
        { "/srv/a::b/x.chm::/t.htm", "/srv/a::b/x.chm", "/t.htm", "" },
        { "/srv/a::b/x.chm", "/srv/a::b/x.chm", "", "" },
        { "/srv/a::b/X.Chm::/t.htm#f", "/srv/a::b/X.Chm", "/t.htm", "f" },
        // A fragment may hold "::" and ".chm::".
        { "x.chm::/t.htm#a::b", "x.chm", "/t.htm", "a::b" },
        { "x.chm::/t.htm#y.chm::z", "x.chm", "/t.htm", "y.chm::z" },
        // A help file not named .chm: the last "::", since a topic holds none.
        { "/srv/a::b/manual::/t.htm", "/srv/a::b/manual", "/t.htm", "" },
        { "manual", "manual", "", "" },
        // The prefixes of help links, in any case.
        { "ms-its:/p/x.chm::/t.htm", "/p/x.chm", "/t.htm", "" },
        { "MS-ITS:x.chm", "x.chm", "", "" },
        { "its:/p/x.chm::/t.htm", "/p/x.chm", "/t.htm", "" },
        { "mk:@MSITStore:/p/x.chm::/t.htm", "/p/x.chm", "/t.htm", "" },
        { "mk:@msitstore:/p/a::b/x.chm::/t.htm#s", "/p/a::b/x.chm", "/t.htm", "s" },
        // The file is taken as written: a backslash, a '#', a space belong to its name.
        { "dir\\x.chm::/t.htm", "dir\\x.chm", "/t.htm", "" },
        { "/p/no#1.chm::/t.htm", "/p/no#1.chm", "/t.htm", "" },
        { " x.chm ", " x.chm ", "", "" },
        { "::/t.htm", "", "/t.htm", "" },
        { "", "", "", "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const HelpTarget target = ParseHelpTarget(c.text);
        EXPECT_EQ(target.strFile, c.file);
        EXPECT_EQ(target.strTopic, c.topic);
        EXPECT_EQ(target.strFragment, c.fragment);
    }
}

// What t7helper-cli hands to the viewer is read there as the same file and topic.
TEST(HelpTargetTest, FormatsWhatItReadsBack)
{
    const struct
    {
        HelpTarget target;
        const char* text;
    } cases[] = {
        { { "/p/x.chm", "", "" }, "/p/x.chm" },
        { { "/p/x.chm", "/t.htm", "" }, "/p/x.chm::/t.htm" },
        { { "/p/x.chm", "/t.htm", "a" }, "/p/x.chm::/t.htm#a" },
        { { "/p/x.chm", "", "a" }, "/p/x.chm::#a" },
        { { "/srv/a::b/x.chm", "", "" }, "/srv/a::b/x.chm" },
        { { "/srv/a::b/x.chm", "/t.htm", "" }, "/srv/a::b/x.chm::/t.htm" },
        // Without a seam of its own this would read as a topic "/b/manual".
        { { "/srv/a::b/manual", "", "" }, "/srv/a::b/manual::" },
        { { "/srv/a::b/manual", "/t.htm", "" }, "/srv/a::b/manual::/t.htm" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(FormatHelpTarget(c.target), c.text);
        const HelpTarget back = ParseHelpTarget(FormatHelpTarget(c.target));
        EXPECT_EQ(back.strFile, c.target.strFile);
        EXPECT_EQ(back.strTopic, c.target.strTopic);
        EXPECT_EQ(back.strFragment, c.target.strFragment);
    }
    EXPECT_EQ(HelpTargetTopicLink({ "x.chm", "/t.htm", "a" }), "/t.htm#a");
    EXPECT_EQ(HelpTargetTopicLink({ "x.chm", "", "" }), "");
}
