/*
 * Keeps the latest caption, status and figures of a transfer and turns them into output in one of
 * three modes. On a terminal the calls store their value and then redraw the whole line from the
 * stored state through m_line. In Lines mode only Begin, ShowRate and ShowTimeLeft print; in Quiet
 * mode values are stored and nothing is written. Begin has to come before each transfer, as it
 * drops the figures of the last one.
 */
#include "CTerminalProgress.h"

#include "TerminalText.h"
#include "core/download/DownloadProgress.h"

CTerminalProgress::CTerminalProgress(std::ostream& out, Mode mode)
    : m_out(out)
    , m_mode(mode)
    , m_line(out)
{
}

void CTerminalProgress::Begin(const std::string& caption)
{
    m_strCaption = caption;
    m_strStatus.clear();
    m_bSized = false;
    m_nPercent = -1;
    m_strRate.clear();
    m_strTimeLeft.clear();
    m_line.Restart();
    if (m_mode == Mode::Lines)
        m_out << TerminalSafe(caption) << '\n' << std::flush;
    else if (m_mode == Mode::Terminal)
        Redraw();
}

void CTerminalProgress::End()
{
    if (m_mode == Mode::Terminal)
        m_line.End();
}

void CTerminalProgress::Clear()
{
    if (m_mode == Mode::Terminal)
        m_line.Clear();
}

std::string CTerminalProgress::FiguresText() const
{
    std::string text;
    auto add = [&text](const std::string& part) {
        if (part.empty())
            return;
        if (!text.empty())
            text += "  ";
        text += part;
    };
    // -1 stands for no percent yet, while 0 is a figure and gives "0%".
    if (m_nPercent >= 0)
        add(std::to_string(m_nPercent) + "%");
    add(m_strRate);
    add(m_strTimeLeft);
    return text;
}

void CTerminalProgress::Redraw()
{
    std::string line = m_strCaption;
    const std::string figures = FiguresText();
    // Figures take the place of the status, so a status that arrives after SetProgressRange, which
    // sets 0%, is kept but not drawn.
    const std::string& detail = figures.empty() ? m_strStatus : figures;
    if (!detail.empty())
        line += "  " + detail;
    m_line.Draw(std::move(line));
}

void CTerminalProgress::ShowStatus(const std::string& label, const std::string& value)
{
    ShowStatusText(label + " " + value);
}

void CTerminalProgress::ShowStatusText(const std::string& text)
{
    m_strStatus = text;
    if (m_mode == Mode::Terminal)
        Redraw();
}

void CTerminalProgress::ShowCaptionAsStatus()
{
    ShowStatusText(std::string());
}

void CTerminalProgress::SetProgressRange(int, int)
{
    m_bSized = true;
    m_nPercent = 0;
    if (m_mode == Mode::Terminal)
        Redraw();
}

void CTerminalProgress::SetPercent(int percent)
{
    m_nPercent = percent;
    if (m_mode == Mode::Terminal)
        Redraw();
}

// Once SetProgressRange was called, Lines mode prints nothing here: ShowTimeLeft prints the stored
// rate with its own figure. It has to follow this call, else its line carries the previous rate.
void CTerminalProgress::ShowRate(double bytesPerMs)
{
    m_strRate = FormatRateText(bytesPerMs);
    if (m_mode == Mode::Terminal)
        Redraw();
    else if (m_mode == Mode::Lines && !m_bSized) // no time left will follow
        m_out << "  " << FiguresText() << '\n' << std::flush;
}

void CTerminalProgress::ShowTimeLeft(std::uint64_t seconds, std::uint64_t copied, std::uint64_t total)
{
    m_strTimeLeft = FormatTimeLeftText(seconds, copied, total);
    if (m_mode == Mode::Terminal)
        Redraw();
    else if (m_mode == Mode::Lines)
        m_out << "  " << FiguresText() << '\n' << std::flush;
}

bool CTerminalProgress::AskLogin(LoginRequest&)
{
    return false;
}

void CTerminalProgress::TransferDone(TransferEnd, const std::string&)
{
    if (m_mode == Mode::Terminal)
        Redraw();
}
