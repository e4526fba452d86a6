/*
 * Tests the helpers around help files with plain strings, then CHelpLibrary itself with .chm files
 * built in a temporary directory. Opening a file, by path or by the name in a link, yields a host,
 * and that host is the key for reading its details, objects, contents and index. The library is
 * given one folder of installed files; files placed elsewhere show what a link may reach and what
 * it may not.
 */
#include "core/helpview/CHelpLibrary.h"

#include "support/ChmFixture.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace {

TEST(HelpObjectTypes, ComeFromTheNameIgnoringCase)
{
    // Only the last extension counts, so "/x.css.bak" is not a style sheet. An unknown or absent
    // one gives the general binary type.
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
    };
    for (const auto& [path, type] : cases)
        EXPECT_EQ(MimeTypeForPath(path), type) << path;
}

TEST(HelpObjectTypes, CodePagesHaveTheirWebNames)
{
    // The web name is not just "windows-" and the number: the East Asian code pages have names of
    // their own. A name outside the known set, such as "CP12", gives an empty string.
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
    EXPECT_EQ(HostForFileName("T7I10T12_eng.chm"), "t7i10t12_eng.chm");
    // The hex form is "x-" and two digits for each byte of the name: 61 is "a", 20 the blank, 62
    // "b", 2e the dot and 63686d "chm".
    EXPECT_EQ(HostForFileName("a b.chm"), "x-6120622e63686d");
    EXPECT_EQ(HostForFileName("x-1.chm").rfind("x-", 0), 0u);
    EXPECT_NE(HostForFileName("x-1.chm"), "x-1.chm"); // no plain name looks like a hex one
    // These names would give an empty label, a non-ASCII character, a path or port separator, or
    // no host at all, so they must take the hex form.
    for (const char* name : { "..chm", ".hidden.chm", "ä.chm", "a/b.chm", "a:b.chm", "" }) {
        const std::string host = HostForFileName(name);
        EXPECT_EQ(host.rfind("x-", 0), 0u) << name;
    }
    // Long names are cut into labels of at most 60 characters.
    const std::string host = HostForFileName(std::string(90, '!') + ".chm");
    // The name has 94 bytes and so 188 hex digits, far more than the 63 characters DNS allows in a
    // label. The count restarts at each dot.
    std::size_t nLabel = 0;
    for (const char c : host) {
        nLabel = c == '.' ? 0 : nLabel + 1;
        EXPECT_LE(nLabel, 63u);
    }
}

TEST(HelpErrorPages, EscapeWhatTheyShow)
{
    // Both arguments hold markup, so title and message must each be escaped. The last check also
    // means the page can have no plain script tag of its own.
    const std::string page = ErrorPage("<b>", "a & \"b\" <script>");
    EXPECT_NE(page.find("&lt;b&gt;"), std::string::npos);
    EXPECT_NE(page.find("a &amp; &quot;b&quot; &lt;script&gt;"), std::string::npos);
    EXPECT_EQ(page.find("<script>"), std::string::npos);
}

// Places the same help file under three names: one in the installed folder, one in another folder
// and one in neither. GoogleTest makes a new fixture for each test, so a file added by one test is
// not seen by the next.
class HelpLibraryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_strFolder = m_dir.MakeDir("CHM");
        m_strOther = m_dir.MakeDir("other");
        // A fatal failure in SetUp skips the test body, so no test runs without its files.
        ASSERT_FALSE(BuildChm(m_dir, SimpleChmRecipe(), "CHM/Simple.chm").empty());
        ASSERT_FALSE(BuildChm(m_dir, SimpleChmRecipe(), "other/Beside.chm").empty());
        ASSERT_FALSE(BuildChm(m_dir, SimpleChmRecipe(), "Outside.chm").empty());
    }

    TempDir m_dir;
    std::string m_strFolder;
    // Not passed to a library as its folder; its file is opened by full path and then serves as
    // the linking file.
    std::string m_strOther;
};

TEST_F(HelpLibraryTest, OpensAFileAndServesItsObjectsWithTheirTypes)
{
    CHelpLibrary library(m_strFolder);
    std::string host;
    std::string error;
    // The path differs in case from the file built in SetUp. The host is lower case, while the
    // details keep the name as spelled on disk.
    ASSERT_TRUE(library.OpenFile(m_strFolder + "/simple.CHM", host, error)) << error;
    EXPECT_EQ(host, "simple.chm");
    const HelpFileDetails* details = library.Details("SIMPLE.chm");
    ASSERT_NE(details, nullptr);
    EXPECT_EQ(details->strName, "Simple.chm");
    EXPECT_EQ(details->strTitle, "Simple help");
    EXPECT_EQ(details->strDefaultTopic, "/index.htm");

    HelpObject object;
    // The path is resolved before the lookup: "/sub/../index.htm" is "/index.htm". The HTML type
    // names a charset, the style sheet's below does not.
    ASSERT_EQ(library.Read(host, "/sub/../index.htm", object, error), ChmStatus::Ok) << error;
    EXPECT_EQ(object.strMimeType, "text/html; charset=windows-1252");
    EXPECT_NE(object.bytes.find("Welcome."), std::string::npos);
    ASSERT_EQ(library.Read(host, "/STYLE.css", object, error), ChmStatus::Ok) << error;
    EXPECT_EQ(object.strMimeType, "text/css");
    EXPECT_EQ(library.Read(host, "/none.htm", object, error), ChmStatus::NotFound);

    // The same file twice is one host; contents and index come decoded.
    std::string again;
    ASSERT_TRUE(library.OpenFile(m_strFolder + "/Simple.chm", again, error));
    EXPECT_EQ(again, host);
    const auto contents = library.ReadContents(host);
    // This must be an ASSERT, since the next line reads the second entry.
    ASSERT_EQ(contents.size(), 2u);
    EXPECT_EQ(contents[1].strName, "Second");
    ASSERT_EQ(library.ReadIndex(host).size(), 1u);
}

TEST_F(HelpLibraryTest, LinkedFilesAreFoundBesideTheLinkingFileOrAmongTheInstalledOnesOnly)
{
    CHelpLibrary library(m_strFolder);
    std::string beside;
    std::string error;
    ASSERT_TRUE(library.OpenFile(m_strOther + "/Beside.chm", beside, error)) << error;

    std::string host;
    // The linking file's folder holds no such file, so this one comes from the installed folder.
    EXPECT_TRUE(library.OpenByName("SIMPLE.CHM", beside, host, error)) << error;
    // The backslashes must count as separators on every platform, which leaves "beside.chm", found
    // next to the linking file whatever its case.
    EXPECT_TRUE(library.OpenByName("C:\\Program Files\\T7\\beside.chm", beside, host, error)) << error;
    EXPECT_EQ(host, beside);
    // Only the file name counts: no folder of a link reaches outside.
    EXPECT_FALSE(library.OpenByName("../Outside.chm", beside, host, error));
    EXPECT_FALSE(library.OpenByName("/etc/passwd", beside, host, error));
    EXPECT_FALSE(library.OpenByName("..", beside, host, error));
    EXPECT_FALSE(library.OpenByName("Beside.chm", "", host, error)); // not installed, no linking file
    EXPECT_FALSE(error.empty());
}

TEST_F(HelpLibraryTest, TheStartPageListsTheInstalledFiles)
{
    ASSERT_FALSE(BuildChm(m_dir, SimpleChmRecipe(), "CHM/a <b>.chm").empty());
    CHelpLibrary library(m_strFolder);
    const std::string page = library.StartPage();
    // The "./" is needed: without it a browser would take "Simple.chm:" for a URL scheme.
    EXPECT_NE(page.find("href=\"./Simple.chm::/\""), std::string::npos);
    // The same name is escaped in two ways, percent-encoded in the link and with entities in the
    // visible text.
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
    // Cleared so that the next check can't pass on the message of the missing file.
    error.clear();
    EXPECT_FALSE(library.OpenFile(notHelp, host, error));
    EXPECT_FALSE(error.empty());
}

} // namespace
