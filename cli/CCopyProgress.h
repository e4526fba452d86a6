#pragma once

// The progress line of a run of copies (install --all, update) on a terminal: files and
// bytes done and the rate, in the download's units, "12 of 201 files  340.2 MB of 1.0 GB
// 48211 Kb/s". The line makes way for each "Copying" line and ends below the last figures.
// Redrawn at most every 100 ms within a file; hidden, it draws nothing at all.

#include "CTerminalLine.h"
#include "core/catalogue/HelpFileOperations.h"

#include <cstdint>
#include <functional>
#include <ostream>

class CCopyProgress final
{
public:
    // Milliseconds of a monotonic clock, wrapping like a tick count.
    using Clock = std::function<std::uint32_t()>;

    CCopyProgress(std::ostream& out, bool bShown, Clock clock);

    void SetWidth(std::size_t width) { m_line.SetWidth(width); }
    // Before another line is printed to the terminal.
    void MakeWay();
    void Show(const CopyRunFigures& figures);
    // After the run: the last figures stay on the screen.
    void End();

    // "3 of 10 files  1.5 MB of 4.0 MB  1500 Kb/s"; the rate once time has passed.
    static std::string FiguresText(const CopyRunFigures& figures, std::uint32_t elapsedMs);

private:
    void Draw(std::uint32_t now);

    CTerminalLine m_line;
    bool m_bShown;
    Clock m_clock;
    bool m_bStarted = false;
    std::uint32_t m_dwStart = 0;
    std::uint32_t m_dwLastDraw = 0;
    CopyRunFigures m_figures;
};
