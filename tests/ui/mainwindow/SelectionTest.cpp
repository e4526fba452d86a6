// What the buttons and the status line act on: the item the user selected, never the
// keyboard's current item that a tree takes by itself when it gets the focus. And which
// tree has the focus shows in how its selection is drawn.

#include "support/MainWindowDriver.h"
#include "support/SuiteInstallation.h"
#include "support/TempDir.h"

#include <QApplication>
#include <QImage>
#include <QPalette>
#include <QTest>

#include <filesystem>
#include <map>

namespace fs = std::filesystem;

namespace {

const std::vector<CatalogueEntry> kEntries = { { 5, "Five", "b5" }, { 6, "Six", "b6" }, { 7, "Seven", "b7" } };

struct Side
{
    const char* name;
    int tree;
    int act; // Copy or Delete
    int open; // the side's Open
};

const Side kSides[] = {
    { "source", IDC_TREE_SOURCE, IDC_COPY, IDC_OPEN_SOURCE },
    { "installed", IDC_TREE_INSTALLED, IDC_DELETE, IDC_OPEN_INSTALLED },
};

// A window with b5.chm and b7_eng.chm on both sides, active, so that focus moves as it
// does on a desktop.
class SelectionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_suite.Remember(m_suite.MakeSource("src", { "b5.chm", "b7_eng.chm" }));
        m_suite.Install("b5.chm");
        m_suite.Install("b7_eng.chm");
        m_window.Start();
        m_window.Dlg().activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&m_window.Dlg()));
    }

    int SelectedKey(const Side& side)
    {
        return side.tree == IDC_TREE_SOURCE ? m_window.Dlg().GetSelectedSourceKey()
                                            : m_window.Dlg().GetSelectedInstalledKey();
    }

    // The colour that fills most of the row of the item with this key.
    QColor RowColour(int treeId, int key)
    {
        QTreeWidget& tree = m_window.Tree(treeId);
        for (QTreeWidgetItemIterator it(&tree); *it; ++it) {
            if ((*it)->data(0, Qt::UserRole).toInt() != key)
                continue;
            const QImage row = tree.viewport()->grab(tree.visualItemRect(*it)).toImage();
            std::map<QRgb, int> counts;
            for (int y = 0; y < row.height(); ++y)
                for (int x = 0; x < row.width(); ++x)
                    ++counts[row.pixel(x, y)];
            QRgb most = 0;
            int best = -1;
            for (const auto& [rgb, count] : counts) {
                if (count > best) {
                    best = count;
                    most = rgb;
                }
            }
            return QColor::fromRgb(most);
        }
        ADD_FAILURE() << "no item with key " << key;
        return {};
    }

    SuiteInstallation m_suite { 5, 7, kEntries };
    MainWindowDriver m_window;
};

} // namespace

// Tabbing into a tree may make an item current, but selects nothing: the side's buttons
// stay disabled, the status line says nothing, and Delete cannot remove a file.
TEST_F(SelectionTest, FocusFromTheKeyboardSelectsNothing)
{
    for (const Side& side : kSides) {
        QTreeWidget& tree = m_window.Tree(side.tree);
        m_window.Dlg().GetDlgItem(IDCANCEL)->setFocus(Qt::TabFocusReason);
        tree.setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(tree.hasFocus()) << side.name;

        EXPECT_TRUE(tree.selectedItems().isEmpty()) << side.name;
        EXPECT_EQ(SelectedKey(side), 0) << side.name;
        EXPECT_FALSE(m_window.Button(side.act).isEnabled()) << side.name;
        EXPECT_FALSE(m_window.Button(side.open).isEnabled()) << side.name;
        EXPECT_EQ(m_window.Label(IDC_STATUS).GetText(), "") << side.name;

        QTest::mouseClick(&m_window.Button(side.act), Qt::LeftButton);
    }
    EXPECT_TRUE(fs::exists(m_suite.Installed() + "/b5.chm"));
    EXPECT_TRUE(fs::exists(m_suite.Installed() + "/b7_eng.chm"));
}

// Space selects the current item, the arrow keys move the selection, a click selects the
// item under the mouse; each time the buttons and the status line follow, and the item is
// drawn as selected.
TEST_F(SelectionTest, UserSelectsWithSpaceArrowsAndClicks)
{
    for (const Side& side : kSides) {
        QTreeWidget& tree = m_window.Tree(side.tree);
        tree.setFocus(Qt::TabFocusReason);
        if (!tree.currentItem())
            QTest::keyClick(&tree, Qt::Key_Home); // a tree that took no current item by itself

        QTest::keyClick(&tree, Qt::Key_Space);
        EXPECT_EQ(SelectedKey(side), 599) << side.name;
        EXPECT_TRUE(tree.topLevelItem(0)->isSelected()) << side.name;
        EXPECT_TRUE(m_window.Button(side.act).isEnabled()) << side.name;
        EXPECT_FALSE(m_window.Button(side.open).isEnabled()) << side.name; // a group
        EXPECT_EQ(m_window.Label(IDC_STATUS).GetText(), "C19011") << side.name;
        EXPECT_EQ(m_window.Label(IDC_STATUS).GetBackColor(), kColorGreen) << side.name;

        QTest::keyClick(&tree, Qt::Key_Down);
        EXPECT_EQ(SelectedKey(side), 799) << side.name;
        EXPECT_TRUE(tree.topLevelItem(1)->isSelected()) << side.name;
        EXPECT_FALSE(tree.topLevelItem(0)->isSelected()) << side.name;

        tree.expandAll();
        QTreeWidgetItem* file = tree.topLevelItem(1)->child(0);
        QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, tree.visualItemRect(file).center());
        EXPECT_EQ(SelectedKey(side), 701) << side.name;
        EXPECT_TRUE(file->isSelected()) << side.name;
        EXPECT_TRUE(m_window.Button(side.act).isEnabled()) << side.name;
        EXPECT_TRUE(m_window.Button(side.open).isEnabled()) << side.name;
        EXPECT_EQ(m_window.Label(IDC_STATUS).GetText().rfind("C19011  ", 0), 0u) << side.name;
    }
}

// After a rebuild nothing is selected, whatever the tree's current item was; Delete of a
// selected file removes that file and no other.
TEST_F(SelectionTest, DeleteActsOnTheSelectedItemOnly)
{
    QTreeWidget& tree = m_window.Tree(IDC_TREE_INSTALLED);
    tree.setFocus(Qt::TabFocusReason);
    tree.expandAll();
    QTreeWidgetItem* file = tree.topLevelItem(1)->child(0);
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, tree.visualItemRect(file).center());
    ASSERT_EQ(m_window.Dlg().GetSelectedInstalledKey(), 701);
    QTest::mouseClick(&m_window.Button(IDC_DELETE), Qt::LeftButton);
    EXPECT_FALSE(fs::exists(m_suite.Installed() + "/b7_eng.chm"));
    EXPECT_TRUE(fs::exists(m_suite.Installed() + "/b5.chm"));

    // The rebuilt tree has the focus back and selects nothing by itself.
    tree.setFocus(Qt::TabFocusReason);
    EXPECT_EQ(m_window.Dlg().GetSelectedInstalledKey(), 0);
    EXPECT_FALSE(m_window.Button(IDC_DELETE).isEnabled());
    QTest::mouseClick(&m_window.Button(IDC_DELETE), Qt::LeftButton);
    EXPECT_TRUE(fs::exists(m_suite.Installed() + "/b5.chm"));
}

// Both trees keep their selection shown; the one without the focus draws it in other,
// quieter colours, so that the focused tree can be told at a glance.
TEST_F(SelectionTest, OnlyTheFocusedTreeDrawsItsSelectionActive)
{
    // Many desktop themes give no selection colour of their own to a widget without the
    // focus; the window must tell the trees apart all the same.
    const QPalette saved = QApplication::palette();
    QPalette oneSelectionColour = saved;
    oneSelectionColour.setColor(
        QPalette::Inactive, QPalette::Highlight, saved.color(QPalette::Active, QPalette::Highlight));
    oneSelectionColour.setColor(
        QPalette::Inactive, QPalette::HighlightedText, saved.color(QPalette::Active, QPalette::HighlightedText));
    QApplication::setPalette(oneSelectionColour);

    m_window.Select(IDC_TREE_SOURCE, 599);
    m_window.Select(IDC_TREE_INSTALLED, 599);

    for (const Side& side : kSides) {
        const int other = side.tree == IDC_TREE_SOURCE ? IDC_TREE_INSTALLED : IDC_TREE_SOURCE;
        m_window.Tree(side.tree).setFocus(Qt::TabFocusReason);
        const QColor focused = RowColour(side.tree, 599);
        m_window.Tree(other).setFocus(Qt::TabFocusReason);
        const QColor unfocused = RowColour(side.tree, 599);
        EXPECT_NE(focused, unfocused) << side.name;
        // Neither is the tree's own background: the selection stays visible.
        EXPECT_NE(unfocused, RowColour(side.tree, 799)) << side.name;
        EXPECT_NE(focused, RowColour(side.tree, 799)) << side.name;
        EXPECT_EQ(SelectedKey(side), 599) << side.name;
    }
    QApplication::setPalette(saved);
}

// Closing the group over a selected file moves the selection to the group: nothing hidden
// stays selected for Open or Delete.
TEST_F(SelectionTest, ClosingAGroupSelectsTheGroup)
{
    for (const Side& side : kSides) {
        QTreeWidget& tree = m_window.Tree(side.tree);
        tree.expandAll();
        m_window.Select(side.tree, 500);
        ASSERT_TRUE(m_window.Button(side.open).isEnabled()) << side.name;
        tree.collapseItem(tree.topLevelItem(0));
        EXPECT_EQ(SelectedKey(side), 599) << side.name;
        EXPECT_TRUE(tree.topLevelItem(0)->isSelected()) << side.name;
        EXPECT_FALSE(m_window.Button(side.open).isEnabled()) << side.name;
        // Closing another group leaves the selection alone.
        tree.expandAll();
        m_window.Select(side.tree, 500);
        tree.collapseItem(tree.topLevelItem(1));
        EXPECT_EQ(SelectedKey(side), 500) << side.name;
    }
}

// Copy and Copy all turn the source side's Open and Copy off until the user selects again:
// the item is not drawn as selected meanwhile, and a click on it selects it anew.
TEST_F(SelectionTest, CopyLeavesNothingSelectedUntilTheUserSelectsAgain)
{
    QTreeWidget& tree = m_window.Tree(IDC_TREE_SOURCE);
    tree.expandAll();
    QTreeWidgetItem* file = tree.topLevelItem(0)->child(0);
    ASSERT_EQ(file->data(0, Qt::UserRole).toInt(), 500);
    const QColor plain = RowColour(IDC_TREE_SOURCE, 799);
    for (const int command : { IDC_COPY, IDC_COPY_ALL }) {
        SCOPED_TRACE(command);
        QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, tree.visualItemRect(file).center());
        ASSERT_TRUE(m_window.Button(IDC_COPY).isEnabled());
        ASSERT_NE(RowColour(IDC_TREE_SOURCE, 500), plain);

        QTest::mouseClick(&m_window.Button(command), Qt::LeftButton);
        m_window.WaitIdle();
        EXPECT_TRUE(tree.selectedItems().isEmpty());
        EXPECT_EQ(m_window.Dlg().GetSelectedSourceKey(), 0);
        EXPECT_FALSE(m_window.Button(IDC_COPY).isEnabled());
        EXPECT_FALSE(m_window.Button(IDC_OPEN_SOURCE).isEnabled());
        EXPECT_EQ(RowColour(IDC_TREE_SOURCE, 500), plain);

        QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, tree.visualItemRect(file).center());
        EXPECT_TRUE(file->isSelected());
        EXPECT_TRUE(m_window.Button(IDC_COPY).isEnabled());
        EXPECT_TRUE(m_window.Button(IDC_OPEN_SOURCE).isEnabled());
        EXPECT_EQ(m_window.Label(IDC_STATUS).GetText().rfind("C19011  ", 0), 0u);
    }
}
