/*
 * Tests the help library from the outside: its helpers for types, charsets, hosts and error pages
 * first, then CHelpLibrary itself on help files that each test compiles into a temporary
 * directory. A library is given the folder of installed files; opening a file yields a host name,
 * and that host is the key for the details, objects, contents and index asked for afterwards. Some
 * tests alter a compiled file before opening it, to get names the compiler would not write. Files
 * must therefore be built and altered before the library opens them.
 */
#include "core/helpview/CHelpLibrary.h"

#include "support/ChmFixture.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace {

TEST(HelpObjectTypes, ComeFromTheNameIgnoringCase)
{
    // Only the last extension counts, so /x.css.bak is not a style sheet, and a name without one
    // gets the general binary type. The same type is expected for .stylesheet, because the name
    // alone does not say what a page wants it for.
    const std::pair<const char*, const char*> cases[] = {
        { "/a.htm", "text/html" },
        { "/A.HTML", "text/html" },
        { "/s/style.CSS", "text/css" },
        { "/x.js", "text/javascript" },
        { "/p.GIF", "image/gif" },
        { "/p.jpeg", "image/jpeg" },
        { "/p.svg", "image/svg+xml" },
        { "/readme", "application/octet-stream" },
        { "/x.css.bak", "application/octet-stream" },
        { "/style.stylesheet", "application/octet-stream" },
        { "/Page.MHT", "text/html" },
        { "/page.mhtml", "text/html" },
    };
    for (const auto& [path, type] : cases)
        EXPECT_EQ(MimeTypeForPath(path), type) << path;
}

TEST(HelpObjectTypes, CodePagesHaveTheirWebNames)
{
    // The prefix is accepted in either case. An empty result means that there is no web name to
    // give: CP12 must not pass as the start of CP1252.
    const std::pair<const char*, const char*> cases[] = {
        { "CP1252", "windows-1252" },
        { "cp1251", "windows-1251" },
        { "CP1250", "windows-1250" },
        { "CP932", "shift_jis" },
        { "CP936", "gbk" },
        { "CP949", "euc-kr" },
        { "CP950", "big5" },
        { "CP874", "windows-874" },
        { "UTF-8", "utf-8" },
        { "KOI8-R", "" },
        { "CP12", "" },
    };
    for (const auto& [codePage, web] : cases)
        EXPECT_EQ(WebCharsetName(codePage), web) << codePage;
}

TEST(HelpHosts, AreTheLowerCasedNameOrAHexFormThatIsAValidHost)
{
    // A name made of plain host characters is only lower-cased. Any other becomes x- and the hex
    // of its bytes: "a b.chm" is 61 20 62 2e 63 68 6d.
    EXPECT_EQ(HostForFileName("T7I10T12_eng.chm"), "t7i10t12_eng.chm");
    EXPECT_EQ(HostForFileName("a b.chm"), "x-6120622e63686d");
    // A plain name that begins with x- is turned into hex as well; otherwise it could equal the
    // host of a different file.
    EXPECT_EQ(HostForFileName("x-1.chm").rfind("x-", 0), 0u);
    EXPECT_NE(HostForFileName("x-1.chm"), "x-1.chm"); // no plain name looks like a hex one
    // A leading dot would make an empty label, a slash or colon would end the host within an
    // address, and ä is not ASCII. The empty name must still give a host.
    for (const char* name : { "..chm", ".hidden.chm", "ä.chm", "a/b.chm", "a:b.chm", "" }) {
        const std::string host = HostForFileName(name);
        EXPECT_EQ(host.rfind("x-", 0), 0u) << name;
    }
    // Long names are cut into labels of at most 60 characters.
    const std::string host = HostForFileName(std::string(90, '!') + ".chm");
    // The 94 bytes of the name make 188 hex digits, so at 60 to a label they need at least four
    // labels. The count restarts at each dot, and 63 is the longest label DNS allows.
    std::size_t nLabel = 0;
    for (const char c : host) {
        nLabel = c == '.' ? 0 : nLabel + 1;
        EXPECT_LE(nLabel, 63u);
    }
}

TEST(HelpErrorPages, EscapeWhatTheyShow)
{
    // The ampersand has to be escaped too, or text that already looks like an entity would be
    // shown as the character it names.
    const std::string page = ErrorPage("<b>", "a & \"b\" <script>");
    EXPECT_NE(page.find("&lt;b&gt;"), std::string::npos);
    EXPECT_NE(page.find("a &amp; &quot;b&quot; &lt;script&gt;"), std::string::npos);
    EXPECT_EQ(page.find("<script>"), std::string::npos);
}

// Three copies of one simple file in different places: CHM is the folder the tests pass as the
// installed files, "other" holds a file opened by its path, and Outside.chm lies above both, where
// no link may reach.
class HelpLibraryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_strFolder = m_dir.MakeDir("CHM");
        m_strOther = m_dir.MakeDir("other");
        // The disk names have capitals, so the tests can tell the spelling on disk from the
        // lower-cased host.
        ASSERT_FALSE(BuildChm(m_dir, SimpleChmRecipe(), "CHM/Simple.chm").empty());
        ASSERT_FALSE(BuildChm(m_dir, SimpleChmRecipe(), "other/Beside.chm").empty());
        ASSERT_FALSE(BuildChm(m_dir, SimpleChmRecipe(), "Outside.chm").empty());
    }

    TempDir m_dir;
    std::string m_strFolder;
    std::string m_strOther;
};

TEST_F(HelpLibraryTest, OpensAFileAndServesItsObjectsWithTheirTypes)
{
    CHelpLibrary library(m_strFolder);
    std::string host;
    std::string error;
    // The name is given in another case than on disk, and the file must be found even where the
    // file system tells cases apart.
    ASSERT_TRUE(library.OpenFile(m_strFolder + "/simple.CHM", host, error)) << error;
    EXPECT_EQ(host, "simple.chm");
    const HelpFileDetails* details = library.Details("SIMPLE.chm");
    ASSERT_NE(details, nullptr);
    // The details keep the name as the disk spells it, while the host is lower-cased and Details
    // takes it in any case.
    EXPECT_EQ(details->strName, "Simple.chm");
    EXPECT_EQ(details->strTitle, "Simple help");
    EXPECT_EQ(details->strDefaultTopic, "/index.htm");

    HelpObject object;
    // Dot segments are resolved before the lookup, so /sub/../index.htm reads /index.htm.
    ASSERT_EQ(library.Read(host, "/sub/../index.htm", object, error), ChmStatus::Ok) << error;
    EXPECT_EQ(object.strMimeType, "text/html; charset=windows-1252");
    EXPECT_NE(object.bytes.find("Welcome."), std::string::npos);
    // Object names are matched ignoring case. A style sheet's type carries no charset, unlike the
    // page's above.
    ASSERT_EQ(library.Read(host, "/STYLE.css", object, error), ChmStatus::Ok) << error;
    EXPECT_EQ(object.strMimeType, "text/css");
    EXPECT_EQ(library.Read(host, "/none.htm", object, error), ChmStatus::NotFound);

    // The same file twice is one host; contents and index come decoded.
    std::string again;
    ASSERT_TRUE(library.OpenFile(m_strFolder + "/Simple.chm", again, error));
    EXPECT_EQ(again, host);
    const auto contents = library.ReadContents(host);
    // An ASSERT, because indexing a shorter list on the next line would be undefined.
    ASSERT_EQ(contents.size(), 2u);
    EXPECT_EQ(contents[1].strName, "Second");
    ASSERT_EQ(library.ReadIndex(host).size(), 1u);
}

TEST_F(HelpLibraryTest, LinkedFilesAreFoundBesideTheLinkingFileOrAmongTheInstalledOnesOnly)
{
    CHelpLibrary library(m_strFolder);
    std::string beside;
    std::string error;
    // Opened by its path, since it is not in the installed folder. Its host then stands for the
    // linking file in the calls below.
    ASSERT_TRUE(library.OpenFile(m_strOther + "/Beside.chm", beside, error)) << error;

    std::string host;
    // No such file lies beside Beside.chm, so this one comes from the installed folder.
    EXPECT_TRUE(library.OpenByName("SIMPLE.CHM", beside, host, error)) << error;
    // The Windows path is cut down to beside.chm, which is found next to the linking file and
    // gives the host already open.
    EXPECT_TRUE(library.OpenByName("C:\\Program Files\\T7\\beside.chm", beside, host, error)) << error;
    EXPECT_EQ(host, beside);
    // Only the file name counts: no folder of a link reaches outside.
    EXPECT_FALSE(library.OpenByName("../Outside.chm", beside, host, error));
    EXPECT_FALSE(library.OpenByName("/etc/passwd", beside, host, error));
    EXPECT_FALSE(library.OpenByName("..", beside, host, error));
    EXPECT_FALSE(library.OpenByName("Beside.chm", "", host, error)); // not installed, no linking file
    EXPECT_FALSE(error.empty());

    // Where such a link leads, without opening it.
    EXPECT_EQ(library.LocateByName("SIMPLE.chm", beside), m_strFolder + "/Simple.chm");
    EXPECT_EQ(library.LocateByName("BESIDE.CHM", beside), m_strOther + "/Beside.chm");
    EXPECT_EQ(library.LocateByName("../Outside.chm", beside), "");
    EXPECT_EQ(library.LocateByName("Beside.chm", ""), "");
}

// The contents and index with why they are not there: a file that names none has none, a
// file that lacks the one it names says so.
TEST_F(HelpLibraryTest, ContentsAndIndexSayWhyTheyCannotBeRead)
{
    const std::string lacking = BuildChm(m_dir, SimpleChmRecipe(), "Lacking.chm");
    ASSERT_FALSE(lacking.empty());
    // Only the object's name changes, while the file still names /index.hhk as its index. Both
    // names have ten characters.
    ASSERT_TRUE(RewriteChmObjectName(lacking, "/index.hhk", "/index.xxx"));
    ChmRecipe bare = SimpleChmRecipe();
    bare.strContents.clear();
    bare.strIndex.clear();
    const std::string none = BuildChm(m_dir, bare, "None.chm");
    ASSERT_FALSE(none.empty());

    // Neither file lies in the installed folder; both are opened by path.
    CHelpLibrary library(m_strFolder);
    std::string host;
    std::string error;
    ASSERT_TRUE(library.OpenFile(lacking, host, error)) << error;
    std::vector<SitemapItem> items;
    EXPECT_EQ(library.ReadContents(host, items, error), ChmStatus::Ok) << error;
    EXPECT_EQ(items.size(), 2u);
    // The list still holds the two contents entries from the call before, so the next check proves
    // that a failure empties it.
    EXPECT_EQ(library.ReadIndex(host, items, error), ChmStatus::NotFound);
    EXPECT_TRUE(items.empty());
    EXPECT_NE(error.find("index.hhk"), std::string::npos) << error;
    // The short form has no status: a missing index and an empty one look the same to its caller.
    EXPECT_TRUE(library.ReadIndex(host).empty());

    ASSERT_TRUE(library.OpenFile(none, host, error)) << error;
    EXPECT_EQ(library.Details(host)->strContentsFile, "");
    // Naming no contents is not an error: the status is Ok and the list, filled or not before,
    // comes back empty.
    EXPECT_EQ(library.ReadContents(host, items, error), ChmStatus::Ok);
    EXPECT_TRUE(items.empty());
    EXPECT_EQ(library.ReadIndex("no-such-host", items, error), ChmStatus::NotHelpFile);
}

TEST_F(HelpLibraryTest, TheStartPageListsTheInstalledFiles)
{
    // A name that needs both kinds of escaping: percent signs in the address, where the space is
    // %20 and the angle brackets %3C and %3E, and entities in the text shown.
    ASSERT_FALSE(BuildChm(m_dir, SimpleChmRecipe(), "CHM/a <b>.chm").empty());
    CHelpLibrary library(m_strFolder);
    const std::string page = library.StartPage();
    // The "./" matters: without it a browser would take "Simple.chm" before the colon for a scheme
    // and not for a relative path.
    EXPECT_NE(page.find("href=\"./Simple.chm::/\""), std::string::npos);
    EXPECT_NE(page.find("href=\"./a%20%3Cb%3E.chm::/\""), std::string::npos);
    EXPECT_NE(page.find("a &lt;b&gt;.chm"), std::string::npos);
}

TEST_F(HelpLibraryTest, FilesThatAreNotHelpFilesAreRefusedWithAReason)
{
    CHelpLibrary library(m_strFolder);
    std::string host;
    std::string error;
    EXPECT_FALSE(library.OpenFile(m_strFolder + "/missing.chm", host, error));
    EXPECT_FALSE(error.empty());
    const std::string notHelp = m_dir.Write("CHM/text.chm", "just text");
    // Cleared so that the last check sees a message of the second failure and not the one left by
    // the first.
    error.clear();
    EXPECT_FALSE(library.OpenFile(notHelp, host, error));
    EXPECT_FALSE(error.empty());
}

// A French help file written in UTF-8 that declares no charset anywhere, as some authoring
// tools write them, beside pages in the file's code page and pages that declare theirs.
TEST_F(HelpLibraryTest, PagesThatDeclareNoCharsetAreServedInTheCharsetTheirBytesSay)
{
    ChmRecipe recipe;
    // French, whose ANSI code page is windows-1252. That is the charset expected for pages whose
    // bytes do not show UTF-8.
    recipe.dwLcid = 0x040C;
    recipe.strTitle = "Aide à la température";
    recipe.strDefaultTopic = "utf8.htm";
    // The bytes decide for the first three. The é of utf8.htm is the valid pair C3 A9. In
    // cp1252.htm a lone E9 is followed by "r", which cannot continue a UTF-8 sequence. Plain ASCII
    // is valid in both, so it proves nothing and the file's code page is used.
    recipe.pages = {
        { "utf8.htm", "<html><head><title>Température</title></head><body><p>Réglage</p></body></html>" },
        { "cp1252.htm", "<html><head><title>Temp\xE9rature</title></head><body></body></html>" },
        { "ascii.htm", "<html><head><title>Temperature</title></head><body></body></html>" },
        { "declared.htm", "<html><head><meta charset=\"iso-8859-1\"><title>Ã©</title></head></html>" },
    };
    recipe.strContents = SitemapOf({ { "Température", "utf8.htm" }, { "Réglage", "cp1252.htm" } });
    ASSERT_FALSE(BuildChm(m_dir, recipe, "CHM/fr.chm").empty());

    CHelpLibrary library(m_strFolder);
    std::string host;
    std::string error;
    ASSERT_TRUE(library.OpenFile(m_strFolder + "/fr.chm", host, error)) << error;
    EXPECT_EQ(library.Details(host)->strTitle, "Aide à la température");
    const std::pair<const char*, const char*> cases[] = {
        { "/utf8.htm", "text/html; charset=utf-8" }, { "/cp1252.htm", "text/html; charset=windows-1252" },
        { "/ascii.htm", "text/html; charset=windows-1252" },
        { "/declared.htm", "text/html" }, // a charset in the reply would override the page's
    };
    for (const auto& [path, type] : cases) {
        HelpObject object;
        ASSERT_EQ(library.Read(host, path, object, error), ChmStatus::Ok) << path << error;
        EXPECT_EQ(object.strMimeType, type) << path;
    }
    // The sitemap is written in UTF-8 as well, and its names must not be decoded by the code page
    // of the locale, which would turn each é into two characters.
    const auto contents = library.ReadContents(host);
    ASSERT_EQ(contents.size(), 2u);
    EXPECT_EQ(contents[0].strName, "Température");
    EXPECT_EQ(contents[1].strName, "Réglage");
}

// Dr.Explain names its style sheets and scripts so; the page asks for them as what they are.
TEST_F(HelpLibraryTest, StyleSheetsAndScriptsAreServedAsWhatThePageAsksFor)
{
    ChmRecipe recipe;
    recipe.strDefaultTopic = "index.htm";
    recipe.pages = { { "index.htm", "<html><head><title>x</title></head></html>" } };
    recipe.extraFiles = { { "css/style.stylesheet", "p { color: red }" }, { "js/code.javascript", "var x = 1;" } };
    ASSERT_FALSE(BuildChm(m_dir, recipe, "CHM/drex.chm").empty());
    CHelpLibrary library(m_strFolder);
    std::string host;
    std::string error;
    ASSERT_TRUE(library.OpenFile(m_strFolder + "/drex.chm", host, error)) << error;
    // The same object is read for two destinations: as a style sheet it is text/css, for anything
    // else it keeps the type its name gives. A page read as Other still gets its own type and
    // charset.
    const struct
    {
        const char* path;
        HelpDestination destination;
        const char* type;
    } cases[] = {
        { "/css/style.stylesheet", HelpDestination::StyleSheet, "text/css" },
        { "/js/code.javascript", HelpDestination::Script, "text/javascript" },
        { "/css/style.stylesheet", HelpDestination::Other, "application/octet-stream" },
        { "/index.htm", HelpDestination::Other, "text/html; charset=windows-1252" },
    };
    for (const auto& c : cases) {
        HelpObject object;
        ASSERT_EQ(library.Read(host, c.path, object, error, c.destination), ChmStatus::Ok) << c.path << error;
        EXPECT_EQ(object.strMimeType, c.type) << c.path;
    }
    HelpObject object;
    // The destination only settles the type; an object that is not there is still NotFound.
    EXPECT_EQ(library.Read(host, "/none.stylesheet", object, error, HelpDestination::StyleSheet), ChmStatus::NotFound);
}

// The compiler wrote the names of #SYSTEM in the project's code page (GBK, Shift_JIS) while
// the directory holds UTF-8: the file's default topic, contents and index are found all the
// same.
TEST_F(HelpLibraryTest, NamesOfTheRecordsInTheFilesCodePageAreFoundInTheDirectory)
{
    // Each row gives the names as the directory has them, and the code page in which #SYSTEM is
    // made to hold them.
    const struct
    {
        const char* name;
        std::uint32_t dwLcid;
        const char* codePage;
        std::string strTopic;
        std::string strContents;
        std::string strIndex;
        std::string strWrittenContents; // empty: the contents name in the code page
    } cases[] = {
        { "GBK", 0x0804, "CP936", "首页.htm", "目录.hhc", "索引.hhk", "" },
        // 表 is 0x95 0x5C in Shift_JIS: a backslash to the record's reader.
        { "Shift_JIS", 0x0411, "CP932", "表示.htm", "ヘルプ.hhc", "索引.hhk", "" },
        // A contents name that matches nothing: the file's one contents file.
        { "unknown contents name", 0x0804, "CP936", "首页.htm", "目录.hhc", "索引.hhk", "xx.hhc" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ChmRecipe recipe;
        recipe.dwLcid = c.dwLcid;
        recipe.strDefaultTopic = c.strTopic;
        // The second page keeps a.htm from being the only answer: the topic expected below has to
        // be matched by name, not taken as the file's sole page.
        recipe.pages = { { "a.htm", "<html><head><title>a</title></head></html>" },
            { c.strTopic, "<html><head><meta charset=\"utf-8\"><title>首页</title></head></html>" } };
        recipe.strContentsName = c.strContents;
        recipe.strContents = SitemapOf({ { "首页", c.strTopic }, { "a", "a.htm" } });
        recipe.strIndexName = c.strIndex;
        recipe.strIndex = SitemapOf({ { "a", "a.htm" } });
        // An ASCII file name, so only the names inside the file are under test. Two rows share
        // zh.chm, and the later build takes the place of the earlier one.
        const std::string strFile = std::string("CHM/") + (c.dwLcid == 0x0411 ? "ja" : "zh") + ".chm";
        const std::string path = BuildChm(m_dir, recipe, strFile);
        ASSERT_FALSE(path.empty());
        // The file is first compiled with UTF-8 names, and then only the texts in #SYSTEM are
        // replaced, so record and directory disagree. The lengths differ too: 首页.htm has ten bytes
        // in UTF-8 and eight in GBK.
        const std::string contents
            = c.strWrittenContents.empty() ? EncodeInCodePage(c.strContents, c.codePage) : c.strWrittenContents;
        ASSERT_TRUE(RewriteChmRecordText(path, "/#SYSTEM", c.strTopic, EncodeInCodePage(c.strTopic, c.codePage)));
        ASSERT_TRUE(RewriteChmRecordText(path, "/#SYSTEM", c.strContents, contents));
        ASSERT_TRUE(RewriteChmRecordText(path, "/#SYSTEM", c.strIndex, EncodeInCodePage(c.strIndex, c.codePage)));

        // A new library for each row, because one that had already opened zh.chm would know the
        // file of an earlier row.
        CHelpLibrary library(m_strFolder);
        std::string host;
        std::string error;
        ASSERT_TRUE(library.OpenFile(path, host, error)) << error;
        const HelpFileDetails* details = library.Details(host);
        // The details must give the directory's UTF-8 spelling, which Read below then uses as it
        // stands.
        EXPECT_EQ(details->strDefaultTopic, "/" + c.strTopic);
        // In the last row the record says xx.hhc, and the file's one contents file is expected all
        // the same.
        EXPECT_EQ(details->strContentsFile, "/" + c.strContents);
        EXPECT_EQ(details->strIndexFile, "/" + c.strIndex);
        EXPECT_EQ(library.ReadContents(host).size(), 2u);
        EXPECT_EQ(library.ReadIndex(host).size(), 1u);
        HelpObject object;
        EXPECT_EQ(library.Read(host, details->strDefaultTopic, object, error), ChmStatus::Ok) << error;
    }
}

TEST_F(HelpLibraryTest, ADefaultTopicThatIsTheContentsFileShowsTheFirstPageOfTheContents)
{
    ChmRecipe recipe = SimpleChmRecipe();
    // The default topic is now the contents file itself, which is a list and no page to show.
    recipe.strDefaultTopic = "toc.hhc";
    // The order counts: Second stands first and so becomes the default topic, and its #top is
    // dropped, since the topic is the path of an object.
    recipe.strContents = SitemapOf({ { "Second", "sub/second.htm#top" }, { "Start", "index.htm" } });
    ASSERT_FALSE(BuildChm(m_dir, recipe, "CHM/toc-first.chm").empty());
    CHelpLibrary library(m_strFolder);
    std::string host;
    std::string error;
    ASSERT_TRUE(library.OpenFile(m_strFolder + "/toc-first.chm", host, error)) << error;
    EXPECT_EQ(library.Details(host)->strDefaultTopic, "/sub/second.htm");

    // Contents without a page of this file: the file's first page.
    recipe.strContents = SitemapOf({ { "Elsewhere", "other.chm::/a.htm" } });
    ASSERT_FALSE(BuildChm(m_dir, recipe, "CHM/toc-elsewhere.chm").empty());
    // The same library opens the second file, and host now names that one. Its only contents entry
    // points into another help file, so it cannot serve as a topic here.
    ASSERT_TRUE(library.OpenFile(m_strFolder + "/toc-elsewhere.chm", host, error)) << error;
    EXPECT_EQ(library.Details(host)->strDefaultTopic, "/index.htm");
}

// A help file whose only page is a web archive saved by a word processor.
TEST_F(HelpLibraryTest, AWebArchiveIsServedAsItsPage)
{
    // No default topic is set, so the only page has to become it.
    ChmRecipe recipe;
    // The archive has two parts, the page in quoted-printable, where =E9 stands for the byte E9,
    // and an image in base64. The charset is in the header of the page's part; the HTML itself
    // declares none.
    recipe.pages = { { "doc.mht",
        "MIME-Version: 1.0\r\nContent-Type: multipart/related; boundary=\"b\"; type=\"text/html\"\r\n\r\n"
        "--b\r\nContent-Type: text/html; charset=\"windows-1252\"\r\nContent-Transfer-Encoding: "
        "quoted-printable\r\n\r\n"
        "<html><head><title>Temp=E9rature</title></head><body><p>R=E9glage</p></body></html>\r\n"
        "--b\r\nContent-Type: image/gif\r\nContent-Transfer-Encoding: base64\r\n\r\nR0lGODlh\r\n--b--\r\n" } };
    ASSERT_FALSE(BuildChm(m_dir, recipe, "CHM/mht.chm").empty());
    CHelpLibrary library(m_strFolder);
    std::string host;
    std::string error;
    ASSERT_TRUE(library.OpenFile(m_strFolder + "/mht.chm", host, error)) << error;
    EXPECT_EQ(library.Details(host)->strDefaultTopic, "/doc.mht");
    HelpObject object;
    ASSERT_EQ(library.Read(host, "/doc.mht", object, error), ChmStatus::Ok) << error;
    // The reply is typed as the page and not as an archive, and it must carry the charset, because
    // the part header that held it is not served.
    EXPECT_EQ(object.strMimeType, "text/html; charset=windows-1252");
    // The page's part alone, decoded but not converted: é stays the single byte E9, in line with
    // the charset above. The line break before the next boundary belongs to the boundary and is
    // not in the page.
    EXPECT_EQ(object.bytes, "<html><head><title>Temp\xE9rature</title></head><body><p>R\xE9glage</p></body></html>");
}

} // namespace
