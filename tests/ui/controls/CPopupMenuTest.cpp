/*
 * Drives a popup menu with simulated mouse and key input and checks the command it yields, when it
 * closes, where it opens and what it paints. A modal Track blocks until the menu closes, so its
 * input is queued beforehand with WhileTracking and runs inside the menu's own event loop. A
 * non-modal Track returns 0 at once; the test then drives the window directly and delivers the
 * posted command to an Owner with sendPostedEvents. A result of 0 stands for no choice. Item
 * positions are read after Track has opened the menu.
 */
#include "ui/controls/CPopupMenu.h"

#include "ui/controls/CPopupMenuCommandEvent.h"
#include "ui/controls/CPopupMenuWindow.h"
#include "ui/controls/QtColor.h"
#include "ui/res/DialogTemplate.h"

#include "support/TempDir.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

constexpr QRgb kYellow = 0xFFFFFF00;
// The same blue as the scheme's COLORREF 0x00C80000: QRgb keeps blue in the lowest byte, COLORREF
// in the third.
constexpr QRgb kSchemeBlue = 0xFF0000C8;
constexpr QRgb kWhite = 0xFFFFFFFF;

// The installed-tree menu, built as its caller builds it.
void BuildInstalledMenu(CPopupMenu& menu)
{
    // The tests address the entries by index: 0 is the title, 1 a separator, 2 the delete item
    // with command 100, 3 the update item with command 200, and 4 the closing separator.
    menu.ApplyColorScheme();
    menu.Create(QStringLiteral(":"), 1003);
    menu.AppendItem(PMF_NOSELECT | PMF_BOLD, "Installed help files", 0, -1);
    menu.AppendSeparator();
    menu.AppendItem(0, "&Delete all help files", 100, -1);
    menu.AppendItem(0, "&Update from the source", 200, -1);
    menu.AppendSeparator();
}

QPoint ItemPoint(const CPopupMenu& menu, int index)
{
    // Item rows are 17 pixels high, so 8 below the top is the middle row. Column 30 lies in the
    // text part, right of the picture column.
    return QPoint(30, menu.Model().Items()[static_cast<std::size_t>(index)].m_nTop + 8);
}

// Runs the steps on the open menu window once a modal Track waits; a watchdog closes a
// menu the steps left open, so that a failing test cannot hang.
void WhileTracking(std::function<void(QWindow*)> steps)
{
    // Must be called before Track. The zero timer cannot fire until an event loop runs, and that
    // is the loop Track enters once its window is open.
    QTimer::singleShot(0, [steps = std::move(steps)] {
        CPopupMenuWindow* window = CPopupMenu::OpenMenuWindow();
        if (!window) {
            ADD_FAILURE() << "no menu window open";
            return;
        }
        // The steps get the QWindow, not the widget. QTest input on a QWindow takes the route of
        // real window input, so popup and capture handling apply; input on a widget would go
        // straight to that widget.
        steps(window->windowHandle());
    });
    // The timer is not cancelled and may fire after the test has returned. It therefore captures
    // nothing and looks up the open window itself.
    QTimer::singleShot(5000, [] {
        if (CPopupMenuWindow* window = CPopupMenu::OpenMenuWindow()) {
            ADD_FAILURE() << "menu left open";
            window->hide();
        }
    });
}

void Click(QWindow* window, QPoint at, Qt::MouseButton button = Qt::LeftButton)
{
    // The move comes first because motion is what makes an item hot, as it would be under a real
    // pointer.
    QTest::mouseMove(window, at);
    QTest::mouseClick(window, button, {}, at);
}

bool MenuOpen()
{
    return CPopupMenu::OpenMenuWindow() != nullptr;
}

// A top-level window that counts the presses it gets and the commands posted to it.
class Owner final : public QWidget
{
public:
    Owner()
    {
        setGeometry(0, 0, 300, 200);
        // Showing the widget creates its native window, which the tests need for windowHandle()
        // and for sending presses to it.
        show();
        m_exposed = QTest::qWaitForWindowExposed(this);
    }
    bool m_exposed = false;
    int m_presses = 0;
    std::vector<std::uint32_t> m_commands;

protected:
    // Counts presses of any button. A count of 0 after a press on this window means the menu took
    // it.
    void mousePressEvent(QMouseEvent*) override { ++m_presses; }
    void customEvent(QEvent* event) override
    {
        // Custom events of other types arrive here too, so the type must match before the cast.
        if (event->type() == CPopupMenuCommandEvent::EventType())
            m_commands.push_back(static_cast<CPopupMenuCommandEvent*>(event)->GetCommand());
    }
};

TEST(CPopupMenuTest, ModalTrackReturnsTheClickedCommandAndClosesTheMenu)
{
    CPopupMenu menu;
    BuildInstalledMenu(menu);
    struct Case
    {
        int item;
        std::uint32_t expected;
    } cases[] = { { 2, 100 }, { 3, 200 } };
    // The same object tracked again: layout, hot item and result start afresh.
    for (const Case& c : cases) {
        // The point is worked out inside the step, when the menu is open and its items have been
        // laid out.
        WhileTracking([&menu, c](QWindow* window) { Click(window, ItemPoint(menu, c.item)); });
        EXPECT_EQ(menu.Track(100, 100, nullptr, true, false), c.expected);
        EXPECT_EQ(menu.GetWindow(), nullptr);
        EXPECT_FALSE(MenuOpen());
    }
}

TEST(CPopupMenuTest, PressOutsideOrOnTheBorderDismisses)
{
    CPopupMenu menu;
    BuildInstalledMenu(menu);
    // The first two points lie outside the window. The last two lie inside it but on the border,
    // left of and above the items, and must dismiss as well.
    for (const QPoint at : { QPoint(-10, -10), QPoint(500, 40), QPoint(1, 30), QPoint(30, 2) }) {
        WhileTracking([&menu, at](QWindow* window) {
            // Makes item 2 hot first, so a dismissal that wrongly returned the hot item would give
            // 100 instead of 0.
            QTest::mouseMove(window, ItemPoint(menu, 2));
            QTest::mousePress(window, Qt::LeftButton, {}, at);
            QTest::mouseRelease(window, Qt::LeftButton, {}, at);
        });
        EXPECT_EQ(menu.Track(100, 100, nullptr, true, false), 0u) << at.x() << "," << at.y();
        EXPECT_FALSE(MenuOpen());
    }
}

TEST(CPopupMenuTest, WithTheCaptureAPressOnAnotherWindowOnlyDismisses)
{
    Owner owner;
    CPopupMenu menu;
    BuildInstalledMenu(menu);
    WhileTracking([&owner](QWindow*) {
        // The press goes to the owner's own window, at a point clear of the menu. The menu still
        // has to take it: it closes, and the owner counts nothing.
        QTest::mousePress(owner.windowHandle(), Qt::LeftButton, {}, QPoint(20, 20));
        QTest::mouseRelease(owner.windowHandle(), Qt::LeftButton, {}, QPoint(20, 20));
    });
    EXPECT_EQ(menu.Track(150, 100, &owner, true, false), 0u);
    EXPECT_EQ(owner.m_presses, 0);
}

TEST(CPopupMenuTest, TitleAndSeparatorKeepTheMenuOpen)
{
    CPopupMenu menu;
    BuildInstalledMenu(menu);
    WhileTracking([&menu](QWindow* window) {
        Click(window, ItemPoint(menu, 0)); // title
        EXPECT_TRUE(MenuOpen());
        Click(window, QPoint(30, menu.Model().Items()[1].m_nTop + 2)); // separator
        EXPECT_TRUE(MenuOpen());
        // A separator can be hot although a click on it chooses nothing.
        EXPECT_EQ(menu.Model().GetHot(), 1);
        // This click on row 0 of item 3 leaves the menu open, while the one 8 rows further down
        // chooses it, so the top row does not count when choosing.
        Click(window, QPoint(30, menu.Model().Items()[3].m_nTop)); // an item's top row
        EXPECT_TRUE(MenuOpen());
        Click(window, ItemPoint(menu, 3));
    });
    EXPECT_EQ(menu.Track(100, 100, nullptr, true, false), 200u);
}

TEST(CPopupMenuTest, ButtonHeldWhenTheMenuOpensHasItsReleaseIgnored)
{
    Owner owner;
    CPopupMenu menu;
    BuildInstalledMenu(menu);
    // The right-click handler opens the menu while the button is still down.
    QTest::mousePress(owner.windowHandle(), Qt::RightButton, {}, QPoint(20, 20));
    // The case depends on the button being recorded as down before Track starts, so this is
    // checked first.
    ASSERT_TRUE(QGuiApplication::mouseButtons().testFlag(Qt::RightButton));
    WhileTracking([&menu](QWindow* window) {
        QTest::mouseMove(window, ItemPoint(menu, 2));
        // This release ends the press that opened the menu. Were it taken as a click, the item
        // under the pointer would be chosen at once. The full right click that follows has its own
        // press and does choose.
        QTest::mouseRelease(window, Qt::RightButton, {}, ItemPoint(menu, 2));
        EXPECT_TRUE(MenuOpen());
        Click(window, ItemPoint(menu, 2), Qt::RightButton);
    });
    EXPECT_EQ(menu.Track(100, 100, nullptr, true, false), 100u);
}

TEST(CPopupMenuTest, MnemonicsChooseAndOtherCharactersDoNothing)
{
    CPopupMenu menu;
    BuildInstalledMenu(menu);
    WhileTracking([](QWindow* window) {
        // Return with nothing hot chooses nothing.
        QTest::keyClick(window, Qt::Key_Return);
        EXPECT_TRUE(MenuOpen());
        QTest::keyClick(window, 'x');
        EXPECT_TRUE(MenuOpen());
        // The mnemonics are the letters after the ampersands, D and U. U picks the update item,
        // command 200, without the pointer having made anything hot.
        QTest::keyClick(window, 'U', Qt::ShiftModifier);
    });
    EXPECT_EQ(menu.Track(100, 100, nullptr, true, false), 200u);
}

TEST(CPopupMenuTest, NonModalTrackPostsTheChosenCommandToTheOwner)
{
    Owner owner;
    CPopupMenu menu;
    BuildInstalledMenu(menu);
    // The 0 only says that the call did not wait. The choice comes later as an event to the owner.
    EXPECT_EQ(menu.Track(100, 100, &owner, false, false), 0u);
    ASSERT_NE(menu.GetWindow(), nullptr);
    QWindow* window = menu.GetWindow()->windowHandle();
    Click(window, ItemPoint(menu, 3));
    EXPECT_FALSE(MenuOpen());
    // No event loop runs in this test, so the posted command is delivered by hand. The menu has
    // already closed by then.
    QCoreApplication::sendPostedEvents(&owner);
    EXPECT_EQ(owner.m_commands, std::vector<std::uint32_t>({ 200 }));

    // A dismissal posts nothing.
    EXPECT_EQ(menu.Track(100, 100, &owner, false, false), 0u);
    Click(menu.GetWindow()->windowHandle(), QPoint(-5, -5));
    EXPECT_FALSE(MenuOpen());
    QCoreApplication::sendPostedEvents(&owner);
    // The size is still 1, the command from the first round: the dismissal added nothing.
    EXPECT_EQ(owner.m_commands.size(), 1u);
}

TEST(CPopupMenuTest, WithoutTheCaptureOtherWindowsKeepTheirPresses)
{
    Owner owner;
    CPopupMenu menu;
    BuildInstalledMenu(menu);
    // The last argument leaves out the capture. The menu opens at x = 400, clear of the owner,
    // which is placed at 0 with a width of 300, so the press at (20, 20) falls on the owner alone.
    EXPECT_EQ(menu.Track(400, 100, &owner, false, true), 0u);
    EXPECT_EQ(menu.Model().GetState(), CPopupMenuModel::kOpen);
    QTest::mouseClick(owner.windowHandle(), Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_EQ(owner.m_presses, 1);
    EXPECT_TRUE(MenuOpen());
    Click(menu.GetWindow()->windowHandle(), ItemPoint(menu, 2));
    QCoreApplication::sendPostedEvents(&owner);
    EXPECT_EQ(owner.m_commands, std::vector<std::uint32_t>({ 100 }));
}

TEST(CPopupMenuTest, MenuStaysInsideTheWorkArea)
{
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    const QRect area = screen->availableGeometry();
    CPopupMenu menu;
    BuildInstalledMenu(menu);
    // Asks for a point 5 pixels short of the corner, where the menu cannot fit. It is moved back
    // until it touches both edges: in an area 800 wide from 0, a menu 150 wide asked for at 794
    // would open at 650.
    menu.Track(area.right() - 5, area.bottom() - 5, nullptr, false, false);
    ASSERT_NE(menu.GetWindow(), nullptr);
    const QSize size(menu.Model().GetWidth(), menu.Model().GetHeight());
    EXPECT_EQ(menu.GetWindow()->geometry(),
        QRect(QPoint(area.x() + area.width() - size.width(), area.y() + area.height() - size.height()), size));

    // Tracks the same object again while its first menu is still open. With room on all sides the
    // requested point is used unchanged.
    menu.Track(area.x() + 10, area.y() + 20, nullptr, false, false);
    EXPECT_EQ(menu.GetWindow()->geometry(), QRect(QPoint(area.x() + 10, area.y() + 20), size));
}

TEST(CPopupMenuTest, EmptyMenuIs42By5)
{
    CPopupMenu menu;
    menu.Create();
    menu.Track(50, 50, nullptr, false, false);
    ASSERT_NE(menu.GetWindow(), nullptr);
    EXPECT_EQ(menu.GetWindow()->size(), QSize(42, 5));
    // With a height of 5 the rows are 0 to 4. Row 4 is still inside and keeps the menu open; row 6
    // is outside and closes it.
    Click(menu.GetWindow()->windowHandle(), QPoint(10, 4));
    EXPECT_TRUE(MenuOpen());
    Click(menu.GetWindow()->windowHandle(), QPoint(10, 6));
    EXPECT_FALSE(MenuOpen());
}

TEST(CPopupMenuTest, DestroyingTheObjectClosesItsWindow)
{
    {
        CPopupMenu menu;
        BuildInstalledMenu(menu);
        menu.Track(50, 50, nullptr, false, false);
        ASSERT_TRUE(MenuOpen());
    }
    EXPECT_FALSE(MenuOpen());
    CPopupMenu notCreated;
    // No steps are queued here, so a modal Track without a created menu has to return 0 at once:
    // nothing would close a menu it waited on.
    EXPECT_EQ(notCreated.Track(50, 50, nullptr, true, false), 0u);
    EXPECT_FALSE(MenuOpen());
}

TEST(CPopupMenuTest, ColourSlotsStartAsTheDesktopsAndTakeTheScheme)
{
    CPopupMenu menu;
    const QPalette palette = QApplication::palette();
    EXPECT_EQ(menu.GetColor(CPopupMenu::kClrBack), ToColorRef(palette.color(QPalette::Window)));
    EXPECT_EQ(menu.GetColor(CPopupMenu::kClrHotBar), ToColorRef(palette.color(QPalette::Highlight)));
    EXPECT_EQ(menu.GetColor(CPopupMenu::kClrImageKey), 0x00FF00FFu);
    // Saved before the scheme is applied, to show at the end that the scheme leaves this slot
    // alone.
    const COLORREF grey = menu.GetColor(CPopupMenu::kClrGrayText);
    menu.ApplyColorScheme();
    EXPECT_EQ(menu.GetColor(CPopupMenu::kClrFrame), 0x0000FFFFu);
    EXPECT_EQ(menu.GetColor(CPopupMenu::kClrBack), 0x00C80000u);
    EXPECT_EQ(menu.GetColor(CPopupMenu::kClrText), 0x00FFFFFFu);
    EXPECT_EQ(menu.GetColor(CPopupMenu::kClrGrayText), grey);
}

TEST(CPopupMenuTest, DrawsFrameSeparatorsHotBarAndText)
{
    CPopupMenu menu;
    BuildInstalledMenu(menu);
    menu.Track(50, 50, nullptr, false, false);
    ASSERT_NE(menu.GetWindow(), nullptr);
    QTest::mouseMove(menu.GetWindow()->windowHandle(), ItemPoint(menu, 2));
    ASSERT_EQ(menu.Model().GetHot(), 2);
    const QImage shown = menu.GetWindow()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const int w = menu.Model().GetWidth();
    const int h = menu.Model().GetHeight();
    ASSERT_EQ(shown.size(), QSize(w, h));
    const QRgb hot = QColor(QApplication::palette().color(QPalette::Highlight)).rgb();
    // A separator's line is drawn 2 rows below the top of its entry. It spans the full width and
    // meets the frame on both sides.
    const int separatorRow = menu.Model().Items()[1].m_nTop + 2;
    const int hotTop = menu.Model().Items()[2].m_nTop;
    const int coldTop = menu.Model().Items()[3].m_nTop;

    for (int x = 0; x < w; ++x) {
        ASSERT_EQ(shown.pixel(x, 0), kYellow) << x;
        ASSERT_EQ(shown.pixel(x, h - 1), kYellow) << x;
        ASSERT_EQ(shown.pixel(x, separatorRow), kYellow) << x;
    }
    for (int y = 0; y < h; ++y) {
        ASSERT_EQ(shown.pixel(0, y), kYellow) << y;
        ASSERT_EQ(shown.pixel(w - 1, y), kYellow) << y;
    }
    EXPECT_EQ(shown.pixel(1, 1), kSchemeBlue);
    // The hot bar runs from column 3 to width - 4 over 17 rows; the rest stays blue.
    EXPECT_EQ(shown.pixel(3, hotTop), hot);
    EXPECT_EQ(shown.pixel(w - 4, hotTop + 16), hot);
    EXPECT_EQ(shown.pixel(2, hotTop + 1), kSchemeBlue);
    EXPECT_EQ(shown.pixel(w - 3, hotTop + 1), kSchemeBlue);
    EXPECT_EQ(shown.pixel(5, coldTop + 1), kSchemeBlue);

    // Without fonts there are no glyphs to look for, so the test ends here. The frame, separator
    // and bar checks above have already run.
    if (!QFontMetrics(DialogFont()).inFont(QChar('A')))
        GTEST_SKIP() << "no fonts to draw text with";
    // Text from x = 23 on: white on the title and the cold item, the highlighted text
    // colour on the hot bar; nothing but bar left of it.
    const auto count = [&](int top, int fromX, int toX, const std::function<bool(QRgb)>& test) {
        int n = 0;
        for (int y = top; y < top + 17; ++y)
            for (int x = fromX; x < toX; ++x)
                n += test(shown.pixel(x, y)) ? 1 : 0;
        return n;
    };
    const auto isWhite = [](QRgb p) { return p == kWhite; };
    const auto notBar = [hot](QRgb p) { return p != hot; };
    const auto notBlue = [](QRgb p) { return p != kSchemeBlue; };
    const int titleTop = menu.Model().Items()[0].m_nTop;
    // A low threshold instead of an exact number, because the glyph shapes depend on the installed
    // font.
    EXPECT_GT(count(titleTop, 23, w - 3, isWhite), 10);
    EXPECT_EQ(count(titleTop, 3, 23, notBlue), 0);
    EXPECT_GT(count(coldTop, 23, w - 3, isWhite), 10);
    EXPECT_GT(count(hotTop, 23, w - 3, notBar), 10);
    EXPECT_EQ(count(hotTop, 3, 23, notBar), 0);
}

TEST(CPopupMenuTest, ImageCellsAreCopiedWithoutTheKeyColour)
{
    // A strip of two 16 x 15 cells: cell 1 green with a magenta hole at its (0, 0).
    TempDir dir;
    QImage strip(32, 15, QImage::Format_RGB32);
    // Cell 0 stays red, so drawing the wrong cell would show at once.
    strip.fill(Qt::red);
    for (int y = 0; y < 15; ++y)
        for (int x = 16; x < 32; ++x)
            strip.setPixel(x, y, qRgb(0, 255, 0));
    strip.setPixel(16, 0, qRgb(255, 0, 255));
    // The path follows from Create below: folder "res" and id 7 lead to res/bitmaps/7.bmp.
    dir.MakeDir("res/bitmaps");
    ASSERT_TRUE(strip.save(QString::fromStdString(dir.Path("res/bitmaps/7.bmp")), "BMP"));

    CPopupMenu menu;
    menu.ApplyColorScheme();
    menu.Create(QString::fromStdString(dir.Path("res")), 7);
    menu.AppendItem(0, "With a picture", 1, 1);
    // The strip holds cells 0 and 1, so cell 5 does not exist and the picture column has to stay
    // plain background.
    menu.AppendItem(0, "Beyond the strip", 2, 5);
    menu.Track(50, 50, nullptr, false, false);
    ASSERT_NE(menu.GetWindow(), nullptr);
    const QImage shown = menu.GetWindow()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const int top = menu.Model().Items()[0].m_nTop;
    // The cell is drawn from (4, top + 1), so this is its pixel (1, 1), which is green. One step
    // up and left is the magenta pixel (0, 0).
    EXPECT_EQ(shown.pixel(5, top + 2), qRgb(0, 255, 0));
    EXPECT_EQ(shown.pixel(4, top + 1), kSchemeBlue); // key colour: background shows through
    EXPECT_EQ(shown.pixel(21, top + 1), kSchemeBlue); // bar starts at 21
    const int beyond = menu.Model().Items()[1].m_nTop;
    EXPECT_EQ(shown.pixel(5, beyond + 2), kSchemeBlue);
}

} // namespace
