// The viewer's tabs, its session and its favourites, and what a new user meets in the side
// panel: a tab per help file whose contents and index follow it, the tabs of the last
// session, favourites across help files, books without pages, an empty index, the zoom shown.

#include "support/ChmFixture.h"
#include "support/TempDir.h"
#include "ui/helpview/CContentsPanel.h"
#include "ui/helpview/CFavouritesPanel.h"
#include "ui/helpview/CHelpTab.h"
#include "ui/helpview/CHelpViewerHost.h"
#include "ui/helpview/CHelpViewerWindow.h"
#include "ui/helpview/CIndexPanel.h"
#include "ui/helpview/CSearchPanel.h"
#include "ui/helpview/WebViewWait.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSettings>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QWebEngineView>

#include <gtest/gtest.h>

#include <filesystem>

// GoogleTest looks PrintTo up in the namespace of the argument's type, so this stands outside the
// unnamed namespace below. It makes a failed comparison of favourites print as "Pump curves | path
// | /curves.htm" instead of raw bytes.
void PrintTo(const HelpFavourite& favourite, std::ostream* out)
{
    *out << favourite.name.toStdString() << " | " << favourite.file.toStdString() << " | "
         << favourite.topic.toStdString();
}

namespace {

// The title also becomes the body text, so WaitForTitle can tell which page has loaded. It goes in
// without escaping, so a title must not contain markup.
std::string Page(const std::string& title)
{
    return "<html><head><title>" + title + "</title></head><body><p>" + title + "</p></body></html>";
}

// Builds one sitemap item and leaves its li open, so that a ul appended right after it holds its
// children. The extra text is raw param markup and has to land before the closing object tag, as
// the ImageNumber params do.
std::string Entry(const std::string& name, const std::string& local, const std::string& extra = {})
{
    std::string entry = "<li><object type=\"text/sitemap\"><param name=\"Name\" value=\"" + name + "\">";
    // An empty local leaves the param out altogether instead of writing an empty one. That is how
    // the recipes make a book without a page.
    if (!local.empty())
        entry += "<param name=\"Local\" value=\"" + local + "\">";
    return entry + extra + "</object>\r\n";
}

// Pumps: a book without a page of its own, whose first page is below it; a keyword index.
ChmRecipe PumpsRecipe()
{
    ChmRecipe recipe;
    recipe.strTitle = "Pumps";
    recipe.strDefaultTopic = "intro.htm";
    recipe.pages = { { "intro.htm", Page("Pump intro") }, { "curves.htm", Page("Pump curves") },
        { "heads.htm", Page("Pump heads") } };
    // Gives three top-level items: Introduction, the book Curves and Closing. Curves holds Chapter
    // and Heads, and Chapter holds the page curves.htm. Two books without a page lie above the
    // first page, so looking at direct children alone would not find it. Book and page share the
    // name Curves, so a test must tell them apart by their parent.
    recipe.strContents = "<html><body><ul>\r\n" + Entry("Introduction", "intro.htm") + Entry("Curves", "") + "<ul>\r\n"
        + Entry("Chapter", "") + "<ul>\r\n" + Entry("Curves", "curves.htm") + "</ul>\r\n"
        + Entry("Heads", "heads.htm", "<param name=\"ImageNumber\" value=\"1\">") + "</ul>\r\n"
        + Entry("Closing", "heads.htm", "<param name=\"ImageNumber\" value=\"11\">") + "</ul></body></html>\r\n";
    // The order matters to the keyboard test: "cu" finds curve in row 0, and one step down is head
    // in row 1.
    recipe.strIndex = "<html><body><ul>\r\n" + Entry("curve", "curves.htm") + Entry("head", "heads.htm")
        + Entry("intro", "intro.htm") + "</ul></body></html>\r\n";
    return recipe;
}

// Valves: no index at all.
ChmRecipe ValvesRecipe()
{
    ChmRecipe recipe;
    recipe.strTitle = "Valves";
    recipe.strDefaultTopic = "gate.htm";
    recipe.pages = { { "gate.htm", Page("Gate valves") }, { "check.htm", Page("Check valves") } };
    recipe.strContents
        = "<html><body><ul>\r\n" + Entry("Gate", "gate.htm") + Entry("Check", "check.htm") + "</ul></body></html>\r\n";
    return recipe;
}

// Each test gets its own directory with both help files, the search index and the settings.
// Windows made one after another in a test therefore share session and favourites, while tests do
// not see each other's.
class HelpViewerTabsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_strFolder = m_dir.MakeDir("CHM");
        m_strPumps = BuildChm(m_dir, PumpsRecipe(), "CHM/Pumps.chm");
        m_strValves = BuildChm(m_dir, ValvesRecipe(), "CHM/Valves.chm");
        // BuildChm returns the path it wrote, and an empty one counts as a failed build. A fatal
        // failure in SetUp keeps the test body from running against a file that is not there.
        ASSERT_FALSE(m_strPumps.empty());
        ASSERT_FALSE(m_strValves.empty());
    }

    // The window is shown at once because the tests check visibility and keyboard focus. The
    // caller owns it, and can end one session and start the next by dropping it and calling this
    // again.
    std::unique_ptr<CHelpViewerWindow> MakeWindow()
    {
        CHelpViewerWindow::Options options;
        options.strHelpFolder = m_strFolder;
        options.strIndexPath = m_dir.Path("index.db");
        options.bRefreshIndex = false;
        // This file carries the state from one window to the next, and the favourites test also
        // reads it directly. A private path keeps the tests off the user's own settings.
        options.strSettingsFile = m_dir.Path("t7helpview.conf");
        auto window = std::make_unique<CHelpViewerWindow>(options);
        window->resize(900, 600);
        window->show();
        return window;
    }

    // Gives null for an index out of range, because both widget() and qobject_cast pass null on.
    // The callers assert the number of tabs first.
    static CHelpTab* Tab(CHelpViewerWindow& window, int nIndex)
    {
        return qobject_cast<CHelpTab*>(window.Pages()->widget(nIndex));
    }

    // Compares the whole text, ampersand included, so "Ne&xt Tab" matches and "Next Tab" does not.
    // Changing a menu label or its mnemonic means changing the tests too. With no match it records
    // a failure and returns null.
    static QAction* Action(CHelpViewerWindow& window, const QString& text)
    {
        for (QAction* action : window.findChildren<QAction*>()) {
            if (action->text() == text)
                return action;
        }
        ADD_FAILURE() << "no action " << text.toStdString();
        return nullptr;
    }

    // With "::/curves.htm" this gives the path followed by the topic, a target for OpenTarget.
    // Without a topic it is the bare path, the form in which CurrentFile, currentFileChanged and
    // the favourites name a help file.
    QString Pumps(const std::string& topic = {}) const { return QString::fromStdString(m_strPumps + topic); }
    QString Valves(const std::string& topic = {}) const { return QString::fromStdString(m_strValves + topic); }

    // A test's windows are locals of its body and go before the fixture's members, so this object
    // outlives the windows that use its files.
    TempDir m_dir;
    std::string m_strFolder;
    std::string m_strPumps;
    std::string m_strValves;
};

} // namespace

TEST_F(HelpViewerTabsTest, EachHelpFileHasATabWhoseContentsAndIndexFollowIt)
{
    auto window = MakeWindow();
    // Listens from before the first file is opened. The checks read just the last emission, so how
    // often the signal fires along the way is left open.
    QSignalSpy fileChanged(window.get(), &CHelpViewerWindow::currentFileChanged);
    ASSERT_TRUE(window->OpenTarget(Pumps(), nullptr));
    ASSERT_TRUE(WaitForTitle(window->View(), QStringLiteral("Pump intro")));
    ASSERT_TRUE(window->OpenTarget(Valves(), nullptr));
    ASSERT_TRUE(WaitForTitle(window->View(), QStringLiteral("Gate valves")));
    ASSERT_EQ(window->Pages()->count(), 2);
    // The host is the file name in lower case, Valves.chm becoming valves.chm, while CurrentFile
    // keeps the path as it was given.
    EXPECT_EQ(window->CurrentHost(), "valves.chm");
    EXPECT_EQ(window->CurrentFile(), Valves());
    EXPECT_EQ(window->Contents()->topLevelItem(0)->text(0), QStringLiteral("Gate"));
    EXPECT_TRUE(window->Pages()->tabBar()->isVisible());
    // A tab is labelled with the title of its page, not with the help file's own title, which is
    // "Valves".
    EXPECT_EQ(window->Pages()->tabText(1), QStringLiteral("Gate valves"));
    ASSERT_FALSE(fileChanged.isEmpty());
    EXPECT_EQ(fileChanged.last().at(0).toString(), Valves());

    // A second call for a file that has a tab shows the topic there.
    ASSERT_TRUE(window->OpenTarget(Pumps("::/curves.htm"), nullptr));
    EXPECT_EQ(window->Pages()->count(), 2);
    EXPECT_EQ(window->Pages()->currentIndex(), 0);
    ASSERT_TRUE(WaitForTitle(window->View(), QStringLiteral("Pump curves")));
    EXPECT_EQ(window->Contents()->topLevelItem(0)->text(0), QStringLiteral("Introduction"));
    EXPECT_EQ(window->Index()->Keywords()->count(), 3);
    // The signal carries the file without the topic, although the target was "::/curves.htm".
    EXPECT_EQ(fileChanged.last().at(0).toString(), Pumps());
    // The file alone leaves its tab at its page.
    ASSERT_TRUE(window->OpenTarget(Pumps(), nullptr));
    // Read without a wait, because no load is expected. Going back to the default topic would show
    // /intro.htm here.
    EXPECT_EQ(window->View()->url().path(), QStringLiteral("/curves.htm"));

    // The search's "this help file" is the tab's.
    window->Search()->SetScope(CSearchPanel::Scope::CurrentFile);
    // The scope is set once here and not touched again. After the tab changes below it must name
    // the other file by itself.
    EXPECT_EQ(window->Search()->SearchScopeNow(), SearchScope::Files({ m_strPumps }));

    // Ctrl+Tab and Ctrl+Shift+Tab go round; the tabs keep their pages.
    Action(*window, QStringLiteral("Ne&xt Tab"))->trigger();
    EXPECT_EQ(window->Pages()->currentIndex(), 1);
    // No wait here: the page stayed loaded in its tab, so its title is there as soon as the tab is
    // in front.
    EXPECT_EQ(window->View()->title(), QStringLiteral("Gate valves"));
    EXPECT_EQ(window->Search()->SearchScopeNow(), SearchScope::Files({ m_strValves }));
    // Valves has no index, so the note shows. isHidden() asks for the note's own state, and so
    // gives the right answer even when another side panel covers the index.
    EXPECT_FALSE(window->Index()->EmptyNote()->isHidden());
    Action(*window, QStringLiteral("Ne&xt Tab"))->trigger();
    // With two tabs, going on from 1 wraps to 0, and going back from 0 wraps to 1.
    EXPECT_EQ(window->Pages()->currentIndex(), 0);
    Action(*window, QStringLiteral("Pre&vious Tab"))->trigger();
    EXPECT_EQ(window->Pages()->currentIndex(), 1);
    // The keys themselves, wherever the keyboard is: the page, the side panel.
    window->activateWindow();
    // Without an active window focusWidget() is null and the key presses below would have no
    // receiver.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    window->View()->setFocus();
    // A web view passes the focus to an inner widget, so the key goes to whatever holds the focus
    // and not to the view itself.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(window->Pages()->currentIndex(), 0);
    window->Contents()->setFocus();
    // Qt reports Shift+Tab as Key_Backtab, so Key_Tab with Shift would not be what a real keyboard
    // sends.
    QTest::keyClick(window->Contents(), Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(window->Pages()->currentIndex(), 1);

    // Ctrl+T: the start page in a new tab, which the next file takes over.
    Action(*window, QStringLiteral("New &Tab"))->trigger();
    ASSERT_EQ(window->Pages()->count(), 3);
    EXPECT_EQ(window->Pages()->currentIndex(), 2);
    // The start page belongs to no help file, so the window reports an empty host although the
    // page's own address has the host "start".
    EXPECT_EQ(window->CurrentHost(), "");
    ASSERT_TRUE(WaitForTitle(window->View(), QStringLiteral("Help files")));
    EXPECT_EQ(window->View()->url().host(), QStringLiteral("start"));
    EXPECT_EQ(window->Contents()->topLevelItemCount(), 0);
    // The note speaks of a help file without an index. A tab without a help file leaves it hidden,
    // unlike the Valves tab above.
    EXPECT_TRUE(window->Index()->EmptyNote()->isHidden());
    const std::string third = m_dir.Path("CHM/Third.chm");
    // A copy has the same pages and titles as Valves, so it shows that a file is recognised by its
    // path and not by its content.
    std::filesystem::copy_file(m_strValves, third);
    ASSERT_TRUE(window->OpenTarget(QString::fromStdString(third), nullptr));
    EXPECT_EQ(window->Pages()->count(), 3);
    EXPECT_EQ(window->CurrentHost(), "third.chm");

    // Ctrl+W closes the tab; a middle click too; closing the last closes the window.
    Action(*window, QStringLiteral("&Close Tab"))->trigger();
    ASSERT_EQ(window->Pages()->count(), 2);
    QTabBar* bar = window->Pages()->tabBar();
    // The middle click closes the tab under the pointer, here Pumps in position 0, which leaves
    // Valves.
    QTest::mouseClick(bar, Qt::MiddleButton, {}, bar->tabRect(0).center());
    ASSERT_EQ(window->Pages()->count(), 1);
    EXPECT_EQ(window->CurrentHost(), "valves.chm");
    EXPECT_FALSE(bar->isVisible());
    Action(*window, QStringLiteral("&Close Tab"))->trigger();
    EXPECT_FALSE(window->isVisible());
}

TEST_F(HelpViewerTabsTest, TheHostsCallsPickTheTabOfTheirFile)
{
    auto window = MakeWindow();
    // Holds on to the window, so it is declared after it and destroyed before it.
    CHelpViewerHost host(*window);
    QString message;
    EXPECT_TRUE(host.DisplayTopic(Pumps(), QStringLiteral("/heads.htm"), message)) << message.toStdString();
    // Valves has no index and no keyword "x", yet the call succeeds and brings the file up in a
    // tab of its own.
    EXPECT_TRUE(host.DisplayIndex(Valves(), QStringLiteral("x"), message)) << message.toStdString();
    ASSERT_EQ(window->Pages()->count(), 2);
    EXPECT_EQ(window->CurrentHost(), "valves.chm");
    // The keyword "curve" has a single topic, so curves.htm opens without a choice. It replaces
    // heads.htm in tab 0 and leaves the Valves tab as it was.
    EXPECT_TRUE(host.KeywordLookup(Pumps(), QStringLiteral("curve"), message)) << message.toStdString();
    EXPECT_EQ(window->Pages()->count(), 2);
    EXPECT_EQ(window->Pages()->currentIndex(), 0);
    ASSERT_TRUE(WaitForTitle(window->View(), QStringLiteral("Pump curves")));
    EXPECT_TRUE(WaitForTitle(Tab(*window, 1)->View(), QStringLiteral("Gate valves")));

    // A file that cannot be opened says so in a tab of no file, not over another file's page.
    EXPECT_FALSE(host.DisplayTopic(QString::fromStdString(m_dir.Path("none.chm")), {}, message));
    ASSERT_EQ(window->Pages()->count(), 3);
    ASSERT_TRUE(WaitForTitle(window->View(), QStringLiteral("Help file not opened")));
    EXPECT_TRUE(WaitForTitle(Tab(*window, 0)->View(), QStringLiteral("Pump curves")));
}

TEST_F(HelpViewerTabsTest, TheTabsOfTheLastSessionComeBack)
{
    {
        auto window = MakeWindow();
        ASSERT_TRUE(window->OpenTarget(Pumps("::/heads.htm"), nullptr));
        ASSERT_TRUE(WaitForTitle(window->View(), QStringLiteral("Pump heads")));
        // The page has no anchor x. What counts is that the fragment survives in the stored
        // address and is there again after the restore.
        ASSERT_TRUE(window->OpenTarget(Valves("::/check.htm#x"), nullptr));
        ASSERT_TRUE(WaitForTitle(window->View(), QStringLiteral("Check valves")));
        // Valves was opened last, so going back to tab 0 tells a restored current tab apart from
        // simply showing the newest one.
        window->Pages()->setCurrentIndex(0);
        window->close();
    }
    {
        auto window = MakeWindow();
        ASSERT_TRUE(window->RestoreSession());
        ASSERT_EQ(window->Pages()->count(), 2);
        EXPECT_EQ(window->Pages()->currentIndex(), 0);
        EXPECT_EQ(window->CurrentHost(), "pumps.chm");
        EXPECT_TRUE(WaitForTitle(Tab(*window, 0)->View(), QStringLiteral("Pump heads")));
        // This tab is not in front, and its page has to load all the same.
        ASSERT_TRUE(WaitForTitle(Tab(*window, 1)->View(), QStringLiteral("Check valves")));
        EXPECT_EQ(Tab(*window, 1)->View()->url().fragment(), QStringLiteral("x"));
        EXPECT_EQ(window->Contents()->topLevelItem(0)->text(0), QStringLiteral("Introduction"));
        window->close();
    }
    // A file that is gone is left out.
    std::filesystem::remove(m_strPumps);
    {
        auto window = MakeWindow();
        ASSERT_TRUE(window->RestoreSession());
        ASSERT_EQ(window->Pages()->count(), 1);
        // The Pumps tab was first and current in the stored session. With its file gone, Valves
        // moves up and is the one shown.
        EXPECT_EQ(window->CurrentHost(), "valves.chm");
        // Closing the last tab ends the session with no tab to come back.
        window->CloseTab(0);
        EXPECT_FALSE(window->isVisible());
    }
    auto window = MakeWindow();
    // With nothing to restore the call returns false, but the window still has one tab and is
    // never without a page area.
    EXPECT_FALSE(window->RestoreSession());
    EXPECT_EQ(window->Pages()->count(), 1);
}

TEST_F(HelpViewerTabsTest, FavouritesAreKeptAcrossHelpFilesRenamedAndRemoved)
{
    {
        auto window = MakeWindow();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        window->ShowStartPage();
        window->AddFavourite();
        // The start page is refused: the list stays empty and the status bar gives the reason.
        EXPECT_EQ(window->Favourites()->List()->count(), 0);
        EXPECT_EQ(window->StatusText()->text(),
            QStringLiteral("Only a page of a help file can be kept among the favourites."));
        ASSERT_TRUE(window->OpenTarget(Pumps("::/curves.htm"), nullptr));
        ASSERT_TRUE(WaitForTitle(window->View(), QStringLiteral("Pump curves")));
        window->AddFavourite();
        window->AddFavourite(); // once is enough
        ASSERT_TRUE(window->OpenTarget(Valves("::/check.htm"), nullptr));
        ASSERT_TRUE(WaitForTitle(window->View(), QStringLiteral("Check valves")));
        // Ctrl+D goes through the window's shortcut, which needs the active window waited for
        // above, and must do the same as AddFavourite.
        QTest::keyClick(window.get(), Qt::Key_D, Qt::ControlModifier);
        // A favourite takes its name from the page title, its file as the full path, and its topic
        // with a leading slash but without the "::". The second AddFavourite for the curves page
        // has added nothing.
        const std::vector<HelpFavourite> expected = { { QStringLiteral("Pump curves"), Pumps(), "/curves.htm" },
            { QStringLiteral("Check valves"), Valves(), "/check.htm" } };
        EXPECT_EQ(window->Favourites()->Favourites(), expected);
    }
    // Kept in the settings; renamed and removed there too.
    auto window = MakeWindow();
    CFavouritesPanel* favourites = window->Favourites();
    ASSERT_EQ(favourites->List()->count(), 2);
    // Changing an item's text raises the list's itemChanged just as an edit in place does, so this
    // goes the way of a user's rename.
    favourites->List()->item(0)->setText(QStringLiteral("Curves of pumps"));
    favourites->List()->item(1)->setText(QStringLiteral("  "));
    // A name of blanks is not accepted, and the old name is put back.
    EXPECT_EQ(favourites->List()->item(1)->text(), QStringLiteral("Check valves"));
    {
        QSettings store(QString::fromStdString(m_dir.Path("t7helpview.conf")), QSettings::IniFormat);
        // QSettings numbers its array entries from 1, so row 0 of the list is favourites/1.
        EXPECT_EQ(store.value(QStringLiteral("favourites/1/name")).toString(), QStringLiteral("Curves of pumps"));
    }

    // Opened: the page in its file's tab; Delete removes one.
    favourites->List()->setCurrentRow(1);
    favourites->OpenCurrent();
    ASSERT_TRUE(WaitForTitle(window->View(), QStringLiteral("Check valves")));
    EXPECT_EQ(window->CurrentHost(), "valves.chm");
    // Removes Valves in row 1 and leaves the renamed Pumps entry, whose file is deleted next.
    QTest::keyClick(favourites->List(), Qt::Key_Delete);
    ASSERT_EQ(favourites->List()->count(), 1);

    // One whose file is gone says so.
    std::filesystem::remove(m_strPumps);
    favourites->List()->setCurrentRow(0);
    // Whether a single click, a double click or a key activates an item depends on the platform,
    // so the signal is raised directly.
    emit favourites->List()->itemActivated(favourites->List()->item(0));
    ASSERT_TRUE(WaitForTitle(window->View(), QStringLiteral("Help file not opened")));
    EXPECT_TRUE(window->StatusText()->text().startsWith(Pumps() + QStringLiteral(" cannot be opened")))
        << window->StatusText()->text().toStdString();
    QSettings store(QString::fromStdString(m_dir.Path("t7helpview.conf")), QSettings::IniFormat);
    // Failing to open does not drop the favourite: one entry is still stored.
    EXPECT_EQ(store.value(QStringLiteral("favourites/size")).toInt(), 1);
}

TEST_F(HelpViewerTabsTest, ContentsDrawBooksAndPagesAndABookWithoutAPageOpensItsFirstPage)
{
    auto window = MakeWindow();
    ASSERT_TRUE(window->OpenTarget(Pumps(), nullptr));
    ASSERT_TRUE(WaitForTitle(window->View(), QStringLiteral("Pump intro")));
    CContentsPanel* contents = window->Contents();
    ASSERT_EQ(contents->topLevelItemCount(), 3);
    QTreeWidgetItem* book = contents->topLevelItem(1);
    EXPECT_EQ(CContentsPanel::IconName(contents->topLevelItem(0)), QStringLiteral("page"));
    EXPECT_EQ(CContentsPanel::IconName(book), QStringLiteral("book"));
    // Image numbers: 1 is a book even without children, 11 a page.
    EXPECT_EQ(CContentsPanel::IconName(book->child(1)), QStringLiteral("book"));
    EXPECT_EQ(CContentsPanel::IconName(contents->topLevelItem(2)), QStringLiteral("page"));
    // The name alone would match even if the picture itself were missing.
    EXPECT_FALSE(contents->topLevelItem(0)->icon(0).isNull());

    // Curves has no page, so the search goes down through Chapter, which has none either, to
    // curves.htm. The book opens on the way and the selection ends on the page found.
    contents->Activate(book);
    EXPECT_TRUE(book->isExpanded());
    EXPECT_EQ(CContentsPanel::IconName(book), QStringLiteral("book-open"));
    ASSERT_TRUE(WaitForTitle(window->View(), QStringLiteral("Pump curves")));
    ASSERT_NE(contents->currentItem(), nullptr);
    EXPECT_EQ(contents->currentItem()->text(0), QStringLiteral("Curves"));
    // Both items are called Curves, so the parent is what proves that the page is selected and not
    // the book.
    EXPECT_EQ(contents->currentItem()->parent(), book->child(0));
}

TEST_F(HelpViewerTabsTest, TheSidePanelTakesTheKeyboardAndTheStatusBarShowsWhatIsSo)
{
    auto window = MakeWindow();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    ASSERT_TRUE(window->OpenTarget(Pumps(), nullptr));
    ASSERT_TRUE(WaitForTitle(window->View(), QStringLiteral("Pump intro")));

    // Choosing the Search tab puts the cursor in its field, and the page loaded does not take it.
    window->SidePanel()->setCurrentWidget(window->Search());
    EXPECT_TRUE(window->Search()->Query()->hasFocus());
    ASSERT_TRUE(window->OpenTarget(Pumps("::/heads.htm"), nullptr));
    ASSERT_TRUE(WaitForTitle(window->View(), QStringLiteral("Pump heads")));
    // The keys go to whatever has the focus now. Had the loaded page taken it, the search field
    // would stay empty.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("pump"));
    EXPECT_EQ(window->Search()->Query()->text(), QStringLiteral("pump"));

    // Down in the Index field moves the list, the text stays.
    window->SidePanel()->setCurrentWidget(window->Index());
    QLineEdit* filter = window->Index()->Filter();
    EXPECT_TRUE(filter->hasFocus());
    QTest::keyClicks(filter, QStringLiteral("cu"));
    EXPECT_EQ(window->Index()->Keywords()->currentRow(), 0);
    QTest::keyClick(filter, Qt::Key_Down);
    // Row 1 is "head", which does not begin with "cu". The field therefore moves the selection in
    // the full list and does not narrow it.
    EXPECT_EQ(window->Index()->Keywords()->currentRow(), 1);
    QTest::keyClick(filter, Qt::Key_Up);
    EXPECT_EQ(window->Index()->Keywords()->currentRow(), 0);
    EXPECT_EQ(filter->text(), QStringLiteral("cu"));

    // The zoom shows while it is not 100 %; a click on it goes back.
    QToolButton* zoom = window->ZoomIndicator();
    EXPECT_FALSE(zoom->isVisible());
    QTest::keyClick(window.get(), Qt::Key_Plus, Qt::ControlModifier);
    EXPECT_TRUE(zoom->isVisible());
    EXPECT_EQ(zoom->text(), QStringLiteral("110 %"));
    // The factor must have reached the page as well, not just the number on the button.
    EXPECT_DOUBLE_EQ(window->View()->zoomFactor(), window->Zoom());
    zoom->click();
    EXPECT_FALSE(zoom->isVisible());
    EXPECT_DOUBLE_EQ(window->View()->zoomFactor(), 1.0);

    // A link's address goes from the status bar when the pointer leaves it or the page.
    QWebEnginePage* page = window->View()->page();
    // The signal is raised by hand, so the test depends on no real pointer. An empty address
    // stands for the pointer having left the link.
    emit page->linkHovered(QStringLiteral("t7help://pumps.chm/curves.htm"));
    EXPECT_EQ(window->statusBar()->currentMessage(), QStringLiteral("t7help://pumps.chm/curves.htm"));
    emit page->linkHovered(QString());
    EXPECT_EQ(window->statusBar()->currentMessage(), QString());
    emit page->linkHovered(QStringLiteral("t7help://pumps.chm/curves.htm"));
    QEvent leave(QEvent::Leave);
    // With the pointer going from a link straight out of the page, no empty hover follows here.
    // The Leave event on the tab has to clear the address.
    QCoreApplication::sendEvent(window->CurrentTab(), &leave);
    EXPECT_EQ(window->statusBar()->currentMessage(), QString());
}
