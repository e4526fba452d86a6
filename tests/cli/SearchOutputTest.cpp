/*
 * Pins down what a search prints, as terminal text and as JSON, byte for byte. Both forms rest on
 * a snippet being a list of parts flagged as hit or context, which AlternatingParts turns into
 * strings whose position alone tells which is which. The helpers build such snippets from a
 * bracket notation, so the tables below stay readable.
 */
#include "SearchOutput.h"

#include "CJsonWriter.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

// A snippet written with its hits in brackets: "a [pump] curve"; "][" between two hits.
std::vector<SnippetPart> Parts(const std::string& text)
{
    // Either bracket ends the current run, and an empty run is dropped. "[pump]" therefore gives a
    // single hit part, and "][" adds nothing between two hits; supplying the empty context there
    // is left to AlternatingParts.
    std::vector<SnippetPart> parts;
    std::string run;
    bool bHit = false;
    for (const char c : text) {
        if (c == '[' || c == ']') {
            if (!run.empty())
                parts.push_back({ run, bHit });
            run.clear();
            bHit = c == '[';
            continue;
        }
        run += c;
    }
    if (!run.empty())
        parts.push_back({ run, bHit });
    return parts;
}

SearchHit Hit(const std::string& file, const std::string& path, const std::string& title, const std::string& snippet,
    double rank, const std::string& fileTitle = {})
{
    // The members stand in another order than the parameters: the file title comes second here,
    // but last in the call so that it can be left out.
    return SearchHit { file, fileTitle, path, title, Parts(snippet), rank };
}

} // namespace

TEST(SearchOutputTest, SnippetsAlternateContextAndHits)
{
    using Texts = std::vector<std::string>;
    // Context sits at even positions and hits at odd ones, so the list starts and ends with
    // context, even if empty: "[pump]" becomes "", "pump", "". Neighbouring context parts are
    // joined, and an empty snippet still gives one empty string.
    const struct
    {
        std::vector<SnippetPart> snippet;
        Texts parts;
    } cases[] = {
        { Parts("no hits here"), { "no hits here" } },
        { Parts("a [pump] curve"), { "a ", "pump", " curve" } },
        { Parts("[pump]"), { "", "pump", "" } },
        { Parts("[check] [valve]s"), { "", "check", " ", "valve", "s" } },
        { Parts("[\xE5\xA4\xA9][\xE6\xB0\x97]"), { "", "\xE5\xA4\xA9", "", "\xE6\xB0\x97", "" } },
        { {}, { "" } },
        { { { "a ", false }, { "b", false } }, { "a b" } },
        // Control characters from a page never reach the terminal: C0, DEL and C1 (here
        // U+009B, a one-character CSI) become blanks; other UTF-8 stays.
        { { { "x\x1b", false }, { "31m", true }, { "y", false } }, { "x ", "31m", "y" } },
        { Parts("tab\there\nDEL\x7f \xC2\x9B"
                "2J \xC3\xA9t\xC3\xA9 \xC2\xAB"),
            { "tab here DEL   2J \xC3\xA9t\xC3\xA9 \xC2\xAB" } },
    };
    for (const auto& c : cases)
        EXPECT_EQ(AlternatingParts(c.snippet), c.parts);
}

TEST(SearchOutputTest, TextShowsOneBlockPerHitWithTheHitsMarked)
{
    // Each hit leaves out something else: the second has neither title, so its block has no title
    // line; the third has no snippet; the fourth shows its file title alone, without the dash. The
    // third also carries control characters, which become question marks in the file name and path
    // but blanks in the titles.
    const std::vector<SearchHit> hits = {
        Hit("GS_eng.chm", "/pumps.htm", "Pump curves", "a centrifugal [pump] curve", -3.5, "Getting Started"),
        Hit("Piping.chm", "/sub/x.htm", "", "[flow]", -1),
        Hit("Odd\x1b]0;title\x07.chm", "/a\nb.htm", "Bell\x07 title", "", -0.5, "Help\x1b[2J"),
        Hit("/home/u/Downloads/seals.chm", "/s.htm", "", "[seal]", -0.25, "Seals"),
    };
    std::ostringstream quoted;
    WriteSearchHits(quoted, hits, HitMarks::Quotes);
    EXPECT_EQ(quoted.str(),
        "GS_eng.chm::/pumps.htm\n"
        "  Pump curves \xE2\x80\x94 Getting Started\n"
        "  a centrifugal \xC2\xABpump\xC2\xBB curve\n"
        "\n"
        "Piping.chm::/sub/x.htm\n"
        "  \xC2\xAB"
        "flow\xC2\xBB\n"
        "\n"
        "Odd?]0;title?.chm::/a?b.htm\n"
        "  Bell  title \xE2\x80\x94 Help [2J\n"
        "\n"
        "/home/u/Downloads/seals.chm::/s.htm\n"
        "  Seals\n"
        "  \xC2\xABseal\xC2\xBB\n");

    std::ostringstream bold;
    // The sequence ending in 22m switches bold off without resetting other attributes, and the
    // quotes are not added as well.
    WriteSearchHits(bold, { hits[0] }, HitMarks::Bold);
    EXPECT_EQ(bold.str(),
        "GS_eng.chm::/pumps.htm\n"
        "  Pump curves \xE2\x80\x94 Getting Started\n"
        "  a centrifugal \x1b[1mpump\x1b[22m curve\n");

    std::ostringstream none;
    WriteSearchHits(none, {}, HitMarks::Bold);
    EXPECT_EQ(none.str(), "");
}

TEST(SearchOutputTest, JsonGivesThePlainSnippetAndItsParts)
{
    // An empty file title is written as null, while an empty title stays an empty string. The
    // second hit also shows that an empty snippet keeps one empty part.
    CJsonWriter json;
    WriteSearchHitsJson(json,
        { Hit("GS_eng.chm", "/pumps.htm", "Pump \"curves\"", "a [pump] curve", -2.5, "Getting Started"),
            Hit("x.chm", "/", "", "", 0) });
    EXPECT_EQ(json.GetText(),
        "[\n"
        "  {\n"
        "    \"file\": \"GS_eng.chm\",\n"
        "    \"path\": \"/pumps.htm\",\n"
        "    \"title\": \"Pump \\\"curves\\\"\",\n"
        "    \"helpTitle\": \"Getting Started\",\n"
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
        "    \"helpTitle\": null,\n"
        "    \"snippet\": \"\",\n"
        "    \"snippetParts\": [\n"
        "      \"\"\n"
        "    ],\n"
        "    \"rank\": 0\n"
        "  }\n"
        "]\n");

    // No hits still make a valid document, an empty array, where the text form prints nothing.
    CJsonWriter empty;
    WriteSearchHitsJson(empty, {});
    EXPECT_EQ(empty.GetText(), "[]\n");
}
