#pragma once

// One line of a terminal rewritten in place, for progress: each drawing goes back to the
// line's start, is made safe for the terminal (TerminalSafe), is cut to the terminal's
// width (a wrapped line could not be rewritten) and blanks what is left of a longer
// earlier drawing. The download and the copy progress lines share it.

#include <cstddef>
#include <ostream>
#include <string>

class CTerminalLine final
{
public:
    explicit CTerminalLine(std::ostream& out);

    // The terminal's width; 0: no limit.
    void SetWidth(std::size_t width) { m_nWidth = width; }
    void Draw(std::string text);
    // Ends the line where it stands, so that what follows starts below it.
    void End();
    // Blanks the line and goes back to its start, so that another line can be printed there.
    void Clear();
    // Forgets the length drawn so far: the next drawing starts a line of its own.
    void Restart() { m_nLength = 0; }
    bool IsOpen() const { return m_bOpen; }

private:
    std::ostream& m_out;
    std::size_t m_nWidth = 0;
    std::size_t m_nLength = 0;
    bool m_bOpen = false;
};
