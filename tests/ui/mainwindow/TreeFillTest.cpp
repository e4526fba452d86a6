// The window while a pass fills its trees: nothing acts on a tree that is not yet the pass's,
// neither its buttons nor a double click, and once a tree is filled its buttons follow its
// selection, also one the user made while it was filled.

#include "support/MainWindowDriver.h"
#include "support/SuiteInstallation.h"
#include "support/TempDir.h"

#include <QTest>

#include <string>
#include <vector>

namespace {

const std::vector<CatalogueEntry> kEntries = { { 5, "Five", "b5" }, { 6, "Six", "b6" }, { 7, "Seven", "b7" } };

constexpr int kTreeButtons[] = { IDC_OPEN_SOURCE, IDC_COPY, IDC_COPY_ALL, IDC_OPEN_INSTALLED, IDC_DELETE };

// Both sides hold b5.chm and b7_eng.chm; the installed copies say so.
class TreeFillTest : public ::testing::Test
{
protected:
    TreeFillTest()
    {
        m_strSource = m_suite.MakeSource("src", { "b5.chm", "b7_eng.chm" });
        m_suite.Remember(m_strSource);
        m_suite.Install("b5.chm");
        m_suite.Install("b7_eng.chm");
    }

    // Every button of the trees is off, and a click on each does nothing: no file is copied
    // or deleted, nothing is opened, no tree is filled anew.
    void ExpectNothingActs(const std::string& when)
    {
        const int sourceKey = m_window.Dlg().GetSelectedSourceKey();
        const int installedKey = m_window.Dlg().GetSelectedInstalledKey();
        for (const int id : kTreeButtons) {
            EXPECT_FALSE(m_window.Button(id).isEnabled()) << id << " " << when;
            QTest::mouseClick(&m_window.Button(id), Qt::LeftButton);
        }
        m_window.Dlg().OnDblClkSource();
        m_window.Dlg().OnDblClkInstalled();
        EXPECT_EQ(ReadWholeFile(m_suite.Installed() + "/b5.chm"), "installed") << when;
        EXPECT_EQ(ReadWholeFile(m_suite.Installed() + "/b7_eng.chm"), "installed") << when;
        EXPECT_TRUE(m_window.Opened().empty()) << when;
        // A tree filled anew would have lost its selection.
        EXPECT_EQ(m_window.Dlg().GetSelectedSourceKey(), sourceKey) << when;
        EXPECT_EQ(m_window.Dlg().GetSelectedInstalledKey(), installedKey) << when;
        EXPECT_TRUE(m_window.Dlg().IsFilling()) << when;
    }

    void WaitForFill(int treeId)
    {
        // A held fill puts its items in, then stays under way.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return m_window.Dlg().IsFilling() && m_window.Tree(treeId).topLevelItemCount() > 0; }, 10000))
            << treeId;
    }

    SuiteInstallation m_suite { 5, 7, kEntries };
    std::string m_strSource;
    MainWindowDriver m_window;
};

} // namespace

// The set-up pass fills the installed tree, then the source tree. Until a tree is filled its
// buttons stay off, even for an item selected meanwhile; the source side stays off while the
// installed tree fills too. Once filled, each side follows its selection.
TEST_F(TreeFillTest, ButtonsWaitUntilTheirTreeIsFilled)
{
    CT7HelperDlg& dlg = m_window.Dlg();
    dlg.HoldFill(IDC_TREE_INSTALLED, true);
    dlg.HoldFill(IDC_TREE_SOURCE, true);
    dlg.show();
    WaitForFill(IDC_TREE_INSTALLED);
    EXPECT_EQ(m_window.Tree(IDC_TREE_SOURCE).topLevelItemCount(), 0);
    ExpectNothingActs("installed tree filling");
    m_window.Select(IDC_TREE_INSTALLED, 500);
    ExpectNothingActs("installed file selected while filling");

    dlg.HoldFill(IDC_TREE_INSTALLED, false);
    WaitForFill(IDC_TREE_SOURCE);
    // The installed tree is filled: its file selected meanwhile can be opened and deleted.
    EXPECT_TRUE(m_window.Button(IDC_OPEN_INSTALLED).isEnabled());
    EXPECT_TRUE(m_window.Button(IDC_DELETE).isEnabled());
    m_window.Select(IDC_TREE_SOURCE, 701);
    for (const int id : { IDC_OPEN_SOURCE, IDC_COPY, IDC_COPY_ALL }) {
        EXPECT_FALSE(m_window.Button(id).isEnabled()) << id;
        QTest::mouseClick(&m_window.Button(id), Qt::LeftButton);
    }
    dlg.OnDblClkSource();
    EXPECT_EQ(ReadWholeFile(m_suite.Installed() + "/b7_eng.chm"), "installed");
    EXPECT_TRUE(m_window.Opened().empty());

    dlg.HoldFill(IDC_TREE_SOURCE, false);
    m_window.WaitIdle();
    EXPECT_TRUE(m_window.Button(IDC_OPEN_SOURCE).isEnabled());
    EXPECT_TRUE(m_window.Button(IDC_COPY).isEnabled());
    EXPECT_TRUE(m_window.Button(IDC_COPY_ALL).isEnabled());
    EXPECT_EQ(m_window.Label(IDC_STATUS).GetText().rfind("C19011  ", 0), 0u) << m_window.Label(IDC_STATUS).GetText();
    EXPECT_EQ(m_window.Label(IDC_LABEL_SOURCE).GetText(), "C19002: " + m_strSource);

    // From here on the selection rules as ever: a group copies but does not open.
    m_window.Select(IDC_TREE_SOURCE, 599);
    EXPECT_FALSE(m_window.Button(IDC_OPEN_SOURCE).isEnabled());
    EXPECT_TRUE(m_window.Button(IDC_COPY).isEnabled());
    m_window.Button(IDC_COPY).click();
    m_window.WaitIdle();
    EXPECT_EQ(ReadWholeFile(m_suite.Installed() + "/b5.chm"), "source b5.chm");
    m_window.Select(IDC_TREE_INSTALLED, 701);
    m_window.Button(IDC_OPEN_INSTALLED).click();
    EXPECT_EQ(m_window.Opened(), std::vector<std::string> { m_suite.Installed() + "/b7_eng.chm" });
}

// A pass after the first (a click on the source label, a folder chosen with Browse) starts
// with the old trees and their selections on the screen: none of their buttons acts until
// the pass has filled the tree anew.
TEST_F(TreeFillTest, ALaterPassTurnsTheOldSelectionsOff)
{
    // The search after a click on the source label finds the folder as the default one.
    m_suite.SetDefaultSource(m_strSource);
    for (const bool browse : { false, true }) {
        const std::string when = browse ? "browse" : "source label";
        m_window.Start();
        CT7HelperDlg& dlg = m_window.Dlg();
        m_window.Select(IDC_TREE_SOURCE, 500);
        m_window.Select(IDC_TREE_INSTALLED, 701);
        ASSERT_TRUE(m_window.Button(IDC_COPY).isEnabled()) << when;
        ASSERT_TRUE(m_window.Button(IDC_DELETE).isEnabled()) << when;

        dlg.HoldFill(IDC_TREE_INSTALLED, true);
        if (browse) {
            m_window.SetNextFolder(m_strSource);
            m_window.Button(IDC_BROWSE).click();
        } else {
            m_window.Label(IDC_LABEL_SOURCE).clicked();
        }
        WaitForFill(IDC_TREE_INSTALLED);
        ASSERT_EQ(dlg.GetSelectedSourceKey(), 500) << when; // the old tree is still shown
        ExpectNothingActs(when);

        dlg.HoldFill(IDC_TREE_INSTALLED, false);
        m_window.WaitIdle();
        // Both trees are new and nothing is selected in them; the source holds files.
        for (const int id : { IDC_OPEN_SOURCE, IDC_COPY, IDC_OPEN_INSTALLED, IDC_DELETE })
            EXPECT_FALSE(m_window.Button(id).isEnabled()) << id << " " << when;
        EXPECT_TRUE(m_window.Button(IDC_COPY_ALL).isEnabled()) << when;
    }
}
