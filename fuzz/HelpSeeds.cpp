/*
 * Writes the starting inputs of the help-related fuzz targets, one folder per target below a root
 * path. MakeHelpSeeds stores the root first, and every writer then ends in Seed, which puts one
 * file into its target's folder. Fixed texts go out unchanged; the record seeds also need leading
 * split bytes that fall exactly on the borders between their parts, so they are padded until such
 * bytes exist. Help files are built from recipes, written whole, then opened again and taken apart
 * into seeds for the other targets. A help file that cannot be built or opened costs only its own
 * seeds and a line on stderr.
 */
#include "HelpSeeds.h"

#include "core/help/CChmFile.h"
#include "core/help/ChmRecordBytes.h"
#include "core/help/ChmSystemParser.h"
#include "core/html/CodePage.h"
#include "support/ChmFixture.h"
#include "support/TempDir.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The folder above all target folders. MakeHelpSeeds sets it before anything else, because Seed
// reads it on each call; a Seed call before that would write relative to the working folder.
std::string g_strRoot;

// A second seed of the same target and name replaces the first, since the stream truncates the
// file. Names must therefore differ within a target, which is why seeds taken from help files
// carry a tag in front.
void Seed(const std::string& target, const std::string& name, const std::string& bytes)
{
    // An existing folder is no error for create_directories, so each call may ask for it; a folder
    // that cannot be made throws and ends the seeding.
    const fs::path folder = fs::path(g_strRoot) / target;
    fs::create_directories(folder);
    // Binary mode and std::string keep NULs, line ends and invalid sequences exactly as given, and
    // the seeds depend on those bytes.
    std::ofstream(folder / name, std::ios::binary) << bytes;
}

// ---- pages ----

// As HTML Help Workshop writes a page.
const char* kWorkshopPage = "<!DOCTYPE HTML PUBLIC \"-//IETF//DTD HTML//EN\">\r\n<HTML>\r\n<HEAD>\r\n"
                            "<meta name=\"GENERATOR\" content=\"Microsoft&reg; HTML Help Workshop 4.1\">\r\n"
                            "<Title>Untitled</Title>\r\n</HEAD>\r\n<BODY>\r\nHello, world\r\n</BODY>\r\n</HTML>\r\n";

// UTF-8, as the page text extractor gets them.
const std::pair<const char*, std::string> kPages[] = {
    { "workshop.htm", kWorkshopPage },
    { "scripts.htm",
        "<html><head><title>Fenster &amp; Men&uuml;s</title><style>p{color:red}</style>"
        "<script type=\"text/javascript\">var s = '</p><b>x</b>'; if (a < b && c > d) document.write('<p>');"
        "</ScRiPt ><link rel=\"stylesheet\" href=\"../style.css\"></head><body><p>a<script>x()</script>b</p>"
        "<noscript>no scripts</noscript><template><p>t<template>u</template>v</template><!-- c --><!-->d<!--->e"
        "<!-- --!>f<![CDATA[hidden]]><?xml x?><iframe src=\"x.htm\">frame</iframe></body></html>" },
    { "entities.htm",
        "<title>\n  Die   Hilfe\t&amp; mehr </title><p>Gr&ouml;&szlig;e &amp; &lt;b&gt; &quot;x&quot; &#8364;&#x20ac; "
        "&#150; &euro; &notit; &AMP &unknown; & x a&nbsp;&nbsp;b\xC2\xA0"
        "c Hilfe&shy;datei &#2;&#3;&#0;&#x110000;"
        "&#xD800;&#99999999999; &eacute;t&eacute;</p>" },
    { "blocks.htm",
        "<div>one</div><div>two</div><p>th<b>re</b>e<br>four</p><ul><li>five<li>six</ul><table><tr><td>7</td>"
        "<td>8</td></tr><tr><th>9</th></tr></table><h1>ten</h1>el<i>e</i><span>ven</span><dl><dt>term<dd>def</dl>"
        "<pre>  pre   formatted\n text</pre><select><option>first<option>second</select>"
        "<textarea><b>&amp;</b></textarea><xmp><i>&amp;</i></xmp>a<plaintext><p>b</p>" },
    { "malformed.htm",
        "<P CLASS=x>a <b>b <i>c</b> d</i> e<p>f<td>g</tr>h</div>i a < b <= c <3 d< <a title=\"x > y\" href='p.htm'>"
        "link</a><img alt=\">\"><c d>e</c>Help<br/>File</br>End a<!-- b <p>c" },
    { "cut-tag.htm", "<html><body>a <p class=\"x" },
    { "utf8.htm",
        std::string("<html><head><meta charset=\"utf-8\"><title>Справка</title></head><body><p>Справка 表 "
                    "\xF0\x9F\x98\x80 \xC2\x85 a\x02"
                    "b\x03"
                    "c\x01\x7F d")
            + '\0' + "e</p></body></html>" },
};

// ---- charsets: the first byte picks the charset CharsetFuzzer decodes in besides the
// declared one (its list: 0 UTF-8, 1 CP1252, 2 CP1250, 3 CP1251, 4 CP1253, 5 CP1255,
// 6 CP1256, 7 CP1258, 8 CP874, 9 CP932, 10 CP936, 11 GB18030, 12 CP949, 13 CP950,
// 14 EUC-JP, 15 ISO-2022-JP, 16 UTF-16LE, 17 UTF-16BE, 18 KOI8-R, 19 unknown) ----

std::string Bytes(const char* data, std::size_t nSize)
{
    // The length is passed because the UTF-16 literals hold NULs, at which the plain constructor
    // would stop. It leaves out the literal's own terminator and must be recounted when a literal
    // changes: the little-endian seed has 20 bytes, a two-byte mark and nine units, while the
    // big-endian one has 15 and so ends in half a unit.
    return std::string(data, nSize);
}

// The body stays open so that the caller can append raw bytes in the declared charset. Everything
// added here is ASCII, so it reads the same in the single-byte and East Asian charsets of the
// list.
std::string Head(const std::string& meta)
{
    return "<html><head>" + meta + "<title>Hilfe</title></head><body>";
}

// The bytes, to be decoded in the charset of that number besides the declared one.
std::string In(int nCharset, const std::string& bytes)
{
    // The number becomes one raw byte, not a digit: In(9, ...) starts with the byte 0x09. It must
    // follow the order of the list above, so a change in that order changes the meaning of every
    // seed made here.
    return std::string(1, static_cast<char>(nCharset)) + bytes;
}

// Pairs of a seed name and its bytes, with the charset byte already in front. That byte need not
// agree with the declaration: "utf8-bom" asks for 17 while the text has a UTF-8 mark and declares
// windows-1251, so three sources contradict each other.
std::vector<std::pair<std::string, std::string>> CharsetSeeds()
{
    // Gathers every possible first byte with a sample of second bytes, for the charsets that use
    // lead and trail bytes.
    std::string allPairs;
    for (int i = 0; i < 256; ++i) {
        // Steps of 37 give the seven second bytes 0, 37, 74, 111, 148, 185 and 222, spread over
        // the low, middle and high ranges. With 256 first bytes that makes 1792 pairs or 3584
        // bytes, where all pairs would take 128 KiB.
        for (int j = 0; j < 256; j += 37)
            allPairs += { static_cast<char>(i), static_cast<char>(j) };
    }
    // Some literals are split after a hex escape because the escape would otherwise swallow
    // following letters that are hex digits: "\xFF" followed directly by "b" would be read as one
    // overlong escape. In the ISO-2022-JP seed the 1100 blanks push the declaration beyond the
    // first 1024 bytes, the stretch that the HTML standard's prescan looks at.
    return {
        { "utf8-meta",
            In(0,
                Head("<meta charset=\"utf-8\">")
                    + "Größe 表 \xF0\x9F\x98\x80 a\xFF"
                      "b\xC3"
                      "c") },
        { "cp1251-unquoted", In(3, Head("<META CHARSET=windows-1251>") + "\xD1\xEF\xF0\xE0\xE2\xEA\xE0") },
        { "cp1252-http-equiv",
            In(1,
                Head("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=iso-8859-1\">")
                    + "Gr\xF6\xDF"
                      "e \xE4ndern \x80 \x84x\x93 \x81\x8D\x8F\x90\x9D") },
        { "cp932-content-first",
            In(9,
                Head("<META CONTENT=\"text/html; CHARSET=Shift_JIS\" HTTP-EQUIV=\"content-type\">")
                    + "\x95\x5C\x83\x5C\x94\x5C\x83\x77\x83\x8B\x83\x76\x85\x40"
                      "A\xFF\x82\xA0\x82") },
        { "cp936-quoted",
            In(10,
                Head("<meta http-equiv=content-type content='text/html;charset=\"gb2312\"'>") + "\xC4\xBF\xC2\xBC") },
        { "cp950-blanks",
            In(13,
                Head("<meta http-equiv=\"Content-Type\" content=\"text/html; charset = big5 \">")
                    + "\xBB\xA1\xA9\xFA") },
        { "cp949-skipped-label",
            In(12, Head("<meta charset=\"x-klingon\"><meta charset=\"euc-kr\">") + "\xB5\xB5\xBF\xF2\xB8\xBB") },
        { "gb18030", In(11, Head("<meta charset=gb18030>") + "\x81\x30\x81\x30\x95\x32\x82\x36\xC4\xBF") },
        { "cp1253", In(4, Head("<meta charset=windows-1253>") + "\xC2\xEF\xDE\xE8\xE5\xE9\xE1") },
        { "cp1255", In(5, Head("<meta charset=windows-1255>") + "\xF2\xE6\xF8\xE4\xC9\xCA") },
        { "cp1256", In(6, Head("<meta charset=windows-1256>") + "\xE3\xD3\xC7\xDA\xCF\xC9") },
        { "cp1258", In(7, Head("<meta charset=windows-1258>") + "Tr\xF2\xDE gi\xFAp") },
        { "cp874", In(8, Head("<meta charset=tis-620>") + "\xA4\xD9\xE8\xC1\xD7\xCD") },
        { "cp1250", In(2, Head("<meta charset=Windows-1250>") + "Pomoc \xB9\xEA\xB3") },
        { "koi8r", In(18, Head("<meta charset=koi8-r>") + "\xF3\xD0\xD2\xC1\xD7\xCB\xC1") },
        { "euc-jp-hidden",
            In(14,
                Head("<!-- <meta charset=\"utf-8\"> --><script>document.write('<meta charset=utf-8>')</script>"
                     "<a title='<meta charset=utf-8>'>x</a>")
                    + "\xC9\xBD\x8E\xB1\x8F\xB0\xA1") },
        { "iso-2022-jp-beyond-prescan",
            In(15,
                "<html>" + std::string(1100, ' ') + "<meta charset=\"utf-8\">\x1B$B%X%k%W\x1B(B \x1B$B\x7F\x1B(J\\") },
        { "xml-declaration",
            In(19,
                "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><html>Gr\xF6\xDF"
                "e") },
        { "xml-and-meta", In(19, "<?xml version='1.0' encoding='utf-8'?><meta charset=\"windows-1251\">\xD1") },
        { "utf8-bom", In(17, "\xEF\xBB\xBF" + Head("<meta charset=\"windows-1251\">") + "Hilfe") },
        // A surrogate pair, then a lone high surrogate.
        { "utf16le-bom",
            In(16,
                Bytes("\xFF\xFE<\0h\0>\0H\0\xE4\0=\xD8\0\xDE\0\xD8"
                      "a\0",
                    20)) },
        { "utf16be-bom-odd", In(17, Bytes("\xFE\xFF\0<\0h\0>\0H\0\xE4\xD8=\0", 15)) },
        { "utf16-in-markup", In(16, Head("<meta charset=\"utf-16\">") + "Hilfe") },
        { "cut-meta", In(18, "<meta charset=\"utf-8") },
        { "all-byte-pairs", In(11, allPairs) },
    };
}

// ---- contents and index files, UTF-8 as the parser gets them ----

// As HTML Help Workshop writes a contents file: site properties, nested lists, entities.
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
                                "\t\t\t<param name=\"Name\" value=\"Fenster &amp; Men\xC3\xBCs\">\r\n"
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

// As it writes an index: a keyword with two topics, a sub-keyword, a See Also.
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

// The strings go in unescaped, so a caller may pass entities or raw bytes of any charset, but a
// double quote would end the attribute early. The list item is left without its end tag, as in the
// Workshop's own files.
std::string Item(const std::string& name, const std::string& local)
{
    // An empty local leaves the whole parameter out instead of writing an empty value, which gives
    // an entry with a name and no topic, such as "B" in the stray seed.
    return "<li><object type=\"text/sitemap\"><param name=\"Name\" value=\"" + name + "\">"
        + (local.empty() ? "" : "<param name=\"Local\" value=\"" + local + "\">") + "</object>";
}

// Pairs of a file name and its text. The ending tells contents (.hhc) from index (.hhk) for the
// reader of the folder; the texts themselves carry no such mark.
std::vector<std::pair<std::string, std::string>> SitemapSeeds()
{
    std::string deep;
    // Opens 80 lists inside each other, L0 to L79, and closes none, so the parser meets deep
    // nesting and a missing end at once.
    for (int i = 0; i < 80; ++i)
        deep += "<ul>" + Item("L" + std::to_string(i), "l" + std::to_string(i) + ".htm");
    return {
        { "workshop.hhc", kWorkshopContents },
        { "workshop.hhk", kWorkshopIndex },
        { "no-end-tags.hhc",
            "<ul><li><object type=text/sitemap><param name=Name value=A><param name=Local value=a.htm>"
            "<li><object type=text/sitemap><param name=Name value=B><param name=Local value=b.htm></ul>" },
        { "upper-case-quotes.hhc",
            "<UL><LI><OBJECT TYPE='text/sitemap'><PARAM NAME='name' VALUE='A b'><PARAM NAME='LOCAL'VALUE='a.htm'>"
            "</OBJECT><LI><OBJECT TYPE=\"TEXT/SITE PROPERTIES\"><param name=\"Name\" value=\"C\"></OBJECT></UL>" },
        { "stray.hhc",
            "junk <b>bold</b><ul><param name=\"Name\" value=\"X\">text<li> more <object type=\"text/sitemap\">words"
            "<param name=\"Name\" value=\"A\"><p>para</p></object><param name=\"Local\" value=\"a.htm\"></li></ul>"
            "</ul></ul> tail<ul><ul>"
                + Item("B", "") + "</ul><!-- " + Item("X", "x.htm") + " -->" },
        { "values.hhk",
            "<ul><li><object type=\"text/sitemap\"><param name=\"Name\" value=\"  Gr&ouml;&szlig;e\r\n  &lt;und&gt; "
            "&#8364;&#x20AC; &amp \"><param name=\"Local\" value=\" a&amp;b.htm \"><param name=\"URL\" value=\"u.htm\">"
            "</object>"
                + Item("K", "k.htm")
                + "<ul><li><object type=\"text/sitemap\"><param name=\"Name\" value=\"S1\">"
                  "<param name=\"Name\" value=\"T1\"><param name=\"Local\" value=\"t1.htm\"><param name=\"Local\" "
                  "value=\"t2.htm\"></object>"
                + Item("S2", "/sub/t3.htm#x") + Item("Web", "http://example.com/a.htm") + Item("Mail", "mailto:a@b")
                + Item("Other", "ms-its:other.chm::/p.htm") + "</ul></ul>" },
        { "see-also.hhk",
            "<ul><li><object type=\"text/sitemap\"><param name=\"Name\" value=\"Ausgabe\">"
            "<param name=\"See Also\" value=\"Drucken\"><param name=\"Local\" value=\"p.htm\"></object>"
            "<li><object type=\"text/sitemap\"><param name=\"Name\" value=\"Leer\"><param name=\"See Also\" value=\"\">"
            "</object></ul>" },
        { "left-open.hhc", "<ul>" + Item("A", "a.htm") + "<ul>" + Item("B", "b.htm") + "<ul><li><object>" },
        { "cut-off.hhc",
            "<ul><li><object type=\"text/sitemap\"><param name=\"Name\" value=\"A\"><param name=\"Local\" va" },
        { "deep.hhc", deep },
    };
}

// ---- #SYSTEM, #WINDOWS and #STRINGS, as the parser's tests make them ----

using namespace chmrecord;

// The byte that makes ChmSystemFuzzer's split (size * byte / 255) end exactly at nPart;
// -1 when none does.
int SplitByte(std::size_t nTotal, std::size_t nPart)
{
    // Nothing to split: every byte gives 0, so 0 serves for an empty part and no byte for a longer
    // one. The division below also needs a total above zero.
    if (nTotal == 0)
        return nPart == 0 ? 0 : -1;
    // Rounds up to the smallest byte whose split reaches nPart. For a part of 100 in a total of
    // 1020 this is 25, and 1020 * 25 / 255 is exactly 100.
    const std::size_t nByte = (nPart * 255 + nTotal - 1) / nTotal;
    // The split grows with the byte, so when the smallest candidate overshoots, no other can fit.
    // A part of 100 in 1000 gives 26, which splits at 101, hence -1. A part longer than the total
    // would need a byte above 255 and is refused as well.
    return nByte <= 255 && nTotal * nByte / 255 == nPart ? static_cast<int>(nByte) : -1;
}

// One input of the #SYSTEM target: two split bytes, then the three records. Trailing NULs,
// which the parser ignores there, go into #WINDOWS and #STRINGS until a split falls exactly
// on the records' borders.
void SeedRecords(
    const std::string& name, const std::string& system, const std::string& windows, const std::string& strings)
{
    // Tries paddings from the smallest up, with #STRINGS in the inner loop, so #WINDOWS gets the
    // fewest NULs for which a fit exists. #SYSTEM is not padded; its border is met only by
    // changing the total.
    for (std::size_t nWindowsPad = 0; nWindowsPad < 256; ++nWindowsPad) {
        // Empty #WINDOWS stays empty, because padding would turn a help file without that record
        // into one whose record is all NULs. The outer loop then repeats the same attempts, which
        // matters only when none fits.
        const std::string paddedWindows = windows.empty() ? windows : windows + std::string(nWindowsPad, '\0');
        for (std::size_t nStringsPad = 0; nStringsPad < 256; ++nStringsPad) {
            const std::string paddedStrings = strings + std::string(nStringsPad, '\0');
            const std::size_t nRest = system.size() + paddedWindows.size() + paddedStrings.size();
            // The first byte divides all three records, the second only what is left after
            // #SYSTEM, so the two totals differ. The split bytes themselves are counted in
            // neither.
            const int nFirst = SplitByte(nRest, system.size());
            const int nSecond = SplitByte(nRest - system.size(), paddedWindows.size());
            if (nFirst >= 0 && nSecond >= 0) {
                // The braces make a string of exactly these two characters. Values above 127 keep
                // their bit pattern through the cast to char, and the target reads them back as
                // unsigned bytes.
                Seed("chm_system", name,
                    std::string { static_cast<char>(nFirst), static_cast<char>(nSecond) } + system + paddedWindows
                        + paddedStrings);
                return;
            }
        }
    }
    // Reached when no padding up to 255 NULs on either record fits. The seed is then left out
    // rather than written with shifted borders, and the run goes on.
    std::fprintf(stderr, "t7fuzzseeds: no split for the records of %s\n", name.c_str());
}

// One input of the context-id target: a split byte, then #IVB and #STRINGS, the latter
// padded with NULs until the split falls on the border.
void SeedContextIds(const std::string& name, const std::string& ivb, const std::string& strings)
{
    // One border needs one loop. With 100 bytes of #IVB and 900 of #STRINGS, the first fit comes
    // at 20 NULs: the total is then 1020 and the split byte 25. The padding goes behind the
    // strings, so offsets into them stay valid.
    for (std::size_t nPad = 0; nPad < 256; ++nPad) {
        const std::string padded = strings + std::string(nPad, '\0');
        const int nSplit = SplitByte(ivb.size() + padded.size(), ivb.size());
        if (nSplit >= 0) {
            Seed("chm_context", name, std::string(1, static_cast<char>(nSplit)) + ivb + padded);
            return;
        }
    }
    std::fprintf(stderr, "t7fuzzseeds: no split for the context ids of %s\n", name.c_str());
}

void ContextIdSeeds()
{
    // The leading NUL makes offset 0 an empty string and puts the first path at offset 1, which
    // the ids below refer to.
    const std::string names = std::string(1, '\0') + Text("/home/me/proj/a.htm") + Text("sub\\B.htm#part");
    // The 24 covers the three pairs of id and offset that follow. Id 10 points to the first path
    // at offset 1, while id 30 points to 5000, far beyond the names even with full padding.
    SeedContextIds("pairs", Le(24, 4) + Le(10, 4) + Le(1, 4) + Le(20, 4) + Le(21, 4) + Le(30, 4) + Le(5000, 4), names);
    // Announces 800 where only one whole pair and half of another follow, so the reader must stop
    // at the end of the data and not at the announced length.
    SeedContextIds("count-beyond", Le(800, 4) + Le(7, 4) + Le(1, 4) + Le(8, 4), names);
}

void SystemSeeds()
{
    // The entries shared by the first seed: contents, index, default topic, title and locale. The
    // topic has a backslash, as a path written on Windows may have.
    const std::string full = Entry(0, Text("toc.hhc")) + Entry(1, Text("Index.hhk")) + Entry(2, Text("sub\\page.htm"))
        + Entry(3, Text("Titel")) + Entry(4, Locale(0x0407));
    SeedRecords("system-only", System(Entry(9, "compiler") + full + Entry(16, "font,8,0")), {}, {});
    // Two windows, with the kMain one second, so a reader that simply takes the first window gets
    // the wrong one.
    SeedRecords("default-window", System(Entry(5, Text("main")) + Entry(3, Text("Titel"))),
        Windows(2, 0xC4, Window(kOther, 0, kOtherContents, 0, 0) + Window(kMain, kTitle, kContents, kIndex, kHome)),
        kStrings);
    // Here #SYSTEM has no entries, so whatever the parser finds must come from the window.
    SeedRecords("window-unicode", System(""),
        Windows(1, 0xC4, Window(kMain, kTitle, kContents, kIndex, kHome, 0xC4, true)), kStrings);
    // Claims a million windows where one follows, and gives that one string offsets of 5000 and
    // 0xFFFFFFFF, both outside #STRINGS. The second also wraps around if a length is added to it
    // in 32 bits.
    SeedRecords(
        "window-offsets-beyond", System(""), Windows(1000000, 0xC4, Window(kMain, 5000, 0xFFFFFFFF, 0, 0)), kStrings);
    // Default topics that climb out of the help file or lead into another one, a title with a NUL
    // inside, and a last entry that announces 200 bytes where 9 follow. #WINDOWS ends before its
    // first window.
    SeedRecords("cut-entries",
        System(Entry(2, Text("../../a.htm")) + Entry(2, Text("other.chm::/a.htm")) + Entry(3, std::string("Ti\0tel", 6))
            + Le(2, 2) + Le(200, 2) + "index.htm"),
        Le(1, 4) + Le(0xC4, 2), kStrings);
}

// ---- help files ----

std::string SafeName(std::string name)
{
    // Flattens a path inside the help file into one file name, since a slash would ask for a
    // subfolder that Seed does not make.
    for (char& c : name) {
        if (c == '/' || c == ' ' || c == '\\')
            c = '_';
    }
    // Paths in a help file begin with a slash, which has become an underscore by now, so
    // "/ui/window.htm" ends up as "ui_window.htm". Only one leading underscore is dropped.
    return name.empty() || name[0] != '_' ? name : name.substr(1);
}

bool EndsWith(const std::string& text, const std::string& end)
{
    // The size test comes first because the subtraction is unsigned and would wrap for a text
    // shorter than the ending. The comparison respects case, so ".HTM" does not count as ".htm".
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// What the program reads from a help file: its records, and its contents, index and pages
// decoded as the viewer decodes them.
void SeedFromHelpFile(const std::string& strPath, const std::string& strTag)
{
    CChmFile file;
    std::string strError;
    if (!file.Open(strPath, strError)) {
        std::fprintf(stderr, "t7fuzzseeds: %s\n", strError.c_str());
        return;
    }
    // Bounds each record and each page, which keeps the seeds small; larger pages are passed over
    // and not cut.
    constexpr std::size_t kMaxSize = 64 * 1024;
    // A record that cannot be had becomes an empty string, so a file without windows still gives a
    // #SYSTEM seed.
    const std::string system = file.ReadRecord("/#SYSTEM", kMaxSize).value_or("");
    const std::string windows = file.ReadRecord("/#WINDOWS", kMaxSize).value_or("");
    const std::string strings = file.ReadRecord("/#STRINGS", kMaxSize).value_or("");
    SeedRecords(strTag, system, windows, strings);
    // Unlike the others, a missing #IVB gives no seed at all, as there would be no ids to look up.
    if (const auto ivb = file.ReadRecord("/#IVB", kMaxSize))
        SeedContextIds(strTag, *ivb, strings);
    // The code page of the help file's language is the fallback for texts that declare no charset,
    // which is common for contents and index files.
    const std::string codePage = CodePageForLcid(ParseChmSystemRecords(system, windows, strings).dwLcid);

    std::vector<ChmObject> objects;
    // The record seeds are already written at this point and stay; only the seeds from contents,
    // index and pages are lost.
    if (file.List(objects, strError) != ChmStatus::Ok)
        return;
    for (const ChmObject& object : objects) {
        std::string bytes;
        // The listed size is tested before reading, so a large object is not unpacked in vain. One
        // unreadable object does not stop the rest.
        if (object.nSize > kMaxSize || file.Read(object.strPath, kMaxSize, bytes, strError) != ChmStatus::Ok)
            continue;
        const std::string name = strTag + "-" + SafeName(object.strPath);
        const std::string declared = DeclaredCharset(bytes);
        // A declaration in the text wins over the language's code page. The sitemap and pagetext
        // targets take UTF-8, so they get this decoded text.
        const std::string text = DecodeToUtf8(bytes, declared.empty() ? codePage : declared);
        if (EndsWith(object.strPath, ".hhc") || EndsWith(object.strPath, ".hhk")) {
            Seed("sitemap", name, text);
        } else if (EndsWith(object.strPath, ".htm") || EndsWith(object.strPath, ".html")) {
            Seed("pagetext", name, text);
            // The charset target does the decoding itself and therefore gets the undecoded bytes,
            // with 1 in front, CP1252 in its list.
            Seed("charset", name, "\x01" + bytes);
        }
    }
}

std::string Cp1252(const std::string& utf8)
{
    // The few German letters the recipes use.
    std::string out;
    // Only the two-byte form of the small u umlaut is turned into its single CP1252 byte; other
    // bytes are copied as they are. A recipe text with further letters outside ASCII needs its own
    // case here.
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        // At the last byte, compare sees a single character, which cannot equal the two-byte
        // sequence, so it does not read past the end.
        if (utf8.compare(i, 2, "\xC3\xBC") == 0) {
            out += '\xFC';
            ++i;
        } else {
            out += utf8[i];
        }
    }
    return out;
}

// Each name serves three times: as the file name of the built help file, as the tag of the seeds
// taken from it, and, for "simple", as the mark by which HelpFileSeeds finds the file to damage.
std::vector<std::pair<std::string, ChmRecipe>> HelpFileRecipes()
{
    ChmRecipe german;
    german.dwLcid = 0x0407;
    german.strTitle = "Hilfe f\xFCr T7";
    german.strDefaultTopic = "intro.htm";
    german.bFullTextSearch = true;
    // The contents text declares no charset, so its bytes must be in the code page that belongs to
    // the language set above. The index is pure ASCII and needs no conversion.
    german.strContents = Cp1252(kWorkshopContents);
    german.strIndex = kWorkshopIndex;
    // The page names are the ones the contents and index link to, so those links find a topic. The
    // pages are taken from kPages by position; a new entry in the middle of that table would shift
    // them.
    german.pages = { { "intro.htm", kWorkshopPage }, { "ui/window.htm", Cp1252(kPages[1].second) },
        { "appendix.htm", kPages[2].second }, { "print.htm", kPages[3].second }, { "setup.htm", kPages[4].second },
        { "preview.htm", "<p>Vorschau</p>" } };
    // The page stored as ui/window.htm links to "../style.css", which is this file in the root.
    german.extraFiles = { { "style.css", "p { margin: 0 }\n" } };

    // The Cyrillic counterpart: title and contents are CP1251 bytes that only the language
    // explains, while the page declares its charset itself. The contents file has a name with
    // blanks, which SafeName must replace.
    ChmRecipe russian;
    russian.dwLcid = 0x0419;
    russian.strTitle = "\xD1\xEF\xF0\xE0\xE2\xEA\xE0";
    russian.strContentsName = "Table of Contents.hhc";
    russian.strContents = "<ul>" + Item("\xD1\xEF\xF0\xE0\xE2\xEA\xE0", "page.htm") + "</ul>";
    russian.pages = { { "page.htm",
        "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1251\"><title>"
        "\xD1\xEF\xF0\xE0\xE2\xEA\xE0</title></head><body>\xCF\xF0\xE8\xE2\xE5\xF2</body></html>" } };

    return { { "simple", SimpleChmRecipe() }, { "german", german }, { "russian", russian } };
}

void HelpFileSeeds(const std::string& strShared)
{
    // Must live to the end of the function, since the damaged copies are made from a file inside
    // it.
    const TempDir dir;
    // Stays empty when the simple file was not built, and the damaged variants are then skipped.
    std::string strSimple;
    for (const auto& [name, recipe] : HelpFileRecipes()) {
        const std::string strPath = BuildChm(dir, recipe, name + ".chm");
        if (strPath.empty()) {
            std::fprintf(
                stderr, "t7fuzzseeds: chmcmd could not make %s.chm; the help file seeds are left out\n", name.c_str());
            // Gives up at the first failure, as the remaining recipes need the same tool. Files
            // built before it keep their seeds, and the shared folder below is still read.
            break;
        }
        Seed("chm_child", name + ".chm", ReadWholeFile(strPath));
        SeedFromHelpFile(strPath, name);
        if (name == "simple")
            strSimple = strPath;
    }
    // Damaged files reach the program's side of every failure; chmlib may end the helper on them.
    if (!strSimple.empty()) {
        // These seeds go only to chm_child, the target that takes a whole file; they are not
        // opened here, so damage cannot disturb the seeding itself.
        for (const ChmDamage damage : { ChmDamage::Truncated, ChmDamage::SignatureThenRandom,
                 ChmDamage::CompressedContent, ChmDamage::DirectoryChunks }) {
            const std::string name = std::string("damaged-") + ChmDamageName(damage) + ".chm";
            const std::string strPath = MakeDamagedChm(dir, strSimple, damage, name);
            if (!strPath.empty())
                Seed("chm_child", name, ReadWholeFile(strPath));
        }
    }

    // With the error code, a missing folder is an ordinary answer and not an exception, so the
    // shared files are optional.
    std::error_code ec;
    if (strShared.empty() || !fs::is_directory(fs::path(strShared) / "chm", ec))
        return;
    for (const auto& entry : fs::directory_iterator(fs::path(strShared) / "chm", ec)) {
        // Shared files are only taken apart, not copied whole to chm_child. The "shared-" in the
        // tag keeps their seeds from replacing those of a recipe with the same name.
        if (entry.path().extension() == ".chm")
            SeedFromHelpFile(entry.path().string(), "shared-" + entry.path().stem().string());
    }
}

} // namespace

// ---- web archives ----

const std::pair<const char*, std::string> kArchives[] = {
    { "saved.mht",
        "MIME-Version: 1.0\r\nContent-Type: multipart/related;\r\n\ttype=\"text/html\";\r\n"
        "\tboundary=\"----=_NextPart_000\"; start=\"<page@x>\"\r\n\r\npreamble\r\n------=_NextPart_000\r\n"
        "Content-Type: text/html;\r\n\tcharset=\"windows-1252\"\r\nContent-Transfer-Encoding: quoted-printable\r\n"
        "Content-ID: <page@x>\r\nContent-Location: file:///C:/a.htm\r\n\r\n<p class=3D\"x\">Temp=E9rature =\r\n"
        "coup=E9e=\r\n</p>\r\n------=_NextPart_000\r\nContent-Type: image/gif\r\nContent-Transfer-Encoding: base64\r\n"
        "\r\nR0lG\r\nODlh\r\n------=_NextPart_000--\r\n" },
    { "nested.mht",
        "Content-Type: multipart/related; boundary=o\n\n--o\nContent-Type: multipart/alternative; boundary=i\n\n"
        "--i\nContent-Type: text/plain\n\nplain\n--i\nContent-Type: text/html\n\n<p>rich</p>\n--i--\n--o\n"
        "Content-Type: text/css\n\np{}\n--o" },
    { "single.mht",
        "Content-Type: text/html; charset=utf-8\r\nContent-Transfer-Encoding: 8bit\r\n\r\n<p>\xC3\xA9</p>" },
};

// An empty strShared means that there are no shared help files.
void MakeHelpSeeds(const std::string& strRoot, const std::string& strShared)
{
    // Has to come before the first Seed call, which builds its path from it.
    g_strRoot = strRoot;
    for (const auto& [name, html] : kPages)
        Seed("pagetext", name, html);
    for (const auto& [name, bytes] : CharsetSeeds())
        Seed("charset", name, bytes);
    for (const auto& [name, text] : SitemapSeeds())
        Seed("sitemap", name, text);
    for (const auto& [name, bytes] : kArchives)
        Seed("mht", name, bytes);
    SystemSeeds();
    ContextIdSeeds();
    // Comes last because it alone depends on an outside tool and on files from elsewhere; the
    // seeds above are complete by then, whatever happens here.
    HelpFileSeeds(strShared);
}
