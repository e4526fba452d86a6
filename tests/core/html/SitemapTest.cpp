/*
 * Feeds HTML sitemap text, as used for a help file's contents and index, to ParseSitemap and
 * checks the items that come back. Where a whole tree matters, Tree parses the text and Dump
 * renders the result as indented lines, so one string comparison covers names, topics, nesting and
 * order at once. Image numbers are not part of that text and are checked on the items directly, as
 * are the very deep and very long inputs, whose results would be unwieldy as text. The tests share
 * only the two constant sample files, so they can run in any order.
 */
#include "core/html/Sitemap.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The tree as text: one line per item, indented by depth: name, then "-> title|local" per
// topic and "see also" when given.
void Dump(const std::vector<SitemapItem>& items, int depth, std::string& out)
{
    for (const SitemapItem& item : items) {
        // Two blanks per level: an item at depth 1 starts with two, a top-level item with none.
        // The expected strings in the tables depend on this exact width.
        out += std::string(static_cast<std::size_t>(depth) * 2, ' ') + item.strName;
        // Topics come out in stored order on the item's own line, so a missing, doubled or swapped
        // topic changes the text. An item without topics shows its bare name, like "Bedienung".
        for (const SitemapTopic& topic : item.topics)
            out += " -> " + topic.strTitle + "|" + topic.strLocal;
        // The mark written is " see ", as in "Ausgabe see Drucken"; an empty value leaves no trace
        // in the text.
        if (!item.strSeeAlso.empty())
            out += " see " + item.strSeeAlso;
        out += "\n";
        // Children follow once the parent's line has ended, which puts each below its parent and
        // before the parent's next sibling. The recursion goes as deep as the tree, so a tree
        // without a depth limit would use up stack here.
        Dump(item.children, depth + 1, out);
    }
}

// Gives the whole parse result as one string. Input that yields no items gives an empty string,
// which is what the table cases with an empty tree expect.
std::string Tree(const std::string& html)
{
    std::string out;
    // The parsed vector is a temporary; it lives until this full statement ends, so Dump may
    // safely refer to it throughout its recursion.
    Dump(ParseSitemap(html), 0, out);
    return out;
}

// As HTML Help Workshop writes a contents file.
const char* kWorkshopContents = "<!DOCTYPE HTML PUBLIC \"-//IETF//DTD HTML//EN\">\r\n"
                                "<HTML>\r\n<HEAD>\r\n"
                                "<meta name=\"GENERATOR\" content=\"Microsoft&reg; HTML Help Workshop 4.1\">\r\n"
                                "<!-- Sitemap 1.0 -->\r\n"
                                "</HEAD><BODY>\r\n"
                                "<OBJECT type=\"text/site properties\">\r\n"
                                "\t<param name=\"Window Styles\" value=\"0x800025\">\r\n"
                                "\t<param name=\"ImageType\" value=\"Folder\">\r\n"
                                "</OBJECT>\r\n"
                                "<UL>\r\n"
                                "\t<LI> <OBJECT type=\"text/sitemap\">\r\n"
                                "\t\t<param name=\"Name\" value=\"Einf&uuml;hrung\">\r\n"
                                "\t\t<param name=\"Local\" value=\"intro.htm\">\r\n"
                                "\t\t<param name=\"ImageNumber\" value=\"11\">\r\n"
                                "\t\t</OBJECT>\r\n"
                                "\t<LI> <OBJECT type=\"text/sitemap\">\r\n"
                                "\t\t<param name=\"Name\" value=\"Bedienung\">\r\n"
                                "\t\t</OBJECT>\r\n"
                                "\t<UL>\r\n"
                                "\t\t<LI> <OBJECT type=\"text/sitemap\">\r\n"
                                "\t\t\t<param name=\"Name\" value=\"Fenster &amp; Men&uuml;s\">\r\n"
                                "\t\t\t<param name=\"Local\" value=\"ui\\window.htm#menu\">\r\n"
                                "\t\t\t</OBJECT>\r\n"
                                "\t\t<LI> <OBJECT type=\"text/sitemap\">\r\n"
                                "\t\t\t<param name=\"Name\" value=\"Andere Datei\">\r\n"
                                "\t\t\t<param name=\"Local\" value=\"other.chm::/start.htm\">\r\n"
                                "\t\t\t</OBJECT>\r\n"
                                "\t</UL>\r\n"
                                "\t<LI> <OBJECT type=\"text/sitemap\">\r\n"
                                "\t\t<param name=\"Name\" value=\"Anhang\">\r\n"
                                "\t\t<param name=\"Local\" value=\"appendix.htm\">\r\n"
                                "\t\t</OBJECT>\r\n"
                                "</UL>\r\n"
                                "</BODY></HTML>\r\n";

// As it writes an index: a keyword's Name, then a (Name, Local) pair per topic.
const char* kWorkshopIndex = "<!DOCTYPE HTML PUBLIC \"-//IETF//DTD HTML//EN\">\r\n"
                             "<HTML>\r\n<HEAD>\r\n"
                             "<meta name=\"GENERATOR\" content=\"Microsoft&reg; HTML Help Workshop 4.1\">\r\n"
                             "<!-- Sitemap 1.0 -->\r\n"
                             "</HEAD><BODY>\r\n"
                             "<UL>\r\n"
                             "\t<LI> <OBJECT type=\"text/sitemap\">\r\n"
                             "\t\t<param name=\"Name\" value=\"Drucken\">\r\n"
                             "\t\t<param name=\"Name\" value=\"Eine Seite drucken\">\r\n"
                             "\t\t<param name=\"Local\" value=\"print.htm\">\r\n"
                             "\t\t<param name=\"Name\" value=\"Druckereinstellungen\">\r\n"
                             "\t\t<param name=\"Local\" value=\"setup.htm#printer\">\r\n"
                             "\t\t</OBJECT>\r\n"
                             "\t<UL>\r\n"
                             "\t\t<LI> <OBJECT type=\"text/sitemap\">\r\n"
                             "\t\t\t<param name=\"Name\" value=\"Vorschau\">\r\n"
                             "\t\t\t<param name=\"Local\" value=\"preview.htm\">\r\n"
                             "\t\t\t</OBJECT>\r\n"
                             "\t</UL>\r\n"
                             "\t<LI> <OBJECT type=\"text/sitemap\">\r\n"
                             "\t\t<param name=\"Name\" value=\"Ausgabe\">\r\n"
                             "\t\t<param name=\"See Also\" value=\"Drucken\">\r\n"
                             "\t\t</OBJECT>\r\n"
                             "</UL>\r\n"
                             "</BODY></HTML>\r\n";

TEST(SitemapTest, ReadsWorkshopFiles)
{
    // A Name followed by a Local gives a topic titled with the item's own name, while "Bedienung",
    // with no Local, stays a plain heading. Entities are decoded, but the backslash, the "#menu"
    // anchor and the "other.chm::" prefix must come through unchanged. The site properties object
    // before the list must not produce an item.
    EXPECT_EQ(Tree(kWorkshopContents),
        "Einführung -> Einführung|intro.htm\n"
        "Bedienung\n"
        "  Fenster & Menüs -> Fenster & Menüs|ui\\window.htm#menu\n"
        "  Andere Datei -> Andere Datei|other.chm::/start.htm\n"
        "Anhang -> Anhang|appendix.htm\n");
    // The first Name is the keyword, and a later Name titles the Local after it: "Drucken" gets
    // two topics with their own titles. "Vorschau" has just one Name, so that serves as keyword
    // and topic title alike.
    EXPECT_EQ(Tree(kWorkshopIndex),
        "Drucken -> Eine Seite drucken|print.htm -> Druckereinstellungen|setup.htm#printer\n"
        "  Vorschau -> Vorschau|preview.htm\n"
        "Ausgabe see Drucken\n");
}

// Pins the rules for untidy input. An item stays open past its closing object tag, so a later
// param still counts; a param before the first item does not. Values are trimmed, runs of blanks
// and line breaks become one blank, and "&amp" is decoded even without its semicolon. A second
// Local without a new Name reuses the item's name, as for S2, and a URL that equals the Local
// before it adds no second topic. Surplus list ends do not go above the top level.
TEST(SitemapTest, TakesWhatABrowserWouldFromMalformedFiles)
{
    const struct
    {
        const char* name;
        const char* html;
        // The exact text Tree must return, with a line feed after each item, the last included. An
        // empty string means that no item may survive, as for an object that carries nothing but
        // an image number.
        const char* tree;
    } cases[] = {
        { "no </OBJECT>, no </LI>",
            "<ul><li><object type=text/sitemap><param name=Name value=A><param name=Local value=a.htm>"
            "<li><object type=text/sitemap><param name=Name value=B><param name=Local value=b.htm></ul>",
            "A -> A|a.htm\nB -> B|b.htm\n" },
        { "upper case, single quotes, no blanks",
            "<UL><LI><OBJECT TYPE='text/sitemap'><PARAM NAME='name' VALUE='A b'><PARAM NAME='LOCAL'VALUE='a.htm'>"
            "</OBJECT></UL>",
            "A b -> A b|a.htm\n" },
        { "param after </OBJECT> still belongs to the item",
            "<ul><li><object type=\"text/sitemap\"><param name=\"Name\" value=\"A\"></object>"
            "<param name=\"Local\" value=\"a.htm\"></ul>",
            "A -> A|a.htm\n" },
        { "param outside any item is ignored",
            "<ul><param name=\"Name\" value=\"X\"><li><object type=\"text/sitemap\">"
            "<param name=\"Name\" value=\"A\"></object></ul>",
            "A\n" },
        { "stray text and tags",
            "junk <b>bold</b><ul>text<li> more <object type=\"text/sitemap\">words<param name=\"Name\" value=\"A\">"
            "<p>para</p></object></li></ul> tail",
            "A\n" },
        { "values with entities, line breaks and blanks",
            "<ul><li><object type=\"text/sitemap\"><param name=\"Name\" value=\"  Gr&ouml;&szlig;e\r\n  &lt;und&gt; "
            "&#8364;&#x20AC; &amp \"><param name=\"Local\" value=\" a&amp;b.htm \"></object></ul>",
            "Größe <und> €€ & -> Größe <und> €€ &|a&b.htm\n" },
        { "no type and an unknown type are items; site properties is not",
            "<ul><li><object><param name=\"Name\" value=\"A\"></object>"
            "<li><object type=\"text/x-other\"><param name=\"Name\" value=\"B\"></object>"
            "<li><object type=\"TEXT/SITE PROPERTIES\"><param name=\"Name\" value=\"C\"></object></ul>",
            "A\nB\n" },
        { "empty objects are dropped",
            "<ul><li><object type=\"text/sitemap\"></object><li><object type=\"text/sitemap\">"
            "<param name=\"ImageNumber\" value=\"1\"></object></ul>",
            "" },
        { "URL instead of Local, and beside it",
            "<ul><li><object type=\"text/sitemap\"><param name=\"Name\" value=\"A\"><param name=\"URL\" "
            "value=\"a.htm\">"
            "</object><li><object type=\"text/sitemap\"><param name=\"Name\" value=\"B\">"
            "<param name=\"Local\" value=\"b.htm\"><param name=\"URL\" value=\"b.htm\"></object></ul>",
            "A -> A|a.htm\nB -> B|b.htm\n" },
        { "a list without an item before it joins the current level",
            "<ul><ul><li><object type=\"text/sitemap\"><param name=\"Name\" value=\"A\"></object></ul>"
            "<li><object type=\"text/sitemap\"><param name=\"Name\" value=\"B\"></object></ul>",
            "A\nB\n" },
        { "extra </UL>",
            "<ul><li><object type=\"text/sitemap\"><param name=\"Name\" value=\"A\"></object></ul></ul></ul>"
            "<ul><li><object type=\"text/sitemap\"><param name=\"Name\" value=\"B\"></object></ul>",
            "A\nB\n" },
        { "lists left open",
            "<ul><li><object type=\"text/sitemap\"><param name=\"Name\" value=\"A\"></object>"
            "<ul><li><object type=\"text/sitemap\"><param name=\"Name\" value=\"B\">",
            "A\n  B\n" },
        { "comments hide items",
            "<ul><!-- <li><object type=\"text/sitemap\"><param name=\"Name\" value=\"X\"></object> -->"
            "<li><object type=\"text/sitemap\"><param name=\"Name\" value=\"A\"></object></ul>",
            "A\n" },
        { "a cut-off file keeps what came before",
            "<ul><li><object type=\"text/sitemap\"><param name=\"Name\" value=\"A\"><param name=\"Local\" va", "A\n" },
        { "an index entry's sub-keywords",
            "<ul><li><object type=\"text/sitemap\"><param name=\"Name\" value=\"K\"><param name=\"Local\" "
            "value=\"k.htm\">"
            "</object><ul><li><object type=\"text/sitemap\"><param name=\"Name\" value=\"S1\">"
            "<param name=\"Name\" value=\"T1\"><param name=\"Local\" value=\"t1.htm\"></object>"
            "<li><object type=\"text/sitemap\"><param name=\"Name\" value=\"S2\"><param name=\"Local\" "
            "value=\"t2.htm\">"
            "<param name=\"Local\" value=\"t3.htm\"></object></ul></ul>",
            "K -> K|k.htm\n  S1 -> T1|t1.htm\n  S2 -> S2|t2.htm -> S2|t3.htm\n" },
        { "empty input", "", "" },
        { "no list at all", "<object type=\"text/sitemap\"><param name=\"Name\" value=\"A\"></object>", "A\n" },
    };
    for (const auto& c : cases) {
        // The cases share one assertion line, so without the trace a failure would not name the
        // case it came from.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Tree(c.html), c.tree);
    }
}

// Numbers from 1 to 42 are taken, with blanks around them allowed; 0 stands for no usable number.
// So " 42 " gives 42, while "43", "-1", "123", "x" and the empty value give 0. "0x2" also gives 0,
// so neither hexadecimal nor a leading digit followed by other characters is accepted.
TEST(SitemapTest, ReadsTheImageNumberOfAnEntry)
{
    const struct
    {
        const char* value;
        int number;
    } cases[] = {
        { "1", 1 },
        { "11", 11 },
        { " 42 ", 42 },
        { "0", 0 },
        { "43", 0 },
        { "-1", 0 },
        { "x", 0 },
        { "", 0 },
        { "123", 0 },
        { "0x2", 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        // The explicit std::string makes the additions string concatenation; two plain character
        // pointers could not be added.
        const std::vector<SitemapItem> items = ParseSitemap(std::string("<ul><li><object type=\"text/sitemap\">"
                                                                        "<param name=\"Name\" value=\"A\">"
                                                                        "<param name=\"ImageNumber\" value=\"")
            + c.value + "\"></object></ul>");
        // Must stop the test rather than just report, because items[0] on an empty vector is
        // undefined. It also shows that a bad number does not cost the item itself.
        ASSERT_EQ(items.size(), 1u);
        EXPECT_EQ(items[0].nImageNumber, c.number);
    }
    // The workshop's file gives it on its first entry only.
    const std::vector<SitemapItem> items = ParseSitemap(kWorkshopContents);
    // The three are the top-level entries; the two below "Bedienung" are its children and do not
    // count here.
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].nImageNumber, 11);
    EXPECT_EQ(items[1].nImageNumber, 0);
}

// Counts levels along the first item of each, so deeper children of a later sibling are not seen.
// An empty vector gives 0, and A with a child B gives 2. It loops instead of recursing, so the
// depth of the tree costs no stack.
int Depth(const std::vector<SitemapItem>& items)
{
    int depth = 0;
    for (const std::vector<SitemapItem>* level = &items; !level->empty(); level = &level->front().children)
        ++depth;
    return depth;
}

TEST(SitemapTest, DeepNestingIsFlattened)
{
    std::string html;
    constexpr int kLevels = 100000;
    // Each round opens a list inside the previous item and closes nothing, so L0 is outermost and
    // every further item asks to be one level deeper.
    for (int i = 0; i < kLevels; ++i)
        html += "<ul><li><object type=\"text/sitemap\"><param name=\"Name\" value=\"L" + std::to_string(i) + "\">";
    for (int i = 0; i < kLevels; ++i)
        html += "</ul>";
    // With as many list ends as starts before it, this item belongs at the top level again, beside
    // L0, although the nesting went far beyond the limit.
    html += "<ul><li><object type=\"text/sitemap\"><param name=\"Name\" value=\"After\"></object></ul>";
    const std::vector<SitemapItem> items = ParseSitemap(html);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[1].strName, "After");
    EXPECT_EQ(Depth(items), 64);
    // Everything below the deepest level is still there, flattened into it.
    const std::vector<SitemapItem>* level = &items;
    while (!level->front().children.empty())
        level = &level->front().children;
    // The first 63 levels hold one item each, L0 to L62. The 64th takes L63 to L99999, which is
    // 100000 - 63 = 99937 items, so nothing is lost. If the depth limit changes, this number and
    // the 64 above must change together.
    EXPECT_EQ(level->size(), static_cast<std::size_t>(kLevels - 63));
    EXPECT_EQ(level->back().strName, "L" + std::to_string(kLevels - 1));
}

// Checks that a long flat list arrives complete and that its last entry is intact; it sets no time
// limit of its own.
TEST(SitemapTest, ALargeIndex)
{
    std::string html = "<HTML><BODY><UL>\r\n";
    constexpr int kKeywords = 20000;
    for (int i = 0; i < kKeywords; ++i) {
        // Each keyword has a Name, then a Name and Local pair, so it must end up with exactly one
        // topic. The running number goes into both keyword and Local, which lets the checks on the
        // last item reveal a shift between them.
        html += "\t<LI> <OBJECT type=\"text/sitemap\">\r\n\t\t<param name=\"Name\" value=\"Keyword " + std::to_string(i)
            + "\">\r\n\t\t<param name=\"Name\" value=\"Topic\">\r\n\t\t<param name=\"Local\" value=\"t"
            + std::to_string(i) + ".htm\">\r\n\t\t</OBJECT>\r\n";
    }
    html += "</UL></BODY></HTML>";
    const std::vector<SitemapItem> items = ParseSitemap(html);
    // Guards the back() calls below, which need a vector that is not empty; the size check on
    // topics does the same for topics[0].
    ASSERT_EQ(items.size(), static_cast<std::size_t>(kKeywords));
    EXPECT_EQ(items.back().strName, "Keyword 19999");
    ASSERT_EQ(items.back().topics.size(), 1u);
    EXPECT_EQ(items.back().topics[0].strLocal, "t19999.htm");
}

} // namespace
