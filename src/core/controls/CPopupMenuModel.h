#pragma once

// Everything the popup menu decides without a window: the item list, the layout (3-pixel
// top, 17-pixel items, 5-pixel separators, widest text + 42), the placement inside the
// work area, the inside and hit tests, hot tracking, the button rules with their
// ignored first releases, and mnemonics. The window feeds it pointer positions in
// menu-window coordinates and typed characters, and does what the answers say: redraw
// items, or close. Text widths come from a measuring function, so fonts stay outside.

#include "core/controls/MenuItem.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

enum class MenuButton { Left, Right };

// Screen rectangle; right and bottom are one past the last pixel.
struct MenuRect
{
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

struct MenuPoint
{
    int x = 0;
    int y = 0;
    bool operator==(const MenuPoint&) const = default;
};

class CPopupMenuModel final
{
public:
    // Width in pixels of a raw item text (ampersands included) in the bold or normal font.
    using TextMeasure = std::function<int(const std::string& text, bool bold)>;

    static constexpr int kFirstTop = 3;
    static constexpr int kItemHeight = 17;
    static constexpr int kSeparatorHeight = 5;
    static constexpr int kExtraWidth = 42;
    static constexpr int kBottomMargin = 2;

    // Window states.
    static constexpr std::uint32_t kClosed = 0;
    static constexpr std::uint32_t kOpen = 1;
    static constexpr std::uint32_t kOpenWithCapture = 2;

    void Clear();
    // A null text gives an empty one. Always true.
    bool AppendItem(std::uint32_t nFlags, const char* text, std::uint32_t nCommand, std::int32_t nImage);
    void AppendSeparator();
    const std::vector<MenuItem>& Items() const { return m_items; }

    // Sets every item's top and height, the window size, and clears the hot item and the result.
    void Layout(const TextMeasure& measure);
    int GetWidth() const { return m_nWidth; }
    int GetHeight() const { return m_nWindowHeight; }

    // Moves the top-left corner left or up so that the window ends inside the work area's
    // right and bottom edges (never below 0). The left and top edges are not consulted.
    static MenuPoint Place(MenuPoint requested, int width, int height, const MenuRect& workArea);

    // The window is open: with the capture, releases of buttons that are down now are ignored.
    void Open(bool bNoCapture, bool bLeftDown, bool bRightDown);
    // The window has gone.
    void Closed() { m_nState = kClosed; }

    // Columns and rows 0 to 2 are outside, the column at the width and the row at the height inside.
    bool IsInside(int x, int y) const;
    // The item under the point, or -1 (outside, between items, or a PMF_NOSELECT item).
    int HitTest(int x, int y) const;

    // Each returns whether the window must now close. OnMouseMove returns the items whose
    // look changed, to be redrawn at once in this order.
    std::vector<int> OnMouseMove(int x, int y);
    bool OnButtonDown(int x, int y);
    bool OnButtonUp(MenuButton button, int x, int y);
    bool OnChar(char32_t c);
    // The keyboard's way through the menu: the hot item moves by step over the items that
    // can be chosen (wrapping around; from no hot item, Down takes the first and Up the
    // last), returning the items to redraw. Return chooses the hot item as a click on it
    // does; Escape dismisses. Both return whether the window must close.
    std::vector<int> MoveHot(int step);
    bool ChooseHot();
    bool Cancel() { return Dismiss(); }

    int GetHot() const { return m_nHot; }
    std::uint32_t GetResult() const { return m_nResult; }
    std::uint32_t GetState() const { return m_nState; }
    bool IgnoresLButtonUp() const { return m_bIgnoreLButtonUp; }
    bool IgnoresRButtonUp() const { return m_bIgnoreRButtonUp; }

    // The mnemonic of a text: the character after its first ampersand, or 0 when there is none.
    static char32_t Mnemonic(const std::string& text);
    // Lower case of one character as the Windows-1252 code page has it.
    static char32_t LowerAnsi(char32_t c);

private:
    bool Dismiss();
    bool IsSelectable(int index) const;
    bool Choose(std::uint32_t nCommand);

    std::vector<MenuItem> m_items;
    int m_nWidth = 0;
    int m_nWindowHeight = 0;
    std::uint32_t m_nState = kClosed;
    int m_nHot = -1;
    std::uint32_t m_nResult = 0;
    bool m_bIgnoreRButtonUp = false;
    bool m_bIgnoreLButtonUp = false;
};
