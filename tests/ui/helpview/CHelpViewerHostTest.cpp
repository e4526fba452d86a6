// What the help host's calls show in the viewer's window: the topic of a context id, the
// topics of keywords, the index at a text, and the page that names what a file lacks.

#include "ui/helpview/CHelpViewerHost.h"
#include "support/ChmFixture.h"
#include "support/TempDir.h"
#include "ui/helpview/CHelpViewerWindow.h"
#include "ui/helpview/CIndexPanel.h"

#include "WebViewWait.h"

#include <QAction>
#include <QLineEdit>
#include <QListWidget>
#include <QTabWidget>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <gtest/gtest.h>

namespace {

// The title is the mark that WaitForTitle looks for, so each page of a recipe needs a different
// one. It goes in unescaped.
std::string Page(const std::string& title)
{
    return "<html><head><title>" + title + "</title></head><body><p>" + title + "</p></body></html>";
}

// Context ids 10 and 20, keywords with one and two topics, and a window whose home is not
// its default topic.
ChmRecipe HostRecipe()
{
    ChmRecipe recipe;
    recipe.pages = { { "a.htm", Page("Alpha") }, { "sub/b.htm", Page("Beta") }, { "home.htm", Page("Home") } };
    // Pump has a page but no title for it, so its topic is offered under the keyword's own text.
    // In Seal the first Name is the keyword, and each later Name is the title of the Local after
    // it. Seal's second topic is Pump's page again, which the keyword test relies on.
    recipe.strIndex = "<html><body><ul>\r\n"
                      "<li><object type=\"text/sitemap\"><param name=\"Name\" value=\"Pump\">"
                      "<param name=\"Local\" value=\"sub/b.htm\"></object>\r\n"
                      "<li><object type=\"text/sitemap\"><param name=\"Name\" value=\"Seal\">"
                      "<param name=\"Name\" value=\"Alpha\"><param name=\"Local\" value=\"a.htm\">"
                      "<param name=\"Name\" value=\"Beta\"><param name=\"Local\" value=\"sub/b.htm\">"
                      "</object>\r\n"
                      "</ul></body></html>\r\n";
    // Selects the window definition named main below.
    recipe.strOptions = "Default Window=main\r\n";
    // The definition names a.htm as the default topic and home.htm as the home page. They differ
    // so that the tests can tell which of the two was opened. The ids take two steps: 20 is IDH_B,
    // and that is sub/b.htm.
    recipe.strSections = "[WINDOWS]\r\n"
                         "main=\"Host Help\",,\"index.hhk\",\"a.htm\",\"home.htm\",,,,,0x2520,,0x300e,,,,,,,,0\r\n"
                         "\r\n[MAP]\r\n#define IDH_A 10\r\n#define IDH_B 20\r\n\r\n"
                         "[ALIAS]\r\nIDH_A=a.htm\r\nIDH_B=sub/b.htm\r\n";
    return recipe;
}

// Gives the document as it stands now, so wait for the page's title before calling it.
QString PageHtml(QWebEngineView* view)
{
    return RunScript(view->page(), QStringLiteral("document.documentElement.outerHTML")).toString();
}

// Calls the host's methods directly, without a bus or a second process. The host is built on a
// reference to the window and is declared after it, so it is destroyed first.
class HelpViewerHostTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_strFile = BuildChm(m_dir, HostRecipe(), "Host.chm");
        ASSERT_FALSE(m_strFile.empty());
        CHelpViewerWindow::Options options;
        options.strIndexPath = m_dir.Path("index.db");
        options.bRefreshIndex = false;
        // The window is not shown here, so that a test can see a call bring it up.
        m_pWindow = std::make_unique<CHelpViewerWindow>(options);
        m_pWindow->resize(900, 600);
        m_pHost = std::make_unique<CHelpViewerHost>(*m_pWindow);
    }

    QString File() const { return QString::fromStdString(m_strFile); }
    QString Path() const { return m_pWindow->View()->url().path(); }

    TempDir m_dir;
    std::string m_strFile;
    std::unique_ptr<CHelpViewerWindow> m_pWindow;
    std::unique_ptr<CHelpViewerHost> m_pHost;
};

} // namespace

TEST_F(HelpViewerHostTest, AContextIdShowsItsTopicAndAMissingOneAPageThatNamesIt)
{
    QString message;
    EXPECT_TRUE(m_pHost->HelpContext(File(), 20, message)) << message.toStdString();
    EXPECT_TRUE(m_pWindow->isVisible());
    // The call's result and the page are checked apart, as the page loads while the event loop
    // runs in this wait.
    ASSERT_TRUE(WaitForTitle(m_pWindow->View(), QStringLiteral("Beta")));
    EXPECT_EQ(Path(), QStringLiteral("/sub/b.htm"));
    // The file is Host.chm, but as the host of a URL its name is in lower case.
    EXPECT_EQ(m_pWindow->CurrentHost(), "host.chm");

    // A missing id is reported twice: to the caller by the result and the message, and to the user
    // by a page in the window.
    EXPECT_FALSE(m_pHost->HelpContext(File(), 99, message));
    EXPECT_EQ(message, QStringLiteral("The help file Host.chm has no context id 99."));
    ASSERT_TRUE(WaitForTitle(m_pWindow->View(), QStringLiteral("Context id 99 not found")));
    const QString html = PageHtml(m_pWindow->View());
    EXPECT_TRUE(html.contains(QStringLiteral("has no context id 99"))) << html.toStdString();
    // The link goes to a.htm, the window's default topic, and not to its home page.
    EXPECT_TRUE(html.contains(QStringLiteral("href=\"t7help://host.chm/a.htm\""))) << html.toStdString();
    EXPECT_TRUE(html.contains(QStringLiteral("The first page of Host Help"))) << html.toStdString();

    // Its link leads to the file's first page.
    m_pWindow->View()->page()->runJavaScript(QStringLiteral("document.querySelector('a').click()"));
    // The click only starts the navigation. The title Alpha, and not Home, confirms which page the
    // link opened.
    ASSERT_TRUE(WaitForTitle(m_pWindow->View(), QStringLiteral("Alpha")));
}

TEST_F(HelpViewerHostTest, KeywordsShowTheirTopicOfferSeveralAndMoveToTheNearestOfNone)
{
    QString message;
    // The case of the keyword does not matter, and its single topic is shown without a choice.
    EXPECT_TRUE(m_pHost->KeywordLookup(File(), QStringLiteral("pump"), message)) << message.toStdString();
    ASSERT_TRUE(WaitForTitle(m_pWindow->View(), QStringLiteral("Beta")));
    EXPECT_EQ(m_pWindow->SidePanel()->currentWidget(), m_pWindow->Index());

    // Two keywords share a topic: it is offered once, after the call has been answered.
    QStringList offered;
    // Stands in for the user's choice: it records the titles offered and picks the second, as the
    // index counts from 0.
    m_pWindow->Index()->m_chooseTopic = [&](const QStringList& titles) {
        offered = titles;
        return 1;
    };
    EXPECT_TRUE(m_pHost->KeywordLookup(File(), QStringLiteral(" Seal ; PUMP"), message)) << message.toStdString();
    // Still empty, because the choice must wait for the event loop: a caller would otherwise be
    // held up until the user had decided. WaitForTitle runs the loop and with it the choice.
    EXPECT_TRUE(offered.isEmpty());
    ASSERT_TRUE(WaitForTitle(m_pWindow->View(), QStringLiteral("Alpha")));
    EXPECT_EQ(offered, (QStringList { QStringLiteral("Pump"), QStringLiteral("Alpha") }));

    EXPECT_FALSE(m_pHost->KeywordLookup(File(), QStringLiteral("Pumps"), message));
    EXPECT_EQ(message, QStringLiteral("The help file Host.chm has no keyword Pumps."));
    ASSERT_TRUE(WaitForTitle(m_pWindow->View(), QStringLiteral("Keyword not found")));
    // Although nothing matches, the list moves to the nearest keyword, while the filter keeps the
    // text as it was asked for. The pointer is checked first, as the next line reads through it.
    ASSERT_NE(m_pWindow->Index()->Keywords()->currentItem(), nullptr);
    EXPECT_EQ(m_pWindow->Index()->Keywords()->currentItem()->text(), QStringLiteral("Pump"));
    EXPECT_EQ(m_pWindow->Index()->Filter()->text(), QStringLiteral("Pumps"));
}

TEST_F(HelpViewerHostTest, TheIndexOpensAtTheNearestKeywordOverTheFilesPage)
{
    QString message;
    // No page is open yet, so the file's default topic appears beside the index, and "se" selects
    // Seal, the keyword that begins with it.
    EXPECT_TRUE(m_pHost->DisplayIndex(File(), QStringLiteral("se"), message)) << message.toStdString();
    ASSERT_TRUE(WaitForTitle(m_pWindow->View(), QStringLiteral("Alpha")));
    EXPECT_EQ(m_pWindow->SidePanel()->currentWidget(), m_pWindow->Index());
    ASSERT_NE(m_pWindow->Index()->Keywords()->currentItem(), nullptr);
    EXPECT_EQ(m_pWindow->Index()->Keywords()->currentItem()->text(), QStringLiteral("Seal"));
    EXPECT_EQ(m_pWindow->Index()->Filter()->text(), QStringLiteral("se"));

    // A topic of the file stays shown.
    EXPECT_TRUE(m_pHost->DisplayTopic(File(), QStringLiteral("/sub/b.htm"), message)) << message.toStdString();
    ASSERT_TRUE(WaitForTitle(m_pWindow->View(), QStringLiteral("Beta")));
    // An empty text is allowed and still opens the index. Since a topic of this file is already
    // shown, the call must not go back to a.htm.
    EXPECT_TRUE(m_pHost->DisplayIndex(File(), QString(), message));
    EXPECT_EQ(Path(), QStringLiteral("/sub/b.htm"));
}

TEST_F(HelpViewerHostTest, HomeIsTheDefaultWindowsHomeAndAFileThatCannotBeOpenedIsNamed)
{
    QString message;
    EXPECT_TRUE(m_pHost->DisplayTopic(File(), QStringLiteral("/sub/b.htm"), message)) << message.toStdString();
    ASSERT_TRUE(WaitForTitle(m_pWindow->View(), QStringLiteral("Beta")));
    QAction* home = nullptr;
    // The action is found by its text, in which the ampersand marks the shortcut letter and has to
    // be included.
    for (QAction* action : m_pWindow->findChildren<QAction*>()) {
        if (action->text() == QStringLiteral("&Home"))
            home = action;
    }
    ASSERT_NE(home, nullptr);
    home->trigger();
    // The title Home shows that the window's home page was used; the default topic would give
    // Alpha.
    ASSERT_TRUE(WaitForTitle(m_pWindow->View(), QStringLiteral("Home")))
        << Path().toStdString() << " " << m_pWindow->View()->title().toStdString();

    // The file is never created. The message has to begin with the path exactly as the caller gave
    // it, so the reason after it is left open.
    const QString missing = QString::fromStdString(m_dir.Path("none.chm"));
    EXPECT_FALSE(m_pHost->HelpContext(missing, 10, message));
    EXPECT_TRUE(message.startsWith(missing + QStringLiteral(" cannot be opened"))) << message.toStdString();
    ASSERT_TRUE(WaitForTitle(m_pWindow->View(), QStringLiteral("Help file not opened")));
    // The same answer is expected for a call that names no topic.
    EXPECT_FALSE(m_pHost->DisplayTopic(missing, {}, message));
    EXPECT_TRUE(message.startsWith(missing + QStringLiteral(" cannot be opened"))) << message.toStdString();
}
