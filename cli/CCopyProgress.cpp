/*
 * Draws the progress of a copy run on one terminal line. Show keeps the newest figures and starts
 * the clock on its first call, Draw writes them with the elapsed time, and End closes the line.
 */
#include "CCopyProgress.h"

#include "core/download/DownloadProgress.h"

#include <utility>

namespace {

constexpr std::uint32_t kRedrawMs = 100;

} // namespace

CCopyProgress::CCopyProgress(std::ostream& out, bool bShown, Clock clock)
    : m_line(out)
    , m_bShown(bShown)
    , m_clock(std::move(clock))
{
}

std::string CCopyProgress::FiguresText(const CopyRunFigures& figures, std::uint32_t elapsedMs)
{
    std::string text = std::to_string(figures.nFilesDone) + " of " + std::to_string(figures.nFiles) + " files  "
        + FormatSizeText(figures.nBytesDone) + " of " + FormatSizeText(figures.nBytes);
    // Also keeps the rate from dividing by zero on the first draw.
    if (elapsedMs > 0)
        text += "  " + FormatRateText(static_cast<double>(figures.nBytesDone) / elapsedMs);
    return text;
}

void CCopyProgress::MakeWay()
{
    if (m_bShown)
        m_line.Clear();
}

void CCopyProgress::Show(const CopyRunFigures& figures)
{
    if (!m_bShown)
        return;
    const std::uint32_t now = m_clock();
    if (!m_bStarted) {
        m_bStarted = true;
        m_dwStart = now;
    }
    // A new file, or a line that made way, is drawn at once; bytes within a file now and then.
    const bool newFile = figures.nFilesDone != m_figures.nFilesDone || figures.nFiles != m_figures.nFiles;
    m_figures = figures;
    // The unsigned difference survives a wrap of the clock: from 0xFFFFFFF0 to 0x10 it is 32.
    if (newFile || !m_line.IsOpen() || now - m_dwLastDraw >= kRedrawMs)
        Draw(now);
}

void CCopyProgress::End()
{
    if (!m_bShown || !m_bStarted)
        return;
    // Drawn regardless of the interval, since Show may have held back the last figures.
    Draw(m_clock());
    m_line.End();
}

void CCopyProgress::Draw(std::uint32_t now)
{
    m_dwLastDraw = now;
    m_line.Draw(FiguresText(m_figures, now - m_dwStart));
}
