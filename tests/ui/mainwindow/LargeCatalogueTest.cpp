// The window on catalogues of thousands of entries, which its trees take in slices from the
// event loop: the same trees as a small catalogue gives, a window that answers meanwhile,
// Close refused only while the work is busy, and one fill of a tree at a time.

#include "support/MainWindowDriver.h"
#include "support/SuiteInstallation.h"

#include <QCoreApplication>
#include <QTimer>

#include <chrono>
#include <thread>

using Items = std::vector<std::string>;

namespace {

constexpr int kFirst = 11;

std::vector<CatalogueEntry> Entries(int count)
{
    std::vector<CatalogueEntry> entries;
    for (int n = kFirst; n < kFirst + count; ++n)
        entries.push_back({ n, "Entry " + std::to_string(n), "h" + std::to_string(n) });
    return entries;
}

std::string Group(int n)
{
    return "Entry " + std::to_string(n) + "[" + std::to_string(n * 100 + 99) + "]";
}

std::string File(int n, int v)
{
    return "  K" + std::to_string(10100 + v) + "[" + std::to_string(n * 100 + v) + "]";
}

// The tree of entries whose variants has(n, v) says are there.
template <typename Has> Items Expected(int count, Has has)
{
    Items items;
    for (int n = kFirst; n < kFirst + count; ++n) {
        if (!has(n, 0) && !has(n, 1))
            continue;
        items.push_back(Group(n));
        for (int v = 0; v <= 1; ++v) {
            if (has(n, v))
                items.push_back(File(n, v));
        }
    }
    return items;
}

// File names of the entries whose variants has(n, v) says are there; some in upper case,
// which the trees match ignoring case.
template <typename Has> std::vector<std::string> Files(int count, Has has)
{
    std::vector<std::string> files;
    for (int n = kFirst; n < kFirst + count; ++n) {
        for (int v = 0; v <= 1; ++v) {
            if (!has(n, v))
                continue;
            const std::string name = "h" + std::to_string(n) + (v == 0 ? ".chm" : "_eng.chm");
            files.push_back(n % 7 == 0 ? "H" + std::to_string(n) + (v == 0 ? ".CHM" : "_ENG.CHM") : name);
        }
    }
    return files;
}

bool InSource(int n, int v)
{
    return n % 4 == 0 || (n % 4 == 1 && v == 0) || (n % 4 == 2 && v == 1);
}

bool Installed(int n, int v)
{
    return n % 3 == 0 && v == 0;
}

// A catalogue of count entries whose remembered source holds the files InSource names and,
// when asked, whose installed folder holds those Installed names.
struct Catalogue
{
    Catalogue(int count, bool bInstalled)
        : suite(kFirst, kFirst + count - 1, Entries(count))
        , source(suite.MakeSource("src", Files(count, InSource)))
    {
        suite.Remember(source);
        if (bInstalled) {
            for (const std::string& file : Files(count, Installed))
                suite.Install(file);
        }
    }

    SuiteInstallation suite;
    std::string source;
};

} // namespace

// Several batches of entries, each variant present, absent or named in another case: both
// trees and the download list come out in catalogue order, as entry by entry.
TEST(LargeCatalogue, TreesHoldEveryEntryInCatalogueOrder)
{
    constexpr int kCount = 1000;
    const Catalogue catalogue(kCount, true);
    const SuiteInstallation& suite = catalogue.suite;
    const std::string& source = catalogue.source;

    MainWindowDriver window;
    window.Start();
    EXPECT_EQ(window.Items(IDC_TREE_SOURCE), Expected(kCount, InSource));
    EXPECT_EQ(window.Items(IDC_TREE_INSTALLED), Expected(kCount, Installed));
    EXPECT_EQ(window.Label(IDC_LABEL_SOURCE).GetText(), "C19002: " + source);
    EXPECT_EQ(window.Label(IDC_LABEL_INSTALLED).GetText(), "C19001: " + suite.DataDir());
    EXPECT_TRUE(window.Button(IDC_COPY_ALL).isEnabled());

    window.Dlg().OnClickLogo();
    window.WaitIdle();
    EXPECT_EQ(window.Items(IDC_TREE_SOURCE), Expected(kCount, [](int, int) { return true; }));
    EXPECT_EQ(window.Label(IDC_LABEL_SOURCE).GetText(), "C19003");
    // The installed tree is left as it was.
    EXPECT_EQ(window.Items(IDC_TREE_INSTALLED), Expected(kCount, Installed));
}

// While the set-up pass fills its trees the window answers events, and Escape, Cancel and
// the close box are refused; once the trees are filled they close the window.
TEST(LargeCatalogue, SetUpPassAnswersEventsAndRefusesCloseUntilFilled)
{
    constexpr int kCount = 4000;
    const Catalogue catalogue(kCount, false);

    MainWindowDriver window;
    CT7HelperDlg& dlg = window.Dlg();
    dlg.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return dlg.IsFilling(); }, 10000));
    EXPECT_TRUE(dlg.IsBusy());

    bool bAnsweredWhileFilling = false;
    QTimer::singleShot(0, &dlg, [&] { bAnsweredWhileFilling = dlg.IsFilling(); });
    QTest::keyClick(&dlg, Qt::Key_Escape);
    window.Button(IDCANCEL).click();
    dlg.close();
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_TRUE(dlg.Database().IsOpen());

    window.WaitIdle();
    EXPECT_TRUE(bAnsweredWhileFilling);
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(window.Items(IDC_TREE_SOURCE), Expected(kCount, InSource));
    EXPECT_EQ(window.Label(IDC_LABEL_INSTALLED).GetText(), "C19010");

    QTest::keyClick(&dlg, Qt::Key_Escape);
    EXPECT_FALSE(dlg.isVisible());
}

// The download list is no busy work: the window closes while it is filled, and the fill
// ends with it.
TEST(LargeCatalogue, CloseDuringTheDownloadListEndsItsFill)
{
    constexpr int kCount = 4000;
    SuiteInstallation suite(kFirst, kFirst + kCount - 1, Entries(kCount));
    suite.Remember(suite.MakeSource("src", { "h12.chm" }));

    MainWindowDriver window;
    window.Start();
    CT7HelperDlg& dlg = window.Dlg();
    dlg.OnClickLogo();
    ASSERT_TRUE(dlg.IsFilling());
    EXPECT_FALSE(dlg.IsBusy());
    dlg.close();
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_FALSE(dlg.IsFilling());
}

// A source chosen while the set-up pass still fills the trees replaces the old folder's
// tree whole: no entry of the old folder is left, the label names the new one.
TEST(LargeCatalogue, BrowseDuringAFillGivesTheNewFolderAlone)
{
    constexpr int kCount = 4000;
    SuiteInstallation suite(kFirst, kFirst + kCount - 1, Entries(kCount));
    auto inOld = [](int n, int v) { return n % 2 == 0 && v == 0; };
    auto inNew = [](int n, int v) { return n % 5 == 0 && v == 1; };
    suite.Remember(suite.MakeSource("old", Files(kCount, inOld)));
    const std::string fresh = suite.MakeSource("new", Files(kCount, inNew));

    MainWindowDriver window;
    CT7HelperDlg& dlg = window.Dlg();
    QTreeWidget& source = window.Tree(IDC_TREE_SOURCE);
    dlg.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return dlg.IsFilling() && source.topLevelItemCount() > 0; }, 10000));
    window.SetNextFolder(fresh);
    window.Button(IDC_BROWSE).click();
    window.WaitIdle();

    EXPECT_EQ(window.Items(IDC_TREE_SOURCE), Expected(kCount, inNew));
    EXPECT_EQ(window.Label(IDC_LABEL_SOURCE).GetText(), "C19002: " + fresh);
    EXPECT_FALSE(dlg.IsDownloadList());
}

// The download list asked for while the set-up pass fills the installed tree stays; asked
// for while the source tree fills, it replaces that fill whole.
TEST(LargeCatalogue, DownloadListDuringTheSetUpPassIsNotMixedWithTheFolder)
{
    constexpr int kCount = 4000;
    const Catalogue catalogue(kCount, true);
    const Items everything = Expected(kCount, [](int, int) { return true; });

    for (const int treeId : { IDC_TREE_INSTALLED, IDC_TREE_SOURCE }) {
        MainWindowDriver window;
        CT7HelperDlg& dlg = window.Dlg();
        QTreeWidget& tree = window.Tree(treeId);
        QTreeWidget& source = window.Tree(IDC_TREE_SOURCE);
        dlg.show();
        // The installed tree fills first; the source tree starts once it is done. The events
        // are taken one round at a time, so that a fill in few slices is still caught under way.
        const auto filling = [&] {
            return dlg.IsFilling() && tree.topLevelItemCount() > 0
                && (&tree == &source) == (source.topLevelItemCount() > 0);
        };
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!filling() && std::chrono::steady_clock::now() < deadline) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        ASSERT_TRUE(filling()) << treeId;
        dlg.OnClickLogo();
        window.WaitIdle();
        EXPECT_TRUE(dlg.IsDownloadList()) << treeId;
        EXPECT_EQ(window.Items(IDC_TREE_SOURCE), everything) << treeId;
        EXPECT_EQ(window.Label(IDC_LABEL_SOURCE).GetText(), "C19003") << treeId;
        EXPECT_EQ(window.Items(IDC_TREE_INSTALLED), Expected(kCount, Installed)) << treeId;
        EXPECT_FALSE(dlg.IsBusy()) << treeId;
    }
}

// A long catalogue's folder is listed while the database answers for its first entries.
// Fills replaced, one after the other, before their folders are listed leave the tree of
// the last one alone; a window closed and gone meanwhile leaves nothing running.
TEST(LargeCatalogue, FillsReplacedWhileTheirFolderIsListedLeaveTheLastOnesTree)
{
    constexpr int kCount = 4000;
    const Catalogue catalogue(kCount, true);

    {
        MainWindowDriver window;
        window.Start();
        CT7HelperDlg& dlg = window.Dlg();
        dlg.RefreshSourceTree();
        dlg.RefreshInstalledTree();
        dlg.RefreshSourceTree();
        dlg.RefreshInstalledTree();
        EXPECT_TRUE(dlg.IsFilling());
        window.WaitIdle();
        EXPECT_EQ(window.Items(IDC_TREE_SOURCE), Expected(kCount, InSource));
        EXPECT_EQ(window.Items(IDC_TREE_INSTALLED), Expected(kCount, Installed));
        EXPECT_EQ(window.Label(IDC_LABEL_INSTALLED).GetText(), "C19001: " + catalogue.suite.DataDir());

        // Gone in the middle of the next fill.
        dlg.RefreshSourceTree();
        ASSERT_TRUE(dlg.IsFilling());
    }
    MainWindowDriver window;
    window.Start();
    EXPECT_EQ(window.Items(IDC_TREE_SOURCE), Expected(kCount, InSource));
}

// A long catalogue's fill whose folder cannot be listed (here it is gone) gives an empty
// tree, and the download list is offered.
TEST(LargeCatalogue, ASourceFolderThatCannotBeListedGivesAnEmptyTree)
{
    constexpr int kCount = 1000;
    const Catalogue catalogue(kCount, false);
    MainWindowDriver window;
    window.Start();
    ASSERT_EQ(window.Items(IDC_TREE_SOURCE), Expected(kCount, InSource));

    window.SetNextFolder(catalogue.suite.Dir().Path("gone"));
    window.Button(IDC_BROWSE).click();
    window.WaitIdle();
    EXPECT_TRUE(window.Items(IDC_TREE_SOURCE).empty());
    EXPECT_EQ(window.Offers(), 1);
    EXPECT_EQ(window.Label(IDC_LABEL_SOURCE).GetText(), "C19050");
    EXPECT_FALSE(window.Button(IDC_COPY_ALL).isEnabled());
}
