#include "core/search/SnippetMarks.h"

#include <gtest/gtest.h>

namespace {

// "[" and "]" stand for the index's marks in these tables.
std::string Marked(std::string text)
{
    for (char& c : text) {
        if (c == '[')
            c = kHitOpen;
        else if (c == ']')
            c = kHitClose;
    }
    return text;
}

} // namespace

TEST(SnippetMarks, SnippetsSplitAtTheirMarksIntoContextAndHits)
{
    using Parts = std::vector<SnippetPart>;
    const struct
    {
        std::string snippet;
        Parts parts;
    } cases[] = {
        { "no hits here", { { "no hits here", false } } },
        { "a [pump] curve", { { "a ", false }, { "pump", true }, { " curve", false } } },
        { "[pump]", { { "pump", true } } },
        { "[check] [valve]s", { { "check", true }, { " ", false }, { "valve", true }, { "s", false } } },
        { "[天][気]", { { "天", true }, { "気", true } } },
        { "", {} },
        { "[]x", { { "x", false } } },
        // Marks out of turn: a close without an open and a second open are dropped; a hit
        // still open at the end closes there.
        { "a] b [c [d] e", { { "a b ", false }, { "c d", true }, { " e", false } } },
        { "tail [open", { { "tail ", false }, { "open", true } } },
        // The page's bytes pass as they are: making them safe is the front end's business.
        { "x\x1b[31m]y", { { "x\x1b", false }, { "31m", true }, { "y", false } } },
    };
    for (const auto& c : cases)
        EXPECT_EQ(SplitMarkedSnippet(Marked(c.snippet)), c.parts) << c.snippet;
}

TEST(SnippetMarks, StoredTextCannotHoldMarks)
{
    std::string text = Marked("one [two] three");
    BlankReservedBytes(text);
    EXPECT_EQ(text, "one  two  three");
    std::string plain = "nothing \xE2\x80\xA6 here";
    BlankReservedBytes(plain);
    EXPECT_EQ(plain, "nothing \xE2\x80\xA6 here");
}
