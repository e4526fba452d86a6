/*
 * Holds the items of a popup menu and works out its layout, its highlighted item and its result,
 * without drawing anything. Items are appended first, then Layout gives them their positions,
 * which hit testing relies on, and Open sets how button releases are treated. Mouse and key
 * handlers then move the highlight and return the indices to redraw, or end in Choose or Dismiss,
 * whose true result tells the caller that the menu has its answer.
 */
#include "core/controls/CPopupMenuModel.h"

#include "core/text/Utf8.h"

#include <algorithm>

namespace {

// The code point starting at text[pos]; a byte that does not start valid UTF-8 stands
// for itself, as in the single-byte code pages the texts once came in.
char32_t DecodeAt(const std::string& text, std::size_t pos)
{
    std::uint32_t cp = 0;
    std::size_t length = 0;
    // The cast to unsigned char keeps a byte such as 0xE9 at 0xE9 instead of sign-extending it.
    // The caller must pass a position inside the text.
    return utf::DecodeUtf8At(text, pos, cp, length) ? cp : static_cast<unsigned char>(text[pos]);
}
} // namespace

void CPopupMenuModel::Clear()
{
    m_items.clear();
}

bool CPopupMenuModel::AppendItem(std::uint32_t nFlags, const char* text, std::uint32_t nCommand, std::int32_t nImage)
{
    MenuItem item;
    item.m_nFlags = nFlags;
    item.m_strText = text ? text : "";
    item.m_nCommand = nCommand;
    item.m_nImage = nImage;
    m_items.push_back(std::move(item));
    return true;
}

void CPopupMenuModel::AppendSeparator()
{
    AppendItem(PMF_SEPARATOR, nullptr, 0, -1);
}

// Stacks the items from kFirstTop down; separators add height but do not influence the width. The
// highlight is an index into m_items, so it is reset here along with the result.
void CPopupMenuModel::Layout(const TextMeasure& measure)
{
    int y = kFirstTop;
    int widest = 0;
    for (MenuItem& item : m_items) {
        item.m_nTop = y;
        if (item.m_nFlags & PMF_SEPARATOR) {
            item.m_nHeight = kSeparatorHeight;
        } else {
            widest = std::max(widest, measure(item.m_strText, (item.m_nFlags & PMF_BOLD) != 0));
            item.m_nHeight = kItemHeight;
        }
        y += item.m_nHeight;
    }
    m_nWidth = widest + kExtraWidth;
    m_nWindowHeight = y + kBottomMargin;
    m_nHot = -1;
    m_nResult = 0;
}

MenuPoint CPopupMenuModel::Place(MenuPoint requested, int width, int height, const MenuRect& workArea)
{
    MenuPoint placed = requested;
    // With a right edge of 1024, a menu 200 wide requested at 950 moves to 824. One wider than the
    // area would get a negative position and is put at 0 instead.
    if (placed.x + width > workArea.right)
        placed.x = std::max(workArea.right - width, 0);
    if (placed.y + height > workArea.bottom)
        placed.y = std::max(workArea.bottom - height, 0);
    return placed;
}

void CPopupMenuModel::Open(bool bNoCapture, bool bLeftDown, bool bRightDown)
{
    if (bNoCapture) {
        m_bIgnoreLButtonUp = false;
        m_bIgnoreRButtonUp = false;
        m_nState = kOpen;
    } else {
        m_nState = kOpenWithCapture;
        // A button already held when the menu opens will be released over it; that one release
        // must not count as a choice or a dismissal.
        m_bIgnoreLButtonUp = bLeftDown;
        m_bIgnoreRButtonUp = bRightDown;
    }
}

bool CPopupMenuModel::IsInside(int x, int y) const
{
    return x > 2 && y > 2 && x <= m_nWidth && y <= m_nWindowHeight;
}

int CPopupMenuModel::HitTest(int x, int y) const
{
    if (!IsInside(x, y))
        return -1;
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        const MenuItem& item = m_items[i];
        // Both comparisons are strict, so the line at m_nTop itself hits no item.
        if (item.m_nTop < y && y < item.m_nTop + item.m_nHeight)
            return (item.m_nFlags & PMF_NOSELECT) ? -1 : static_cast<int>(i);
    }
    return -1;
}

std::vector<int> CPopupMenuModel::OnMouseMove(int x, int y)
{
    std::vector<int> redraw;
    const int hit = HitTest(x, y);
    // The old highlight is cleared before the new one is set, so a move between two items returns
    // both, old one first, and a move off the items returns just the old one.
    if (m_nHot != -1 && m_nHot != hit) {
        redraw.push_back(m_nHot);
        m_nHot = -1;
    }
    if (hit != -1 && hit != m_nHot) {
        m_nHot = hit;
        redraw.push_back(hit);
    }
    return redraw;
}

bool CPopupMenuModel::OnButtonDown(int x, int y)
{
    return IsInside(x, y) ? false : Dismiss();
}

bool CPopupMenuModel::OnButtonUp(MenuButton button, int x, int y)
{
    bool& ignore = button == MenuButton::Left ? m_bIgnoreLButtonUp : m_bIgnoreRButtonUp;
    if (ignore) {
        // Cleared at once, so only the first release is swallowed.
        ignore = false;
        return false;
    }
    if (!IsInside(x, y))
        return Dismiss();
    // Goes by the current highlight, not by a new hit test. An item with command 0 cannot be
    // chosen and leaves the menu open.
    if (m_nHot != -1 && m_items[static_cast<std::size_t>(m_nHot)].m_nCommand != 0)
        return Choose(m_items[static_cast<std::size_t>(m_nHot)].m_nCommand);
    return false;
}

bool CPopupMenuModel::OnChar(char32_t c)
{
    const char32_t typed = LowerAnsi(c);
    for (const MenuItem& item : m_items) {
        // Unlike the mouse, a typed letter cannot choose a greyed item. Among items sharing a
        // letter the first one wins.
        if (item.m_nFlags & (PMF_SEPARATOR | PMF_NOSELECT | PMF_GRAYED))
            continue;
        const char32_t mnemonic = Mnemonic(item.m_strText);
        if (mnemonic != 0 && LowerAnsi(mnemonic) == typed)
            return Choose(item.m_nCommand);
    }
    return false;
}

bool CPopupMenuModel::IsSelectable(int index) const
{
    // Greyed items stay reachable: the mouse can choose them too.
    return (m_items[static_cast<std::size_t>(index)].m_nFlags & (PMF_SEPARATOR | PMF_NOSELECT)) == 0;
}

std::vector<int> CPopupMenuModel::MoveHot(int step)
{
    std::vector<int> redraw;
    const int count = static_cast<int>(m_items.size());
    if (count == 0 || step == 0)
        return redraw;
    const int direction = step > 0 ? 1 : -1;
    int index = m_nHot;
    // The sign of step gives the direction and its size the number of selectable items to pass.
    // From item 0 with a separator at 1, a step of 1 lands on item 2 and returns 0 and 2.
    for (int moved = 0; moved != step;) {
        int next = index;
        bool found = false;
        // At most one full round, so a menu with nothing selectable ends the search instead of
        // looping forever.
        for (int tries = 0; tries < count && !found; ++tries) {
            // Without a highlight the search enters at the first or last item. Adding count keeps
            // the remainder from going negative: from 0 upwards in 4 items, (0 - 1 + 4) % 4 = 3.
            next = next < 0 ? (direction > 0 ? 0 : count - 1) : (next + direction + count) % count;
            found = IsSelectable(next);
        }
        if (!found)
            break;
        index = next;
        moved += direction;
    }
    // Nothing to redraw when the walk came back to its start or found no item at all.
    if (index == m_nHot || index < 0)
        return redraw;
    if (m_nHot != -1)
        redraw.push_back(m_nHot);
    m_nHot = index;
    redraw.push_back(index);
    return redraw;
}

bool CPopupMenuModel::ChooseHot()
{
    if (m_nHot == -1 || m_items[static_cast<std::size_t>(m_nHot)].m_nCommand == 0)
        return false;
    return Choose(m_items[static_cast<std::size_t>(m_nHot)].m_nCommand);
}

char32_t CPopupMenuModel::Mnemonic(const std::string& text)
{
    const std::size_t amp = text.find('&');
    // An ampersand at the very end marks no letter; the 0 makes OnChar() pass over the item.
    if (amp == std::string::npos || amp + 1 >= text.size())
        return 0;
    return DecodeAt(text, amp + 1);
}

char32_t CPopupMenuModel::LowerAnsi(char32_t c)
{
    if (c >= U'A' && c <= U'Z')
        return c + 32;
    // The accented capitals of the Latin-1 half, except the multiplication sign.
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7)
        return c + 32;
    // These capitals lie outside Latin-1, where the distance of 32 does not hold.
    switch (c) {
    case 0x160: // S caron
    case 0x152: // OE
    case 0x17D: // Z caron
        return c + 1;
    case 0x178: // Y diaeresis
        return 0xFF;
    default:
        return c;
    }
}

bool CPopupMenuModel::Dismiss()
{
    m_nHot = -1;
    m_nResult = 0;
    return true;
}

bool CPopupMenuModel::Choose(std::uint32_t nCommand)
{
    m_nResult = nCommand;
    return true;
}
