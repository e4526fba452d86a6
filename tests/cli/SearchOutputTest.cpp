/*
 * Checks how search hits become terminal text and JSON. Tables and hits are written with readable
 * brackets, which a helper turns into the index's mark bytes before the code under test sees them.
 * The splitting test fixes how a marked snippet falls into parts, and the two writer tests then
 * compare complete output, so a change in spacing, order or escaping shows up as a difference in
 * the text.
 */
#include "SearchOutput.h"

#include "CJsonWriter.h"

#include <gtest/gtest.h>

#include <sstream>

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

// Only the snippet goes through Marked. Brackets in the file, path or title stay as they are,
// which the file name with "]0;" in the text test relies on.
SearchHit Hit(
    const std::string& file, const std::string& path, const std::string& title, const std::string& snippet, double rank)
{
    return SearchHit { file, path, title, Marked(snippet), rank };
}

} // namespace

TEST(SearchOutputTest, SnippetsSplitAtTheirMarksIntoContextAndHits)
{
    using Parts = std::vector<std::string>;
    // Parts alternate between context and hit, starting and ending with context, so odd indexes
    // are the hits. That is why "[pump]" gives an empty string on both sides and an empty snippet
    // still gives one part.
    const struct
    {
        std::string snippet;
        Parts parts;
    } cases[] = {
        { "no hits here", { "no hits here" } },
        { "a [pump] curve", { "a ", "pump", " curve" } },
        { "[pump]", { "", "pump", "" } },
        { "[check] [valve]s", { "", "check", " ", "valve", "s" } },
        { "", { "" } },
        // Marks out of turn: a close without an open and a second open are dropped; a hit
        // still open at the end closes there.
        { "a] b [c [d] e", { "a b ", "c d", " e" } },
        { "tail [open", { "tail ", "open", "" } },
        // Control characters from a page never reach the terminal: C0, DEL and C1 (here
        // U+009B, a one-character CSI) become blanks; other UTF-8 stays.
        { "x\x1b[31m]y", { "x ", "31m", "y" } },
        { "tab\there\nDEL\x7f \xC2\x9B"
          "2J \xC3\xA9t\xC3\xA9 \xC2\xAB",
            { "tab here DEL   2J \xC3\xA9t\xC3\xA9 \xC2\xAB" } },
    };
    for (const auto& c : cases)
        EXPECT_EQ(SplitSnippet(Marked(c.snippet)), c.parts) << c.snippet;
}

TEST(SearchOutputTest, TextShowsOneBlockPerHitWithTheHitsMarked)
{
    // The second hit has no title and the third no snippet; such a line is left out of the block,
    // not printed empty. Control characters in the file and path turn into "?", but in the title
    // into a blank, hence the two blanks in "Bell  title".
    const std::vector<SearchHit> hits = {
        Hit("GS_eng.chm", "/pumps.htm", "Pump curves", "a centrifugal [pump] curve", -3.5),
        Hit("Piping.chm", "/sub/x.htm", "", "[flow]", -1),
        Hit("Odd\x1b]0;title\x07.chm", "/a\nb.htm", "Bell\x07 title", "", -0.5),
    };
    std::ostringstream quoted;
    WriteSearchHits(quoted, hits, HitMarks::Quotes);
    EXPECT_EQ(quoted.str(),
        "GS_eng.chm::/pumps.htm\n"
        "  Pump curves\n"
        "  a centrifugal \xC2\xABpump\xC2\xBB curve\n"
        "\n"
        "Piping.chm::/sub/x.htm\n"
        "  \xC2\xAB"
        "flow\xC2\xBB\n"
        "\n"
        "Odd?]0;title?.chm::/a?b.htm\n"
        "  Bell  title\n");

    std::ostringstream bold;
    WriteSearchHits(bold, { hits[0] }, HitMarks::Bold);
    EXPECT_EQ(bold.str(),
        "GS_eng.chm::/pumps.htm\n"
        "  Pump curves\n"
        "  a centrifugal \x1b[1mpump\x1b[22m curve\n");

    std::ostringstream none;
    WriteSearchHits(none, {}, HitMarks::Bold);
    EXPECT_EQ(none.str(), "");
}

TEST(SearchOutputTest, JsonGivesThePlainSnippetAndItsParts)
{
    // The empty snippet of the second hit still yields an array with one empty string, and its
    // rank of zero is written without a decimal point.
    CJsonWriter json;
    WriteSearchHitsJson(json,
        { Hit("GS_eng.chm", "/pumps.htm", "Pump \"curves\"", "a [pump] curve", -2.5), Hit("x.chm", "/", "", "", 0) });
    EXPECT_EQ(json.GetText(),
        "[\n"
        "  {\n"
        "    \"file\": \"GS_eng.chm\",\n"
        "    \"path\": \"/pumps.htm\",\n"
        "    \"title\": \"Pump \\\"curves\\\"\",\n"
        "    \"snippet\": \"a pump curve\",\n"
        "    \"snippetParts\": [\n"
        "      \"a \",\n"
        "      \"pump\",\n"
        "      \" curve\"\n"
        "    ],\n"
        "    \"rank\": -2.5\n"
        "  },\n"
        "  {\n"
        "    \"file\": \"x.chm\",\n"
        "    \"path\": \"/\",\n"
        "    \"title\": \"\",\n"
        "    \"snippet\": \"\",\n"
        "    \"snippetParts\": [\n"
        "      \"\"\n"
        "    ],\n"
        "    \"rank\": 0\n"
        "  }\n"
        "]\n");

    CJsonWriter empty;
    WriteSearchHitsJson(empty, {});
    EXPECT_EQ(empty.GetText(), "[]\n");
}
