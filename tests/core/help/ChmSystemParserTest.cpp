/*
 * Checks how ParseChmSystemRecords merges the bytes of a help file's #SYSTEM, #WINDOWS and
 * #STRINGS records into one ChmSystemInfo. A single table pairs records built by hand with the
 * result expected, and one loop parses each row and compares six fields. The rows begin with
 * #SYSTEM alone, whole and damaged, go on to windows that supply what #SYSTEM leaves out, and end
 * with window records that are cut, miscounted or out of range. What cannot be read is expected as
 * an empty field, since the parser's result is the only outcome checked.
 */
#include "core/help/ChmSystemParser.h"

#include "ChmRecordBytes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

using namespace chmrecord;

// A row of the table. The rows fill it by position, so a field added anywhere but at the end
// shifts the values of every row.
struct Case
{
    const char* pszName;
    std::string system;
    std::string windows;
    std::string strings;
    ChmSystemInfo expected;
};

// All arguments but the first are strings, so two of them swapped still compile and only the row's
// check fails. The home topic comes last with a default because few rows have a window that names
// one.
ChmSystemInfo Info(std::uint32_t dwLcid, std::string title, std::string topic, std::string contents, std::string index,
    std::string home = {})
{
    ChmSystemInfo info;
    info.strHomeTopic = std::move(home);
    info.dwLcid = dwLcid;
    info.strTitle = std::move(title);
    info.strDefaultTopic = std::move(topic);
    info.strContentsFile = std::move(contents);
    info.strIndexFile = std::move(index);
    return info;
}

// Codes 0 to 4 carry the contents, the index, the default topic, the title and the locale. The
// first entry is the bytes 00 00, then 08 00, then the seven characters of toc.hhc and their NUL.
// Paths are expected back rooted and with slashes: sub\page.htm becomes /sub/page.htm.
const std::string kFull = Entry(0, Text("toc.hhc")) + Entry(1, Text("Index.hhk")) + Entry(2, Text("sub\\page.htm"))
    + Entry(3, Text("Titel")) + Entry(4, Locale(0x0407));

} // namespace

TEST(ChmSystemParserTest, Records)
{
    // Entry 5 names the default window, ignoring case: OTHER finds the window "other". Without it
    // the first window counts, even when a later one names more. #SYSTEM wins field by field, but
    // the home topic comes from the window alone in these rows. Damage keeps what was read before
    // it: a length of 200 with nine bytes left loses the topic, not the title. An entry of 0x6C
    // bytes ends where the home field would start, and then even its contents name at 0x60 is not
    // taken.
    const Case cases[] = {
        { "everything in #SYSTEM", System(kFull), {}, {},
            Info(0x0407, "Titel", "/sub/page.htm", "/toc.hhc", "/Index.hhk") },
        { "other entries are skipped", System(Entry(9, "compiler") + kFull + Entry(16, "font,8,0")), {}, {},
            Info(0x0407, "Titel", "/sub/page.htm", "/toc.hhc", "/Index.hhk") },
        { "nothing", {}, {}, {}, Info(0, "", "", "", "") },
        { "version only", System(""), {}, {}, Info(0, "", "", "", "") },
        { "an entry longer than the record ends the reading",
            System(Entry(3, Text("Titel")) + Le(2, 2) + Le(200, 2) + "index.htm"), {}, {},
            Info(0, "Titel", "", "", "") },
        { "a cut entry head", System(Entry(3, Text("Titel")) + Le(2, 2)), {}, {}, Info(0, "Titel", "", "", "") },
        { "a locale too short", System(Entry(4, Le(0x0407, 2))), {}, {}, Info(0, "", "", "", "") },
        { "texts without their NUL", System(Entry(3, "Titel") + Entry(2, "a.htm")), {}, {},
            Info(0, "Titel", "/a.htm", "", "") },
        { "texts end at the first NUL", System(Entry(3, std::string("Ti\0tel", 6))), {}, {},
            Info(0, "Ti", "", "", "") },
        { "a topic in another file stays as written", System(Entry(2, Text("other.chm::/a.htm"))), {}, {},
            Info(0, "", "other.chm::/a.htm", "", "") },
        { "paths never leave the root", System(Entry(0, Text("../../toc.hhc"))), {}, {},
            Info(0, "", "", "/toc.hhc", "") },
        { "the default window fills the gaps", System(Entry(5, Text("main")) + Entry(3, Text("Titel"))),
            Windows(2, 0xC4, Window(kOther, 0, kOtherContents, 0, 0) + Window(kMain, kTitle, kContents, kIndex, kHome)),
            kStrings, Info(0, "Titel", "/home.htm", "/win.hhc", "/win.hhk") },
        { "without a default window the first", System(""),
            Windows(2, 0xC4, Window(kOther, 0, kOtherContents, 0, 0) + Window(kMain, kTitle, kContents, kIndex, kHome)),
            kStrings, Info(0, "", "", "/other.hhc", "") },
        { "#SYSTEM wins over the window", System(kFull),
            Windows(1, 0xC4, Window(kMain, kTitle, kContents, kIndex, kHome)), kStrings,
            Info(0x0407, "Titel", "/sub/page.htm", "/toc.hhc", "/Index.hhk") },
        { "the window's home, beside its default topic", System(Entry(5, Text("main"))),
            Windows(1, 0xC4, Window(kMain, kTitle, kContents, kIndex, kHome, 0xC4, false, kStart)), kStrings,
            Info(0, "Window title", "/home.htm", "/win.hhc", "/win.hhk", "/Start.htm") },
        { "the window's home even when #SYSTEM names everything else", System(kFull),
            Windows(1, 0xC4, Window(kMain, 0, 0, 0, 0, 0xC4, false, kStart)), kStrings,
            Info(0x0407, "Titel", "/sub/page.htm", "/toc.hhc", "/Index.hhk", "/Start.htm") },
        { "the home of the window #SYSTEM names", System(Entry(5, Text("OTHER"))),
            Windows(
                2, 0xC4, Window(kMain, 0, 0, 0, 0, 0xC4, false, kStart) + Window(kOther, 0, kOtherContents, 0, kHome)),
            kStrings, Info(0, "", "/home.htm", "/other.hhc", "", "") },
        { "an entry that ends before the home field", System(""),
            Windows(1, 0x6C, Window(kMain, 0, kContents, 0, 0, 0x6C)), kStrings, Info(0, "", "", "", "") },
        { "a window's title when #SYSTEM has none", System(""), Windows(1, 0xC4, Window(kMain, kTitle, 0, 0, 0)),
            kStrings, Info(0, "Window title", "", "", "") },
        { "offsets beyond #STRINGS", System(""), Windows(1, 0xC4, Window(kMain, 5000, 0xFFFFFFFF, 5000, 0x7FFFFFFF)),
            kStrings, Info(0, "", "", "", "") },
        { "no #STRINGS", System(""), Windows(1, 0xC4, Window(kMain, kTitle, kContents, kIndex, kHome)), {},
            Info(0, "", "", "", "") },
        { "more windows counted than stored", System(""), Windows(1000000, 0xC4, Window(kMain, 0, kContents, 0, 0)),
            kStrings, Info(0, "", "", "/win.hhc", "") },
        { "a window cut short", System(""), Windows(1, 0xC4, Window(kMain, 0, kContents, 0, 0).substr(0, 0x50)),
            kStrings, Info(0, "", "", "", "") },
        { "entries too small to hold the fields", System(""), Windows(1, 0x20, Window(kMain, 0, kContents, 0, 0)),
            kStrings, Info(0, "", "", "", "") },
        { "an entry size of zero", System(""), Windows(5, 0, Window(kMain, 0, kContents, 0, 0)), kStrings,
            Info(0, "", "", "", "") },
        { "a window in UTF-16 is not read", System(""),
            Windows(1, 0xC4, Window(kMain, kTitle, kContents, kIndex, kHome, 0xC4, true)), kStrings,
            Info(0, "", "", "", "") },
        { "a cut #WINDOWS head", System(""), Le(1, 4) + Le(0xC4, 2), kStrings, Info(0, "", "", "", "") },
    };
    // The checks are EXPECTs, so a failing row reports all its wrong fields under its name and the
    // later rows still run.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszName);
        const ChmSystemInfo info = ParseChmSystemRecords(c.system, c.windows, c.strings);
        EXPECT_EQ(info.dwLcid, c.expected.dwLcid);
        EXPECT_EQ(info.strTitle, c.expected.strTitle);
        EXPECT_EQ(info.strDefaultTopic, c.expected.strDefaultTopic);
        // Stays empty when the window names no home. The parser does not put the default topic in
        // its place; the help library's details do.
        EXPECT_EQ(info.strHomeTopic, c.expected.strHomeTopic);
        EXPECT_EQ(info.strContentsFile, c.expected.strContentsFile);
        EXPECT_EQ(info.strIndexFile, c.expected.strIndexFile);
    }
}
