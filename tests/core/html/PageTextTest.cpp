/*
 * Checks the title, the visible text and the block offsets that ExtractPageText gets out of an
 * HTML page. Fixed tables give the exact title and text, then the blocks that result when the text
 * is cut at the offsets. The last test takes its expectation from a second parser: gumbo's tree
 * and the extracted text are both reduced to lists of words, which must be equal. That comparison
 * ignores blanks and offsets, so only the tables cover those.
 */
#include "core/html/PageText.h"

#include <gtest/gtest.h>
#include <gumbo.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

TEST(PageTextTest, TitleAndVisibleText)
{
    // Some literals are split after a hex escape because an escape takes in all the hex digits
    // that follow: \x02 directly before a b would be read as \x02b.
    const struct
    {
        const char* name;
        // A std::string, not a char pointer, because the control character case holds a zero byte.
        // It passes its length, 21; without it the string would end at the zero and the f behind
        // it would never be tested.
        std::string html;
        const char* title;
        const char* text;
    } cases[] = {
        { "workshop page",
            "<!DOCTYPE HTML PUBLIC \"-//IETF//DTD HTML//EN\">\r\n<HTML>\r\n<HEAD>\r\n"
            "<meta name=\"GENERATOR\" content=\"Microsoft&reg; HTML Help Workshop 4.1\">\r\n"
            "<Title>Untitled</Title>\r\n</HEAD>\r\n<BODY>\r\nHello, world\r\n</BODY>\r\n</HTML>\r\n",
            "Untitled", "Hello, world" },
        { "title blanks collapsed", "<title>\n  Die   Hilfe\t&amp; mehr </title>x", "Die Hilfe & mehr", "x" },
        { "no title", "<p>Text</p>", "", "Text" },
        { "only the first title", "<title>A</title><title>B</title>body", "A", "body" },
        { "script, style, noscript, template, comments hidden",
            "<style>p{color:red}</style><p>a<script>var s='</p><b>x</b>';</script>b</p><noscript>no</noscript>"
            "<template><p>t<template>u</template>v</template><!-- c --><!-->d<!--->e<!-- --!>f",
            "", "ab def" },
        { "script end tag in any case", "a<SCRIPT type=x>if (a<b) x();</ScRiPt >b", "", "ab" },
        { "blocks separate words, inline elements do not",
            "<div>one</div><div>two</div><p>th<b>re</b>e<br>four</p><ul><li>five<li>six</ul>"
            "<table><tr><td>7</td><td>8</td></tr><tr><th>9</th></tr></table><h1>ten</h1>el<i>e</i><span>ven</span>",
            "", "one two three four five six 7 8 9 ten eleven" },
        { "references decoded",
            "Gr&ouml;&szlig;e &amp; &lt;b&gt; &quot;x&quot; &#8364;&#x20ac; &#150; &euro; &notit; &AMP &unknown; & x",
            "", "Größe & <b> \"x\" €€ – € ¬it; & &unknown; & x" },
        { "no-break spaces are blanks, soft hyphens vanish",
            "a&nbsp;&nbsp;b\xC2\xA0"
            "c Hilfe&shy;datei",
            "", "a b c Hilfedatei" },
        { "control characters removed",
            std::string("a\x02"
                        "b\x03"
                        "c\x01\x7F\xC2\x85"
                        "d&#2;&#3;e\0f",
                21),
            "", "abcdef" },
        { "blanks collapsed and trimmed", "  \r\n <p>  a \t\n b  </p>\n\n <p> c </p>  ", "", "a b c" },
        { "malformed markup", "<p>a <b>b <i>c</b> d</i> e<p>f<td>g</tr>h</div>i", "", "a b c d e f g h i" },
        { "a '<' that starts no tag is text", "a < b <= c <3 d<", "", "a < b <= c <3 d<" },
        { "attributes may hold '>'", "<a title=\"x > y\" href='p.htm'>link</a><img alt=\">\">", "", "link" },
        { "doctype, processing instructions, CDATA", "<!DOCTYPE html><?xml x?>a<![CDATA[hidden]]>b", "", "ab" },
        { "unterminated comment hides the rest", "a<!-- b <p>c", "", "a" },
        { "cut-off tag dropped", "a <p class=\"x", "", "a" },
        { "textarea and xmp shown as written", "<textarea><b>&amp;</b></textarea><xmp><i>&amp;</i></xmp>", "",
            "<b>&</b> <i>&amp;</i>" },
        { "plaintext to the end", "a<plaintext><p>b</p>", "", "a <p>b</p>" },
        { "UTF-8 kept", "<p>Справка 表 \xF0\x9F\x98\x80</p>", "", "Справка 表 \xF0\x9F\x98\x80" },
        { "empty", "", "", "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const PageText page = ExtractPageText(c.html);
        EXPECT_EQ(page.strTitle, c.title);
        // Blanks are part of the expectation: a single one between words or blocks, none at either
        // end.
        EXPECT_EQ(page.strText, c.text);
    }
}

// The text cut where blocks begin.
std::vector<std::string> Blocks(const PageText& page)
{
    // blockStarts holds the offsets at which the second and later blocks begin; the first begins
    // at 0 and is not listed. For "one two three four five", cut into five blocks, the offsets are
    // 4, 8, 14 and 19, and the first cut is substr(0, 3).
    std::vector<std::string> blocks;
    std::size_t start = 0;
    for (const std::size_t next : page.blockStarts) {
        // Offsets rise strictly, starting above 0. An offset equal to start would make the
        // unsigned length next - 1 - start wrap around, and the cut would take in the rest of the
        // text.
        EXPECT_GT(next, start);
        // The blank between two blocks belongs to neither, so the length below leaves it out.
        EXPECT_EQ(page.strText[next - 1], ' ');
        blocks.push_back(page.strText.substr(start, next - 1 - start));
        start = next;
    }
    // The rest after the last offset is the last block, or the whole text if there are no offsets.
    // Empty text yields no block at all, as the "no text" case expects.
    if (start < page.strText.size())
        blocks.push_back(page.strText.substr(start));
    return blocks;
}

TEST(PageTextTest, BlocksBeginWhereBlockElementsDo)
{
    using Texts = std::vector<std::string>;
    const struct
    {
        const char* name;
        std::string html;
        Texts blocks;
    } cases[] = {
        { "a navigation bar of links is one block, cells are blocks",
            "<div class=nav><a href=a>Previous</a> | <a href=b>Next</a></div><h1>Pumps</h1><p>A pump <b>moves</b> "
            "water.</p><table><tr><td>Home</td><td>Index</td></tr></table><p>&copy; 2020 Trovent</p>",
            { "Previous | Next", "Pumps", "A pump moves water.", "Home", "Index", "\xC2\xA9 2020 Trovent" } },
        { "line breaks and list items", "one<br>two<ul><li>three<li> four </ul>five",
            { "one", "two", "three", "four", "five" } },
        { "blanks between blocks and empty blocks make no block", "<p> </p>\n<div><p>a</p>\n\n</div><p></p><p>b</p>",
            { "a", "b" } },
        { "inline elements and blanks do not break", "a <span>b</span> <i>c</i>", { "a b c" } },
        { "hidden text breaks nothing", "<p>a<script>x</script>b</p>", { "ab" } },
        { "no text", "<p></p>", {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Whole lists are compared, so a surplus break fails as well as a missing one.
        EXPECT_EQ(Blocks(ExtractPageText(c.html)), c.blocks);
    }
}

// ---- gumbo, a full HTML5 tree builder, as the reference for which words a page shows ----

bool IsHiddenTag(GumboTag tag)
{
    // The title is listed because its text goes to strTitle and not into the text compared here.
    // Comments and processing instructions need no entry: gumbo keeps them as comment nodes, which
    // the walk passes over.
    return tag == GUMBO_TAG_SCRIPT || tag == GUMBO_TAG_STYLE || tag == GUMBO_TAG_NOSCRIPT || tag == GUMBO_TAG_TEMPLATE
        || tag == GUMBO_TAG_TITLE || tag == GUMBO_TAG_IFRAME || tag == GUMBO_TAG_NOEMBED || tag == GUMBO_TAG_NOFRAMES;
}

bool IsBlockTag(GumboTag tag)
{
    // These elements part words. Cells count as well as paragraphs: without TD, the row with cells
    // a and b would read "ab".
    switch (tag) {
    case GUMBO_TAG_P:
    case GUMBO_TAG_DIV:
    case GUMBO_TAG_BR:
    case GUMBO_TAG_LI:
    case GUMBO_TAG_UL:
    case GUMBO_TAG_OL:
    case GUMBO_TAG_TD:
    case GUMBO_TAG_TH:
    case GUMBO_TAG_TR:
    case GUMBO_TAG_TABLE:
    case GUMBO_TAG_H1:
    case GUMBO_TAG_H2:
    case GUMBO_TAG_H3:
    case GUMBO_TAG_H4:
    case GUMBO_TAG_H5:
    case GUMBO_TAG_H6:
    case GUMBO_TAG_DL:
    case GUMBO_TAG_DT:
    case GUMBO_TAG_DD:
    case GUMBO_TAG_PRE:
    case GUMBO_TAG_BLOCKQUOTE:
    case GUMBO_TAG_HR:
    case GUMBO_TAG_BODY:
    case GUMBO_TAG_CAPTION:
    case GUMBO_TAG_CENTER:
    case GUMBO_TAG_FORM:
    case GUMBO_TAG_OPTION:
    case GUMBO_TAG_SELECT:
        return true;
    // Anything else is inline and joins its neighbours: the page with "mis", "nested", "tags" and
    // "end" in crossed tags gives one word. A block element that a new sample page uses has to be
    // listed above, or its words stick to those around it.
    default:
        return false;
    }
}

std::vector<std::string> Words(const std::string& text)
{
    std::istringstream in(text);
    std::vector<std::string> words;
    // The extraction skips runs of white space, so neither the number of blanks between words nor
    // those at the ends matter.
    for (std::string word; in >> word;)
        words.push_back(word);
    return words;
}

// The words of the body by walking gumbo's tree (with an explicit stack).
std::vector<std::string> GumboWords(const std::string& html)
{
    // The nodes belong to output, so it is destroyed only after the walk, when all that is needed
    // has been copied into text.
    GumboOutput* output = gumbo_parse_with_options(&kGumboDefaultOptions, html.data(), html.size());
    std::string text;
    struct Step
    {
        const GumboNode* node;
        // A block element is visited twice: first to open it, then, with this set, once more after
        // its children.
        bool bClose;
    };
    std::vector<Step> stack { { output->root, false } };
    while (!stack.empty()) {
        // A copy, because pop_back ends the life of the stack's element and the pushes below may
        // move the others.
        const Step step = stack.back();
        stack.pop_back();
        const GumboNode* node = step.node;
        if (node->type == GUMBO_NODE_TEXT || node->type == GUMBO_NODE_WHITESPACE || node->type == GUMBO_NODE_CDATA) {
            // A no-break space, the bytes C2 A0, becomes a plain blank, since Words would not
            // split at it. The ++p inside steps onto the second byte and the loop's own moves past
            // it; p[1] is at worst the ending zero.
            for (const char* p = node->v.text.text; *p; ++p)
                text += (*p == '\xC2' && p[1] == '\xA0') ? (++p, ' ') : *p;
            continue;
        }
        // A hidden element is dropped with everything below it, as its children are never pushed.
        if (node->type != GUMBO_NODE_ELEMENT || IsHiddenTag(node->v.element.tag))
            continue;
        const bool bBlock = IsBlockTag(node->v.element.tag);
        // Reached on both visits, so a block has a blank on either side. A heading A followed by a
        // bare B gives " A B"; with the opening blank alone it would give " AB".
        if (bBlock)
            text += ' ';
        if (step.bClose)
            continue;
        // Pushed ahead of the children, so it is popped after the last of them and all they
        // contain.
        if (bBlock)
            stack.push_back({ node, true });
        const GumboVector& children = node->v.element.children;
        // The last child goes on first, so that the first is popped first and the text keeps the
        // page's order. Testing i before the decrement lets the unsigned counter stop at 0, also
        // when there are no children.
        for (unsigned i = children.length; i-- > 0;)
            stack.push_back({ static_cast<const GumboNode*>(children.data[i]), false });
    }
    gumbo_destroy_output(&kGumboDefaultOptions, output);
    return Words(text);
}

TEST(PageTextTest, SameWordsAsATreeBuilder)
{
    // No expected words are written down here, since gumbo supplies them for each page.
    const char* pages[] = {
        "<html><head><title>T</title><style>x</style></head><body><h1>Heading</h1><p>Para <a href=\"a.htm\">link</a>"
        " and <b>bold <i>both</i></b>.</p><ul><li>one<li>two</ul></body></html>",
        "<p>unclosed<p>paragraphs<div>and <span>divs</div> here",
        "<table><tr><td>a<td>b<tr><td>c</table>after",
        "<b>mis<i>nested</b>tags</i>end",
        "text &amp; &lt;refs&gt; &eacute;t&eacute; &#169; &#x41;&#66; &nbsp;x",
        "<!DOCTYPE html><!-- comment <p>not</p> --><p>shown</p><?pi hidden?>",
        "<script>if (a < b && c > d) document.write('<p>x</p>');</script><p>after script</p>",
        "<p>x</p><noscript><p>no scripts</p></noscript><template><p>template</p></template>visible",
        "<P CLASS=x>UPPER <B>CASE</B></P><BR>Tags",
        "<dl><dt>term<dd>definition</dl><pre>  pre   formatted\n text</pre>",
        "<select><option>first<option>second</select> <textarea>area text</textarea>",
        "<a title=\"x>y\" href=x>a</a> b<c d>e</c>f",
        "Help<br/>File<br>Text</br>End",
        "<h2>A</h2>B<h3>C</h3><hr>D<blockquote>E</blockquote>F",
    };
    for (const char* html : pages) {
        SCOPED_TRACE(html);
        // Words are compared, not strings: the walk leaves doubled blanks and blanks at the ends,
        // which ExtractPageText collapses and trims.
        EXPECT_EQ(Words(ExtractPageText(html).strText), GumboWords(html));
    }
}

} // namespace
