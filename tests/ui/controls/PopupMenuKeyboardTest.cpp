/*
 * Opens a real popup menu and drives it with key strokes, then checks the command that Track
 * returns and the item that is hot. Track blocks until the menu closes, so the keys must be queued
 * first: each test creates a MenuKeys object, whose zero timer fires inside the modal loop. Both
 * tests share the menu of BuildMenu.
 */
#include "ui/controls/CPopupMenu.h"

#include "ui/controls/CPopupMenuWindow.h"

#include <QTest>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// The item positions matter to the hot item test: 0 is the title, 1 a line, 2 the command 100, 3
// the command 200 and 4 a closing line. Only 2 and 3 can become hot.
void BuildMenu(CPopupMenu& menu)
{
    menu.ApplyColorScheme();
    menu.Create(QStringLiteral(":"), 1003);
    menu.AppendItem(PMF_NOSELECT | PMF_BOLD, "Installed help files", 0, -1);
    menu.AppendSeparator();
    menu.AppendItem(0, "&Delete all help files", 100, -1);
    menu.AppendItem(0, "&Update from the source", 200, -1);
    menu.AppendSeparator();
}

// Types the keys into the open menu window once the modal Track waits. A watchdog closes
// a menu the keys left open; it stops with the object, so it cannot touch a later menu.
class MenuKeys final
{
public:
    // The vector behind hotAfterEach is written while Track runs, so it must outlive that call.
    explicit MenuKeys(std::vector<Qt::Key> keys, std::vector<int>* hotAfterEach = nullptr)
    {
        QTimer::singleShot(0, &m_watchdog, [keys = std::move(keys), hotAfterEach] {
            CPopupMenuWindow* window = CPopupMenu::OpenMenuWindow();
            if (!window) {
                ADD_FAILURE() << "no menu window open";
                return;
            }
            const CPopupMenu* menu = window->GetMenu();
            for (const Qt::Key key : keys) {
                // Read before the key goes out, because a key that closes the menu leaves no hot
                // item to ask for afterwards; the last known one is recorded instead.
                const int hot = menu->Model().GetHot();
                QTest::keyClick(window->windowHandle(), key);
                if (hotAfterEach)
                    hotAfterEach->push_back(CPopupMenu::OpenMenuWindow() ? menu->Model().GetHot() : hot);
            }
        });
        m_watchdog.setSingleShot(true);
        QObject::connect(&m_watchdog, &QTimer::timeout, [] {
            if (CPopupMenuWindow* window = CPopupMenu::OpenMenuWindow()) {
                ADD_FAILURE() << "menu left open";
                window->hide();
            }
        });
        m_watchdog.start(5000);
    }

private:
    // Also the context object of the zero timer, so keys not yet typed are dropped with it.
    QTimer m_watchdog;
};

TEST(PopupMenuKeyboard, ArrowsReturnAndEscapeWorkAsTheMouseDoes)
{
    const struct
    {
        const char* name;
        std::vector<Qt::Key> keys;
        std::uint32_t command;
    } cases[] = {
        { "down, return", { Qt::Key_Down, Qt::Key_Return }, 100u },
        { "down twice, enter", { Qt::Key_Down, Qt::Key_Down, Qt::Key_Enter }, 200u },
        { "up wraps to the last item", { Qt::Key_Up, Qt::Key_Return }, 200u },
        { "down past the end wraps", { Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Return }, 100u },
        { "escape", { Qt::Key_Escape }, 0u },
        { "escape after moving", { Qt::Key_Down, Qt::Key_Escape }, 0u },
    };
    for (const auto& c : cases) {
        CPopupMenu menu;
        BuildMenu(menu);
        const MenuKeys keys(c.keys);
        EXPECT_EQ(menu.Track(100, 100, nullptr, true, false), c.command) << c.name;
        EXPECT_EQ(CPopupMenu::OpenMenuWindow(), nullptr) << c.name;
    }
}

TEST(PopupMenuKeyboard, TheHotItemFollowsTheArrowsAndSkipsTitleAndLines)
{
    CPopupMenu menu;
    BuildMenu(menu);
    std::vector<int> hot;
    const MenuKeys keys({ Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Up, Qt::Key_Escape }, &hot);
    EXPECT_EQ(menu.Track(100, 100, nullptr, true, false), 0u);
    // Down goes to 2, then 3, then wraps past the lines and title to 2; Up wraps back to 3. Escape
    // closes the menu, so the 3 from before it is repeated.
    EXPECT_EQ(hot, (std::vector<int> { 2, 3, 2, 3, 3 }));
}

} // namespace
