#pragma once

// Shows a download on the terminal as the download dialog shows it: the caption, then the
// percent, the rate ("%0.0f Kb/s") and the time left ("mm:ss (x of y copied)"). On a
// terminal this is one line rewritten in place; otherwise (a log, a pipe) a plain line at
// each refresh of the rate, at most one a second; quiet shows nothing. The transfer runs on
// the calling thread, so the calls come from there.

#include "CTerminalLine.h"
#include "core/download/IDownloadDisplay.h"

#include <ostream>
#include <string>

class CTerminalProgress final : public IDownloadDisplay
{
public:
    enum class Mode {
        Quiet,
        Lines,
        Terminal,
    };

    CTerminalProgress(std::ostream& out, Mode mode);

    // The terminal's width: the line is cut to fit, so that it can be rewritten. 0: no limit.
    void SetWidth(std::size_t width) { m_line.SetWidth(width); }
    // Before each transfer: the caption starts a new line.
    void Begin(const std::string& caption);
    // After the transfer: ends the line on a terminal.
    void End();
    // Or blanks it, when what follows says all there is to say.
    void Clear();

    void PlayAnimation() override { }
    void ShowStatus(const std::string& label, const std::string& value) override;
    void ShowStatusText(const std::string& text) override;
    void ShowCaptionAsStatus() override;
    void SetProgressRange(int lower, int upper) override;
    void SetPercent(int percent) override;
    void ShowRate(double bytesPerMs) override;
    void ShowTimeLeft(std::uint64_t seconds, std::uint64_t copied, std::uint64_t total) override;
    // Nobody is asked from a script: the answer is a refusal.
    bool AskLogin(LoginRequest& request) override;
    void TransferDone(TransferEnd end, const std::string& error) override;

    // The figures as one text: "42%  120 Kb/s  00:03 (1.2 MB of 2.9 MB copied)".
    std::string FiguresText() const;

private:
    void Redraw();

    std::ostream& m_out;
    Mode m_mode;
    std::string m_strCaption;
    std::string m_strStatus;
    bool m_bSized = false;
    int m_nPercent = -1;
    std::string m_strRate;
    std::string m_strTimeLeft;
    CTerminalLine m_line;
};
