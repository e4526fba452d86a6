/*
 * Checks the popup menu's logic without a window: layout, hit testing, highlighting, choosing by
 * mouse or key, and placement on the screen. A menu is filled with AppendItem and AppendSeparator,
 * measured by Layout through a measuring function passed in, then started with Open; mouse and key
 * calls follow and GetResult gives the chosen command. The button and key handlers return true
 * when the menu should close, and OnMouseMove returns the indexes of the items to redraw. Tests
 * that try many inputs open a new copy of the menu for each, because these calls change its state.
 */
#include "core/controls/CPopupMenuModel.h"

#include <gtest/gtest.h>

namespace {

// Normal text 7 pixels a byte, bold 8: widths without fonts.
int FakeMeasure(const std::string& text, bool bold)
{
    return static_cast<int>(text.size()) * (bold ? 8 : 7);
}

// The installed-tree menu: title, separator, two commands, separator.
CPopupMenuModel InstalledMenu()
{
    // The indexes 0 to 4 of these five items are used throughout the tests, so adding or moving an
    // item changes their expected numbers.
    CPopupMenuModel menu;
    menu.AppendItem(PMF_NOSELECT | PMF_BOLD, "Installed help files", 0, -1);
    menu.AppendSeparator();
    menu.AppendItem(0, "&Delete all", 100, -1);
    menu.AppendItem(0, "&Update from source", 200, -1);
    menu.AppendSeparator();
    // Layout comes after the last append, as it sets the tops and heights that hit testing reads.
    menu.Layout(FakeMeasure);
    return menu;
}

// 8 rows below the top lies inside a 17-pixel text item and clear of its top row, which hits
// nothing. A separator is only 5 high, so this would miss it.
int Mid(const CPopupMenuModel& menu, int index)
{
    return menu.Items()[static_cast<std::size_t>(index)].m_nTop + 8;
}

// Each top is the one before plus its height: 3 + 17 = 20, 20 + 5 = 25, and so on to 59 + 5 = 64.
// The menu is 66 high, so the 5 extra pixels are 3 above the items and 2 below.
TEST(CPopupMenuModelTest, LaysItemsOutBelowA3PixelTop)
{
    const CPopupMenuModel menu = InstalledMenu();
    const int tops[] = { 3, 20, 25, 42, 59 };
    const int heights[] = { 17, 5, 17, 17, 5 };
    ASSERT_EQ(menu.Items().size(), 5u);
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(menu.Items()[i].m_nTop, tops[i]) << i;
        EXPECT_EQ(menu.Items()[i].m_nHeight, heights[i]) << i;
    }
    EXPECT_EQ(menu.GetHeight(), 5 + 17 + 5 + 17 + 17 + 5);
    // The title has 20 bytes at 8 pixels, 160 in all, against 19 * 7 = 133 for the longest
    // command. 42 pixels are added to the widest text.
    EXPECT_EQ(menu.GetWidth(), 42 + 20 * 8); // the bold title is the widest
    EXPECT_EQ(menu.GetHot(), -1);
    EXPECT_EQ(menu.GetResult(), 0u);
    EXPECT_EQ(menu.Items()[1].m_nFlags, PMF_SEPARATOR);
    EXPECT_EQ(menu.Items()[1].m_nCommand, 0u);
    EXPECT_EQ(menu.Items()[1].m_nImage, -1);
}

// The widths are compared after measuring, not by text length, and the ampersand is measured like
// any other character.
TEST(CPopupMenuModelTest, WidthTakesEachTextInItsOwnFont)
{
    struct Case
    {
        const char* bold;
        const char* normal;
        int expected;
    } cases[] = {
        { "Title", "A longer item", 42 + 13 * 7 }, // normal wider: 91 > 40
        { "A much longer title", "Item", 42 + 19 * 8 }, // bold wider: 152 > 28
        { "Same", "Same&", 42 + 5 * 7 }, // 32 (bold) < 35 (normal, with its ampersand)
    };
    for (const Case& c : cases) {
        CPopupMenuModel menu;
        menu.AppendItem(PMF_NOSELECT | PMF_BOLD, c.bold, 0, -1);
        menu.AppendItem(0, c.normal, 1, -1);
        menu.Layout(FakeMeasure);
        EXPECT_EQ(menu.GetWidth(), c.expected) << c.bold << " / " << c.normal;
    }
    // A null text is stored as an empty string, so only the fixed 42 pixels remain.
    CPopupMenuModel nullText;
    nullText.AppendItem(0, nullptr, 1, -1);
    nullText.Layout(FakeMeasure);
    EXPECT_EQ(nullText.Items()[0].m_strText, "");
    EXPECT_EQ(nullText.GetWidth(), 42);
}

TEST(CPopupMenuModelTest, EmptyMenuIs42By5AndHitsNothing)
{
    CPopupMenuModel menu;
    menu.Layout(FakeMeasure);
    EXPECT_EQ(menu.GetWidth(), 42);
    EXPECT_EQ(menu.GetHeight(), 5);
    menu.Open(false, false, false);
    // The loop runs one pixel past the right and bottom edges, so the borders are covered as well
    // as the inside.
    for (int y = 0; y <= 6; ++y)
        for (int x = 0; x <= 43; ++x)
            ASSERT_EQ(menu.HitTest(x, y), -1) << x << "," << y;
    EXPECT_FALSE(menu.OnButtonDown(10, 4)); // inside: nothing
    EXPECT_TRUE(menu.OnButtonDown(10, 6)); // below the window: dismissed
    EXPECT_EQ(menu.GetResult(), 0u);
}

// Inside means 3 <= x <= width and 3 <= y <= height. The far edges are included, so with a width
// of 202 column 202 still counts and 203 does not. A button press uses the same test: it dismisses
// the menu exactly when the point is outside.
TEST(CPopupMenuModelTest, InsideTestCountsTheFirstThreeRowsAndColumnsAsOutside)
{
    const CPopupMenuModel menu = InstalledMenu();
    const int w = menu.GetWidth();
    const int h = menu.GetHeight();
    struct Case
    {
        int x;
        int y;
        bool inside;
    } cases[] = {
        { 0, 30, false },
        { 1, 30, false },
        { 2, 30, false },
        { 3, 30, true },
        { 30, 0, false },
        { 30, 1, false },
        { 30, 2, false },
        { 30, 3, true },
        { w - 1, h - 1, true },
        { w, h, true },
        { w + 1, 30, false },
        { 30, h + 1, false },
        { -5, -5, false },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(menu.IsInside(c.x, c.y), c.inside) << c.x << "," << c.y;
        CPopupMenuModel copy = menu;
        copy.Open(false, false, false);
        EXPECT_EQ(copy.OnButtonDown(c.x, c.y), !c.inside) << c.x << "," << c.y;
    }
}

// An item is hit when top < y < top + height. For the item at 25 that gives rows 26 to 41; row 42
// is the top row of the next item and hits neither. Separators can be hit like commands, while
// items with PMF_NOSELECT cannot.
TEST(CPopupMenuModelTest, HitTestLeavesTheTopRowOfEachItemAndTheTitleUnhit)
{
    const CPopupMenuModel menu = InstalledMenu();
    const int top = menu.Items()[2].m_nTop; // "&Delete all"
    struct Case
    {
        int y;
        int expected;
    } cases[] = {
        { 3, -1 }, // title's top row
        { 10, -1 }, // title: PMF_NOSELECT
        { 22, 1 }, // separator
        { top, -1 }, // the item's own top row
        { top + 1, 2 }, { top + 16, 2 }, { top + 17, -1 }, // next item's top row
        { top + 18, 3 }, { 61, 4 }, { 64, -1 }, // bottom margin
    };
    for (const Case& c : cases)
        EXPECT_EQ(menu.HitTest(30, c.y), c.expected) << "y = " << c.y;
    EXPECT_EQ(menu.HitTest(2, top + 5), -1); // column 2 is outside
}

// The list holds the old hot item first and the new one second, leaving out whichever does not
// exist. It is empty when the hot item stays the same, so moving within an item causes no redraw.
TEST(CPopupMenuModelTest, HotTrackingRedrawsTheItemsThatChange)
{
    CPopupMenuModel menu = InstalledMenu();
    menu.Open(false, false, false);
    using Redraws = std::vector<int>;

    EXPECT_EQ(menu.OnMouseMove(30, Mid(menu, 2)), Redraws({ 2 }));
    EXPECT_EQ(menu.GetHot(), 2);
    EXPECT_EQ(menu.OnMouseMove(31, Mid(menu, 2)), Redraws({})); // same item: nothing
    EXPECT_EQ(menu.OnMouseMove(30, Mid(menu, 3)), Redraws({ 2, 3 }));
    EXPECT_EQ(menu.GetHot(), 3);
    // The top row of an item hits nothing: the old item loses its highlight.
    EXPECT_EQ(menu.OnMouseMove(30, menu.Items()[3].m_nTop), Redraws({ 3 }));
    EXPECT_EQ(menu.GetHot(), -1);
    // Onto the title: nothing becomes hot.
    EXPECT_EQ(menu.OnMouseMove(30, Mid(menu, 2)), Redraws({ 2 }));
    EXPECT_EQ(menu.OnMouseMove(30, Mid(menu, 0)), Redraws({ 2 }));
    EXPECT_EQ(menu.GetHot(), -1);
    // Nothing is hot over the title, so a release there neither chooses nor dismisses.
    EXPECT_FALSE(menu.OnButtonUp(MenuButton::Left, 30, Mid(menu, 0)));
    // Onto a separator: it becomes hot, and a release there keeps the menu open.
    EXPECT_EQ(menu.OnMouseMove(30, 22), Redraws({ 1 }));
    EXPECT_EQ(menu.GetHot(), 1);
    EXPECT_FALSE(menu.OnButtonUp(MenuButton::Left, 30, 22));
    EXPECT_EQ(menu.GetResult(), 0u);
    // Leaving the window clears the highlight.
    EXPECT_EQ(menu.OnMouseMove(-4, 22), Redraws({ 1 }));
}

// A release acts on the item made hot by an earlier OnMouseMove, not on the one under the given
// point. Either button may choose. A release outside closes the menu with result 0 even if an item
// was hot.
TEST(CPopupMenuModelTest, ReleaseChoosesTheHotItemOrDismissesOutside)
{
    {
        CPopupMenuModel menu = InstalledMenu();
        menu.Open(false, false, false);
        menu.OnMouseMove(30, Mid(menu, 3));
        EXPECT_TRUE(menu.OnButtonUp(MenuButton::Right, 30, Mid(menu, 3)));
        EXPECT_EQ(menu.GetResult(), 200u);
    }
    {
        CPopupMenuModel menu = InstalledMenu();
        menu.Open(false, false, false);
        // Inside but nothing hot: the menu stays open.
        EXPECT_FALSE(menu.OnButtonUp(MenuButton::Left, 30, Mid(menu, 2)));
        menu.OnMouseMove(30, Mid(menu, 2));
        EXPECT_TRUE(menu.OnButtonUp(MenuButton::Left, menu.GetWidth() + 3, Mid(menu, 2)));
        EXPECT_EQ(menu.GetResult(), 0u);
        EXPECT_EQ(menu.GetHot(), -1);
    }
    {
        // A hot item without a command chooses nothing.
        CPopupMenuModel menu;
        menu.AppendItem(0, "Nothing", 0, -1);
        menu.Layout(FakeMeasure);
        menu.Open(false, false, false);
        menu.OnMouseMove(30, 10);
        EXPECT_EQ(menu.GetHot(), 0);
        EXPECT_FALSE(menu.OnButtonUp(MenuButton::Left, 30, 10));
    }
    {
        // Greyed items are still chosen with the mouse.
        CPopupMenuModel menu;
        menu.AppendItem(PMF_GRAYED, "Grey", 7, -1);
        menu.Layout(FakeMeasure);
        menu.Open(false, false, false);
        menu.OnMouseMove(30, 10);
        EXPECT_TRUE(menu.OnButtonUp(MenuButton::Left, 30, 10));
        EXPECT_EQ(menu.GetResult(), 7u);
    }
}

// The button that opened the menu is often still down, and its release would otherwise dismiss the
// menu at once. Only the button that was held is ignored, and only once.
TEST(CPopupMenuModelTest, FirstReleaseOfAButtonHeldAtOpeningIsIgnored)
{
    struct Case
    {
        const char* name;
        bool noCapture;
        bool leftDown;
        bool rightDown;
        MenuButton button;
        bool firstIgnored;
    } cases[] = {
        { "left held", false, true, false, MenuButton::Left, true },
        { "left held, right released", false, true, false, MenuButton::Right, false },
        { "right held", false, false, true, MenuButton::Right, true },
        { "nothing held", false, false, false, MenuButton::Left, false },
        { "no capture ignores nothing", true, true, true, MenuButton::Left, false },
    };
    for (const Case& c : cases) {
        CPopupMenuModel menu = InstalledMenu();
        menu.Open(c.noCapture, c.leftDown, c.rightDown);
        EXPECT_EQ(menu.GetState(), c.noCapture ? CPopupMenuModel::kOpen : CPopupMenuModel::kOpenWithCapture);
        // Wherever it happens, even outside.
        EXPECT_EQ(menu.OnButtonUp(c.button, -20, -20), !c.firstIgnored) << c.name;
        // The second release of the same button must work normally and choose the hot command.
        if (c.firstIgnored) {
            menu.OnMouseMove(30, Mid(menu, 2));
            EXPECT_TRUE(menu.OnButtonUp(c.button, 30, Mid(menu, 2))) << c.name;
            EXPECT_EQ(menu.GetResult(), 100u) << c.name;
        }
    }
}

// A menu that would pass the right or bottom edge is moved back to end on it: 1024 - 200 = 824 and
// 768 - 80 = 688. 824 + 200 is exactly 1024 and still fits. If the menu is larger than the area,
// 1024 - 1100 = -76 is raised to 0, so its start stays visible. A menu that fits on the right and
// bottom is left alone even when it begins left of the area or above it. The area holds edge
// positions, not a width and height.
TEST(CPopupMenuModelTest, PlacementKeepsTheMenuInsideTheRightAndBottomEdges)
{
    const MenuRect area { 0, 0, 1024, 768 };
    struct Case
    {
        const char* name;
        MenuPoint requested;
        int width;
        int height;
        MenuRect workArea;
        MenuPoint expected;
    } cases[] = {
        { "fits", { 100, 100 }, 200, 80, area, { 100, 100 } },
        { "touches the right edge", { 824, 100 }, 200, 80, area, { 824, 100 } },
        { "passes the right edge", { 900, 100 }, 200, 80, area, { 824, 100 } },
        { "wider than the area", { 50, 100 }, 1100, 80, area, { 0, 100 } },
        { "passes the bottom edge", { 100, 700 }, 200, 80, area, { 100, 688 } },
        { "higher than the area", { 100, 10 }, 200, 800, area, { 100, 0 } },
        { "both edges", { 1000, 760 }, 200, 80, area, { 824, 688 } },
        { "left and top edges are not consulted", { -50, -20 }, 200, 80, area, { -50, -20 } },
        { "work area below a top panel", { 10, 20 }, 200, 80, { 0, 30, 1024, 768 }, { 10, 20 } },
        { "work area right of a side panel", { 1000, 100 }, 200, 80, { 64, 0, 1024, 768 }, { 824, 100 } },
    };
    for (const Case& c : cases) {
        const MenuPoint placed = CPopupMenuModel::Place(c.requested, c.width, c.height, c.workArea);
        EXPECT_EQ(placed.x, c.expected.x) << c.name;
        EXPECT_EQ(placed.y, c.expected.y) << c.name;
    }
}

TEST(CPopupMenuModelTest, MnemonicsChooseTheFirstMatchingItem)
{
    // The items cover duplicates, a double ampersand, an ampersand at the end, a greyed item, a
    // letter of two bytes in UTF-8 and a command of 0. Their order matters, as the first match
    // wins.
    CPopupMenuModel menu;
    menu.AppendItem(PMF_NOSELECT | PMF_BOLD, "&Title", 0, -1);
    menu.AppendSeparator();
    menu.AppendItem(0, "&Copy", 1, -1);
    menu.AppendItem(0, "&Cut", 2, -1);
    menu.AppendItem(0, "Ne&w", 3, -1);
    menu.AppendItem(0, "Fish && &Chips", 4, -1);
    menu.AppendItem(0, "Ends with&", 5, -1);
    menu.AppendItem(PMF_GRAYED, "&Grey", 6, -1);
    // The literal is split after \x9C because the next letters, b and e, are hexadecimal digits
    // and would be taken into the escape.
    menu.AppendItem(0,
        "&\xC3\x9C"
        "bersicht",
        7, -1); // "&Übersicht"
    menu.AppendItem(0, "&Zero", 0, -1);
    menu.AppendItem(0, "No mnemonic", 9, -1);
    menu.Layout(FakeMeasure);

    // Closing and the result are checked separately, since an item with command 0 closes the menu
    // with the same result as no match. The typed character 0 must match nothing, although
    // Mnemonic returns 0 for a text without a mnemonic.
    struct Case
    {
        const char* name;
        char32_t typed;
        bool closes;
        std::uint32_t result;
    } cases[] = {
        { "lower case", U'c', true, 1 }, // duplicates: the first wins
        { "upper case", U'C', true, 1 },
        { "before the fourth character", U'W', true, 3 },
        { "two ampersands give the ampersand", U'&', true, 4 },
        { "the character after a double ampersand is no mnemonic", U'h', false, 0 },
        { "title is skipped", U't', false, 0 },
        { "greyed item is skipped", U'g', false, 0 },
        { "accented capital", U'\u00DC', true, 7 },
        { "accented small", U'\u00FC', true, 7 },
        { "command 0 closes with 0", U'z', true, 0 },
        { "no match", U'q', false, 0 },
        { "trailing ampersand is no mnemonic", U'\0', false, 0 },
        { "escape", U'\x1B', false, 0 },
        { "return", U'\r', false, 0 },
    };
    for (const Case& c : cases) {
        CPopupMenuModel copy = menu;
        copy.Open(false, false, false);
        EXPECT_EQ(copy.OnChar(c.typed), c.closes) << c.name;
        EXPECT_EQ(copy.GetResult(), c.result) << c.name;
    }
}

// Mnemonic returns the character after the first ampersand, decoded from UTF-8, or 0 if there is
// none; a double ampersand yields the ampersand itself. LowerAnsi adds 0x20 to capitals such as
// U+00C9, but the multiplication sign lies in the same range and must stay. U+0152 and U+0178 do
// not follow that distance and map to U+0153 and U+00FF.
TEST(CPopupMenuModelTest, MnemonicAndAnsiLowerCase)
{
    EXPECT_EQ(CPopupMenuModel::Mnemonic("&Delete"), U'D');
    EXPECT_EQ(CPopupMenuModel::Mnemonic("a&&b"), U'&');
    EXPECT_EQ(CPopupMenuModel::Mnemonic("end&"), 0u);
    EXPECT_EQ(CPopupMenuModel::Mnemonic("none"), 0u);
    EXPECT_EQ(CPopupMenuModel::Mnemonic("&\xC3\xA9t\xC3\xA9"), U'\u00E9'); // "&été"
    EXPECT_EQ(CPopupMenuModel::Mnemonic("&\xC3"), 0xC3u); // broken UTF-8: the byte itself
    EXPECT_EQ(CPopupMenuModel::LowerAnsi(U'A'), U'a');
    EXPECT_EQ(CPopupMenuModel::LowerAnsi(U'\u00C9'), U'\u00E9');
    EXPECT_EQ(CPopupMenuModel::LowerAnsi(U'\u00D7'), U'\u00D7'); // multiplication sign
    EXPECT_EQ(CPopupMenuModel::LowerAnsi(U'\u0152'), U'\u0153');
    EXPECT_EQ(CPopupMenuModel::LowerAnsi(U'\u0178'), U'\u00FF');
    EXPECT_EQ(CPopupMenuModel::LowerAnsi(U'1'), U'1');
}

// The same menu can be shown again after Closed and a new Layout, which leave no highlight or
// command behind. A caller therefore has to fetch the result before laying the menu out again.
TEST(CPopupMenuModelTest, TrackingAgainResetsHotAndResult)
{
    CPopupMenuModel menu = InstalledMenu();
    menu.Open(false, false, false);
    menu.OnMouseMove(30, Mid(menu, 2));
    ASSERT_TRUE(menu.OnButtonUp(MenuButton::Left, 30, Mid(menu, 2)));
    ASSERT_EQ(menu.GetResult(), 100u);
    menu.Closed();
    EXPECT_EQ(menu.GetState(), CPopupMenuModel::kClosed);
    menu.Layout(FakeMeasure);
    EXPECT_EQ(menu.GetResult(), 0u);
    EXPECT_EQ(menu.GetHot(), -1);
}

} // namespace
