/*
 * Drives the popup menu model through its keyboard calls without a window. Menu() builds a
 * laid-out, open menu, MoveHot steps the hot item and returns the items to redraw, and ChooseHot
 * or Cancel ends the menu. The result stays 0 until an item is chosen, then holds that item's
 * command id.
 */
#include "core/controls/CPopupMenuModel.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Widths depend on the text length and weight alone, so the layout does not vary with installed
// fonts: ten characters measure 70, or 80 in bold.
int FakeMeasure(const std::string& text, bool bold)
{
    return static_cast<int>(text.size()) * (bold ? 8 : 7);
}

// Title, separator, two commands, a greyed one, separator: the keys must pass over the
// title and the lines, and wrap around.
CPopupMenuModel Menu()
{
    // Indices as the tests use them: 0 title, 1 separator, 2 delete, 3 update, 4 greyed, 5
    // separator.
    CPopupMenuModel menu;
    menu.AppendItem(PMF_NOSELECT | PMF_BOLD, "Installed help files", 0, -1);
    menu.AppendSeparator();
    menu.AppendItem(0, "&Delete all", 100, -1);
    menu.AppendItem(0, "&Update from source", 200, -1);
    menu.AppendItem(PMF_GRAYED, "&Greyed", 300, -1);
    menu.AppendSeparator();
    menu.Layout(FakeMeasure);
    menu.Open(false, false, false);
    return menu;
}

TEST(PopupMenuKeys, ArrowsWalkTheChoosableItemsAndWrap)
{
    const struct
    {
        const char* name;
        std::vector<int> steps;
        int hot;
        std::vector<int> lastRedraw;
    } cases[] = {
        { "down from nothing takes the first", { 1 }, 2, { 2 } },
        { "up from nothing takes the last", { -1 }, 4, { 4 } },
        { "down twice", { 1, 1 }, 3, { 2, 3 } },
        { "greyed items stay reachable", { 1, 1, 1 }, 4, { 3, 4 } },
        { "down past the end wraps to the first", { 1, 1, 1, 1 }, 2, { 4, 2 } },
        { "up past the first wraps to the last", { 1, -1 }, 4, { 2, 4 } },
        { "down and up again", { 1, 1, -1 }, 2, { 3, 2 } },
    };
    for (const auto& c : cases) {
        CPopupMenuModel menu = Menu();
        std::vector<int> redraw;
        // Only the last step's redraw list is kept: it names the item left and then the item
        // entered, so { 1, 1 } ends with { 2, 3 }.
        for (const int step : c.steps)
            redraw = menu.MoveHot(step);
        EXPECT_EQ(menu.GetHot(), c.hot) << c.name;
        EXPECT_EQ(redraw, c.lastRedraw) << c.name;
        EXPECT_EQ(menu.GetResult(), 0u) << c.name;
        EXPECT_EQ(menu.GetState(), CPopupMenuModel::kOpenWithCapture) << c.name;
    }
}

TEST(PopupMenuKeys, ReturnChoosesTheHotItemAndEscapeDismisses)
{
    {
        CPopupMenuModel menu = Menu();
        EXPECT_FALSE(menu.ChooseHot()); // nothing hot: the menu stays
        EXPECT_EQ(menu.GetResult(), 0u);
        menu.MoveHot(1);
        menu.MoveHot(1);
        // Two steps from nothing reach index 3, whose command id is 200.
        EXPECT_TRUE(menu.ChooseHot());
        EXPECT_EQ(menu.GetResult(), 200u);
    }
    {
        // The mouse and the keys share one hot item.
        CPopupMenuModel menu = Menu();
        // Eight pixels below the item's top edge falls inside the delete item.
        menu.OnMouseMove(30, menu.Items()[2].m_nTop + 8);
        ASSERT_EQ(menu.GetHot(), 2);
        menu.MoveHot(1);
        EXPECT_TRUE(menu.ChooseHot());
        EXPECT_EQ(menu.GetResult(), 200u);
    }
    {
        CPopupMenuModel menu = Menu();
        menu.MoveHot(1);
        EXPECT_TRUE(menu.Cancel());
        EXPECT_EQ(menu.GetResult(), 0u);
        EXPECT_EQ(menu.GetHot(), -1);
    }
}

TEST(PopupMenuKeys, AMenuWithoutChoosableItemsKeepsNothingHot)
{
    CPopupMenuModel menu;
    menu.AppendItem(PMF_NOSELECT, "Title", 0, -1);
    menu.AppendSeparator();
    menu.Layout(FakeMeasure);
    // With nowhere to go, no item changes its look and the redraw list is empty.
    EXPECT_TRUE(menu.MoveHot(1).empty());
    EXPECT_TRUE(menu.MoveHot(-1).empty());
    EXPECT_EQ(menu.GetHot(), -1);
    EXPECT_FALSE(menu.ChooseHot());

    CPopupMenuModel empty;
    empty.Layout(FakeMeasure);
    EXPECT_TRUE(empty.MoveHot(1).empty());
}

} // namespace
