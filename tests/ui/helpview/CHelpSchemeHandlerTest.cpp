// What the viewer's scheme serves, seen in the viewer: style sheets and scripts under endings
// of their own, pages in UTF-8 that declare no charset, names of the records in the file's
// old code page, a default topic that is the contents file, and a web archive.

#include "support/ChmFixture.h"
#include "support/TempDir.h"
#include "ui/helpview/CContentsPanel.h"
#include "ui/helpview/CHelpViewerWindow.h"
#include "ui/helpview/WebViewWait.h"

#include <gtest/gtest.h>

namespace {

// As Dr.Explain writes them: a standards-mode page whose style sheets and scripts end in
// .stylesheet and .javascript, one style sheet importing another.
ChmRecipe DrExplainRecipe()
{
    ChmRecipe recipe;
    recipe.strTitle = "Layout";
    recipe.strDefaultTopic = "index.htm";
    // The DOCTYPE is part of the test: in standards mode the browser applies a style sheet only
    // when it is served as text/css, so the type has to be right in spite of the ending.
    recipe.pages = { { "index.htm",
        "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Styled</title>"
        "<link rel=\"stylesheet\" type=\"text/css\" href=\"css/style.stylesheet\">"
        "<script type=\"text/javascript\" src=\"js/code.javascript\"></script></head><body>"
        "<div class=\"header\" id=\"header\">Header</div><p class=\"note\" id=\"note\">Température</p>"
        "<div id=\"secret\">hidden by the script</div></body></html>" } };
    // Each file has one effect that can be measured: the header's background, the note's colour
    // and the hidden block. The import is relative to css/, where its target lies. The script runs
    // in the head, before the block exists, and so waits for DOMContentLoaded.
    recipe.extraFiles = {
        { "css/style.stylesheet",
            "@import url('more.stylesheet');\n.header { background: rgb(40, 90, 160); color: rgb(255, 255, 255);"
            " padding: 12px; font-size: 22px; }\n" },
        { "css/more.stylesheet", ".note { color: rgb(1, 2, 3); }\n" },
        { "js/code.javascript",
            "document.addEventListener('DOMContentLoaded', function () {"
            " document.getElementById('secret').style.display = 'none'; });\n" },
    };
    return recipe;
}

// Each test builds its own file in a new temporary folder and looks at it through a real window;
// the index database lies there too.
class HelpSchemeHandlerTest : public ::testing::Test
{
protected:
    void SetUp() override { m_strFolder = m_dir.MakeDir("CHM"); }

    // Opens strPath and returns once the page has the given title, which serves as the sign that
    // it is loaded. Without that wait the scripts could run in an empty page. The checks are
    // EXPECT, since the function returns a value, so a test goes on after a failure and its own
    // checks fail too.
    std::unique_ptr<CHelpViewerWindow> Show(const std::string& strPath, const QString& title)
    {
        CHelpViewerWindow::Options options;
        options.strHelpFolder = m_strFolder;
        options.strIndexPath = m_dir.Path("index.db");
        auto window = std::make_unique<CHelpViewerWindow>(options);
        window->resize(900, 600);
        window->show();
        QString error;
        EXPECT_TRUE(window->OpenTarget(QString::fromStdString(strPath), &error)) << error.toStdString();
        EXPECT_TRUE(WaitForTitle(window->View(), title)) << window->View()->title().toStdString();
        return window;
    }

    QString Script(CHelpViewerWindow& window, const char* script)
    {
        // The script's text is taken as Latin-1, so keep it to plain ASCII. A result that has no
        // text form comes back as an empty string and fails the comparison.
        return RunScript(window.View()->page(), QString::fromLatin1(script)).toString();
    }

    TempDir m_dir;
    std::string m_strFolder;
};

TEST_F(HelpSchemeHandlerTest, StyleSheetsAndScriptsUnderOtherEndingsTakeEffect)
{
    const std::string path = BuildChm(m_dir, DrExplainRecipe(), "CHM/drex.chm");
    ASSERT_FALSE(path.empty());
    auto window = Show(path, QStringLiteral("Styled"));
    // Computed values are asked for because they show what was applied and not merely what was
    // loaded. The browser writes colours in the form rgb(r, g, b), so the expected texts have to
    // use it too.
    EXPECT_EQ(Script(*window, "getComputedStyle(document.getElementById('header')).backgroundColor"),
        QStringLiteral("rgb(40, 90, 160)"));
    EXPECT_EQ(Script(*window, "getComputedStyle(document.getElementById('note')).color"),
        QStringLiteral("rgb(1, 2, 3)")); // through @import
    // A div is shown as a block by default, so "none" can only come from the script.
    EXPECT_EQ(Script(*window, "getComputedStyle(document.getElementById('secret')).display"), QStringLiteral("none"));
}

TEST_F(HelpSchemeHandlerTest, AUtf8PageThatDeclaresNoCharsetReadsRight)
{
    ChmRecipe recipe;
    // The locale id of French, whose Windows code page is 1252. Read in that code page, the two
    // UTF-8 bytes of é, C3 A9, would show as "Ã©", so the test fails if the locale decides over
    // the bytes.
    recipe.dwLcid = 0x040C;
    recipe.strTitle = "Aide";
    recipe.strDefaultTopic = "t.htm";
    recipe.pages
        = { { "t.htm", "<html><head><title>Température</title></head><body><p id=\"p\">Réglage</p></body></html>" } };
    recipe.strContents = SitemapOf({ { "Température", "t.htm" } });
    const std::string path = BuildChm(m_dir, recipe, "CHM/fr.chm");
    ASSERT_FALSE(path.empty());
    auto window = Show(path, QStringLiteral("Température"));
    EXPECT_EQ(Script(*window, "document.getElementById('p').textContent"), QStringLiteral("Réglage"));
    ASSERT_EQ(window->Contents()->topLevelItemCount(), 1);
    // The contents panel reads its texts apart from the page, so the encoding is checked there as
    // well.
    EXPECT_EQ(window->Contents()->topLevelItem(0)->text(0), QStringLiteral("Température"));
}

// #SYSTEM names the default topic and the contents in GBK; the directory has them in UTF-8.
TEST_F(HelpSchemeHandlerTest, NamesInTheFilesOldCodePageShowTheTopicAndTheContents)
{
    ChmRecipe recipe;
    recipe.dwLcid = 0x0804;
    recipe.strDefaultTopic = "首页.htm";
    recipe.pages
        = { { "首页.htm", "<html><head><meta charset=\"utf-8\"><title>首页</title></head><body></body></html>" },
              { "a.htm", "<html><head><title>a</title></head></html>" } };
    // The contents file gets a name outside ASCII too, so that both names in the record have to be
    // converted before they match the directory.
    recipe.strContentsName = "目录.hhc";
    recipe.strContents = SitemapOf({ { "首页", "首页.htm" }, { "a", "a.htm" } });
    const std::string path = BuildChm(m_dir, recipe, "CHM/zh.chm");
    ASSERT_FALSE(path.empty());
    // Each of the two characters takes three bytes in UTF-8 and two in GBK, so the new text is
    // shorter than the old. The dot after the last \xB3 also ends the escape, which would swallow
    // a following hexadecimal digit. The file must be rewritten before it is opened.
    ASSERT_TRUE(RewriteChmRecordText(path, "/#SYSTEM", "首页.htm", "\xCA\xD7\xD2\xB3.htm"));
    ASSERT_TRUE(RewriteChmRecordText(path, "/#SYSTEM", "目录.hhc", "\xC4\xBF\xC2\xBC.hhc"));
    auto window = Show(path, QStringLiteral("首页"));
    // The title shows that the default topic was found; two entries show that the contents file
    // was found as well.
    EXPECT_EQ(window->Contents()->topLevelItemCount(), 2);
}

TEST_F(HelpSchemeHandlerTest, ADefaultTopicThatIsTheContentsFileShowsItsFirstPage)
{
    ChmRecipe recipe = SimpleChmRecipe();
    recipe.strDefaultTopic = "toc.hhc";
    // Second stands before Start on purpose: opening the contents' first entry then gives another
    // page than falling back to index.htm.
    recipe.strContents = SitemapOf({ { "Second", "sub/second.htm" }, { "Start", "index.htm" } });
    const std::string path = BuildChm(m_dir, recipe, "CHM/toc.chm");
    ASSERT_FALSE(path.empty());
    auto window = Show(path, QStringLiteral("Second"));
    EXPECT_EQ(Script(*window, "document.body.innerText").trimmed(), QStringLiteral("Second page."));
}

TEST_F(HelpSchemeHandlerTest, AWebArchiveShowsItsPage)
{
    ChmRecipe recipe;
    // The recipe names no default topic, so the viewer has to settle on the archive by itself. In
    // quoted-printable =E9 is the byte E9, é in windows-1252, and =3D is the equals sign. The
    // right text thus needs the part to be cut out, decoded and converted, in that order.
    recipe.pages = { { "doc.mht",
        "MIME-Version: 1.0\r\nContent-Type: multipart/related; boundary=\"b\"; type=\"text/html\"\r\n\r\n"
        "--b\r\nContent-Type: text/html; charset=\"windows-1252\"\r\nContent-Transfer-Encoding: "
        "quoted-printable\r\n\r\n"
        "<html><head><title>Temp=E9rature</title></head><body><p "
        "id=3D\"p\">R=E9glage</p></body></html>\r\n--b--\r\n" } };
    const std::string path = BuildChm(m_dir, recipe, "CHM/mht.chm");
    ASSERT_FALSE(path.empty());
    auto window = Show(path, QStringLiteral("Température"));
    EXPECT_EQ(Script(*window, "document.getElementById('p').textContent"), QStringLiteral("Réglage"));
}

} // namespace
