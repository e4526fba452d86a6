#include "platform/Platform.h"
#include "support/MainWindowDriver.h"
#include "support/SuiteInstallation.h"
#include "ui/controls/CPopupMenu.h"
#include "ui/controls/CPopupMenuWindow.h"

#include <QImage>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <algorithm>

#include <string>
#include <vector>

namespace {

const std::vector<CatalogueEntry> kEntries = { { 5, "Five", "b5" }, { 6, "Six", "b6" }, { 7, "Seven", "b7" } };

// The focus order Tab follows: the left column top to bottom, the right one, then Close.
const std::vector<int> kTabOrder = { IDC_LOGO_COMPANY, IDC_BROWSE, IDC_LABEL_SOURCE, IDC_TREE_SOURCE, IDC_OPEN_SOURCE,
    IDC_COPY, IDC_COPY_ALL, IDC_LOGO_PRODUCT, IDC_TREE_INSTALLED, IDC_OPEN_INSTALLED, IDC_DELETE, IDCANCEL };

// A window on a source with two files, one of them installed, made active so that the
// focus moves as it does for a user.
struct KeyboardWindow
{
    KeyboardWindow()
    {
        const std::string source = suite.MakeSource("src", { "b5.chm", "b7_eng.chm" });
        suite.Remember(source);
        suite.SetDefaultSource(source); // found again after a click on the source label
        suite.Install("b5.chm");
        window.Start();
        window.Dlg().activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window.Dlg()));
    }
    QWidget* Item(int id) { return window.Dlg().GetDlgItem(id); }
    int FocusedId()
    {
        for (const int id : kTabOrder) {
            if (Item(id)->hasFocus())
                return id;
        }
        return 0;
    }

    SuiteInstallation suite { 5, 7, kEntries };
    MainWindowDriver window;
};

TEST(Keyboard, TabGoesDownTheLeftColumnThenTheRightThenClose)
{
    KeyboardWindow w;
    // The whole chain, whether a control is enabled now or not.
    std::vector<int> chain;
    QWidget* widget = w.Item(IDCANCEL);
    do {
        widget = widget->nextInFocusChain();
        for (const int id : kTabOrder) {
            if (widget == w.Item(id))
                chain.push_back(id);
        }
    } while (widget != w.Item(IDCANCEL));
    EXPECT_EQ(chain, kTabOrder);

    // Tab itself, from Close round to Close, in that order; disabled buttons are passed
    // over (a tree that takes the focus makes its first item current, which may enable some).
    ASSERT_EQ(w.FocusedId(), IDCANCEL);
    std::vector<int> visited;
    do {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited.push_back(w.FocusedId());
    } while (visited.back() != IDCANCEL && visited.size() < 2 * kTabOrder.size());
    std::vector<int> inOrder;
    for (const int id : kTabOrder) {
        if (std::find(visited.begin(), visited.end(), id) != visited.end())
            inOrder.push_back(id);
    }
    EXPECT_EQ(visited, inOrder);
    for (const int id : { IDC_LOGO_COMPANY, IDC_BROWSE, IDC_LABEL_SOURCE, IDC_TREE_SOURCE, IDC_COPY_ALL,
             IDC_LOGO_PRODUCT, IDC_TREE_INSTALLED, IDCANCEL })
        EXPECT_NE(std::find(visited.begin(), visited.end(), id), visited.end()) << id;
}

TEST(Keyboard, LogosAndTheSourceLabelActOnSpaceAndReturn)
{
    for (const Qt::Key key : { Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter }) {
        for (const int logo : { IDC_LOGO_COMPANY, IDC_LOGO_PRODUCT }) {
            KeyboardWindow w;
            w.Item(logo)->setFocus(Qt::TabFocusReason);
            ASSERT_TRUE(w.Item(logo)->hasFocus());
            QTest::keyClick(w.Item(logo), key);
            EXPECT_TRUE(w.window.Dlg().IsDownloadList()) << logo << " " << key;
            EXPECT_TRUE(w.window.Dlg().isVisible());
        }
        // The label searches again: the download list gives way to the folder found.
        KeyboardWindow w;
        w.window.Dlg().OnClickLogo();
        w.Item(IDC_LABEL_SOURCE)->setFocus(Qt::TabFocusReason);
        QTest::keyClick(w.Item(IDC_LABEL_SOURCE), key);
        EXPECT_TRUE(w.window.Dlg().IsTimerArmed(kSetupTimerId)) << key;
        w.window.WaitIdle();
        EXPECT_FALSE(w.window.Dlg().IsDownloadList()) << key;
        EXPECT_TRUE(w.window.Dlg().isVisible());
    }
}

TEST(Keyboard, TheFocusOnALogoOrTheSourceLabelIsVisible)
{
    KeyboardWindow w;
    for (const int id : { IDC_LOGO_COMPANY, IDC_LABEL_SOURCE, IDC_LOGO_PRODUCT }) {
        w.Item(IDCANCEL)->setFocus();
        const QImage without = w.Item(id)->grab().toImage();
        w.Item(id)->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(w.Item(id)->hasFocus()) << id;
        const QImage with = w.Item(id)->grab().toImage();
        EXPECT_NE(with, without) << id;
    }
    // The labels that do nothing on a click take no focus.
    for (const int id : { IDC_STATUS, IDC_LABEL_INSTALLED })
        EXPECT_EQ(w.Item(id)->focusPolicy(), Qt::NoFocus) << id;
}

TEST(Keyboard, ReturnOnATreeItemOpensItAsADoubleClickDoes)
{
    KeyboardWindow w;
    const struct
    {
        int tree;
        int key;
        std::string folder;
    } cases[] = {
        { IDC_TREE_SOURCE, 701, w.suite.Dir().Path("src") + "/b7_eng.chm" },
        { IDC_TREE_INSTALLED, 500, w.suite.Installed() + "/b5.chm" },
    };
    for (const auto& c : cases) {
        w.window.Opened().clear();
        w.window.Select(c.tree, c.key);
        w.Item(c.tree)->setFocus();
        QTest::keyClick(w.Item(c.tree), Qt::Key_Return);
        EXPECT_EQ(w.window.Opened(), std::vector<std::string> { c.folder }) << c.key;
        EXPECT_TRUE(w.window.Dlg().isVisible());
    }
    // A group opens nothing.
    w.window.Opened().clear();
    w.window.Select(IDC_TREE_SOURCE, 599);
    QTest::keyClick(w.Item(IDC_TREE_SOURCE), Qt::Key_Enter);
    EXPECT_TRUE(w.window.Opened().empty());
}

TEST(Keyboard, ReturnPressesTheFocusedButtonButNeverClosesTheWindow)
{
    KeyboardWindow w;
    w.window.Select(IDC_TREE_SOURCE, 701);
    w.Item(IDC_COPY)->setFocus();
    QTest::keyClick(w.Item(IDC_COPY), Qt::Key_Return);
    EXPECT_EQ(ReadWholeFile(w.suite.Installed() + "/b7_eng.chm"), "source b7_eng.chm");

    w.window.Select(IDC_TREE_INSTALLED, 500);
    w.Item(IDC_OPEN_INSTALLED)->setFocus();
    QTest::keyClick(w.Item(IDC_OPEN_INSTALLED), Qt::Key_Enter);
    EXPECT_EQ(w.window.Opened(), std::vector<std::string> { w.suite.Installed() + "/b5.chm" });

    // Close is pressed with Space or a click, never with Return.
    w.Item(IDCANCEL)->setFocus();
    QTest::keyClick(w.Item(IDCANCEL), Qt::Key_Return);
    EXPECT_TRUE(w.window.Dlg().isVisible());
    QTest::keyClick(w.Item(IDCANCEL), Qt::Key_Space);
    EXPECT_FALSE(w.window.Dlg().isVisible());
}

// Types the keys into the next menu that opens. A watchdog closes a menu they left open;
// it stops with the object, so that it cannot touch a later test's menu.
class MenuKeys final
{
public:
    MenuKeys(std::vector<Qt::Key> keys, bool& opened)
    {
        QTimer::singleShot(50, &m_watchdog, [keys = std::move(keys), &opened] {
            CPopupMenuWindow* menu = CPopupMenu::OpenMenuWindow();
            opened = menu != nullptr;
            if (!menu)
                return;
            for (const Qt::Key key : keys)
                QTest::keyClick(menu->windowHandle(), key);
        });
        m_watchdog.setSingleShot(true);
        QObject::connect(&m_watchdog, &QTimer::timeout, [] {
            if (CPopupMenuWindow* menu = CPopupMenu::OpenMenuWindow()) {
                ADD_FAILURE() << "menu left open";
                menu->hide();
            }
        });
        m_watchdog.start(3000);
    }

private:
    QTimer m_watchdog;
};

TEST(Keyboard, TheMenuKeyAndShiftF10OpenTheInstalledMenuWhichTheKeysDrive)
{
    const struct
    {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        std::vector<Qt::Key> menuKeys;
        bool deletesAll;
    } cases[] = {
        { "Menu, Escape", Qt::Key_Menu, Qt::NoModifier, { Qt::Key_Escape }, false },
        { "Shift+F10, Down, Escape", Qt::Key_F10, Qt::ShiftModifier, { Qt::Key_Down, Qt::Key_Escape }, false },
        { "Menu, Down, Return", Qt::Key_Menu, Qt::NoModifier, { Qt::Key_Down, Qt::Key_Return }, true },
        { "Shift+F10, Up, Up, Enter", Qt::Key_F10, Qt::ShiftModifier, { Qt::Key_Up, Qt::Key_Up, Qt::Key_Enter }, true },
    };
    for (const auto& c : cases) {
        KeyboardWindow w;
        QWidget* tree = w.Item(IDC_TREE_INSTALLED);
        tree->setFocus();
        bool opened = false;
        const MenuKeys keys(c.menuKeys, opened);
        QTest::keyClick(tree, c.key, c.modifiers);
        EXPECT_TRUE(QTest::qWaitFor([] { return CPopupMenu::OpenMenuWindow() == nullptr; }, 4000)) << c.name;
        EXPECT_TRUE(opened) << c.name;
        EXPECT_EQ(platform::PathExists(w.suite.Installed() + "/b5.chm"), !c.deletesAll) << c.name;
        EXPECT_TRUE(w.window.Dlg().isVisible()) << c.name;
    }
    // The source tree has no menu.
    KeyboardWindow w;
    bool opened = false;
    QTimer::singleShot(50, [&opened] { opened = CPopupMenu::OpenMenuWindow() != nullptr; });
    QTest::keyClick(w.Item(IDC_TREE_SOURCE), Qt::Key_Menu);
    QTest::qWait(100);
    EXPECT_FALSE(opened);
}

} // namespace
