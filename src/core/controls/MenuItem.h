#pragma once

// One line of the program's own popup menu, and the flags that say how it behaves.

#include <cstdint>
#include <string>

// Item flags, combinable.
inline constexpr std::uint32_t PMF_SEPARATOR = 1; // a line; skipped by mnemonics
inline constexpr std::uint32_t PMF_NOSELECT = 2; // never hot, skipped by mnemonics (a title)
inline constexpr std::uint32_t PMF_BOLD = 4; // measured and drawn in the bold font
inline constexpr std::uint32_t PMF_GRAYED = 8; // grey text, skipped by mnemonics; the mouse still chooses it

struct MenuItem
{
    std::int32_t m_nTop = 0; // first row in the menu window, set by the layout
    std::int32_t m_nHeight = 0; // 17, or 5 for a separator, set by the layout
    std::uint32_t m_nFlags = 0;
    std::string m_strText; // "&x" marks the mnemonic x, "&&" shows one ampersand
    std::uint32_t m_nCommand = 0; // 0 = none
    std::int32_t m_nImage = -1; // cell of the image strip; -1 = none
};
