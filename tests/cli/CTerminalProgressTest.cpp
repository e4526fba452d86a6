#include "CTerminalProgress.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

// What the transfer engine calls for a body of 3 MB, as it would.
void Transfer(CTerminalProgress& progress)
{
    progress.Begin("Download T7I10T10.chm ..");
    progress.ShowStatus("Connecting to", "127.0.0.1");
    progress.SetProgressRange(0, 100);
    progress.SetPercent(40);
    progress.ShowRate(120.4);
    progress.ShowTimeLeft(63, 1258291, 3145728);
    progress.SetPercent(100);
    progress.TransferDone(TransferEnd::Finished, "");
    progress.End();
}

} // namespace

TEST(CTerminalProgressTest, TerminalRewritesOneLineWithTheDialogsFigures)
{
    std::ostringstream out;
    CTerminalProgress progress(out, CTerminalProgress::Mode::Terminal);
    Transfer(progress);
    const std::string text = out.str();
    EXPECT_NE(text.find("\rDownload T7I10T10.chm ..  Connecting to 127.0.0.1"), std::string::npos) << text;
    EXPECT_NE(
        text.find("\rDownload T7I10T10.chm ..  40%  120 Kb/s  01:03 (1.2 MB of 3.0 MB copied)"), std::string::npos)
        << text;
    EXPECT_NE(
        text.find("\rDownload T7I10T10.chm ..  100%  120 Kb/s  01:03 (1.2 MB of 3.0 MB copied)\n"), std::string::npos)
        << text;
    // One line: no line end before the last.
    EXPECT_EQ(text.find('\n'), text.size() - 1);
    // A shorter line after a longer one blanks the rest.
    EXPECT_NE(text.find("\rDownload T7I10T10.chm ..  0%                "), std::string::npos) << text;
}

TEST(CTerminalProgressTest, LinesForLogsAndNothingWhenQuiet)
{
    std::ostringstream lines;
    CTerminalProgress plain(lines, CTerminalProgress::Mode::Lines);
    Transfer(plain);
    EXPECT_EQ(lines.str(), "Download T7I10T10.chm ..\n  40%  120 Kb/s  01:03 (1.2 MB of 3.0 MB copied)\n");

    // Without a length there is no time left: the rate makes the line.
    std::ostringstream unsized;
    CTerminalProgress chunked(unsized, CTerminalProgress::Mode::Lines);
    chunked.Begin("Download x ..");
    chunked.ShowRate(5.0);
    EXPECT_EQ(unsized.str(), "Download x ..\n  5 Kb/s\n");

    std::ostringstream quiet;
    CTerminalProgress none(quiet, CTerminalProgress::Mode::Quiet);
    Transfer(none);
    EXPECT_EQ(quiet.str(), "");
}

TEST(CTerminalProgressTest, LineIsCutToTheTerminalWithoutSplittingACharacter)
{
    std::ostringstream out;
    CTerminalProgress progress(out, CTerminalProgress::Mode::Terminal);
    progress.SetWidth(12);
    progress.Begin("Download \xC3\xBC\xC3\xBC ..");
    // 11 bytes fit; the second u-umlaut would be cut in half, so it goes whole.
    EXPECT_EQ(out.str(), "\rDownload \xC3\xBC");
}

// A server's words (a redirect's address) and a name from the database reach the
// terminal without the controls that would move the cursor off the line or reorder it.
TEST(CTerminalProgressTest, ControlsFromOutsideDoNotReachTheTerminal)
{
    for (const auto mode : { CTerminalProgress::Mode::Terminal, CTerminalProgress::Mode::Lines }) {
        std::ostringstream out;
        CTerminalProgress progress(out, mode);
        progress.Begin("Download \xE2\x80\xAEmhc.exe ..");
        progress.ShowStatus("Redirecting to",
            "http://x/\x1b[2J\xC2\x9B"
            "1A\r");
        progress.End();
        const std::string text = out.str();
        EXPECT_EQ(text.find('\x1b'), std::string::npos) << text;
        EXPECT_EQ(text.find("\xC2\x9B"), std::string::npos) << text;
        EXPECT_EQ(text.find("\xE2\x80\xAE"), std::string::npos) << text;
        EXPECT_NE(text.find("Download ?mhc.exe .."), std::string::npos) << text;
        if (mode == CTerminalProgress::Mode::Terminal) {
            EXPECT_NE(text.find("Redirecting to http://x/?[2J?1A?"), std::string::npos) << text;
            // The line's own return and end stay.
            EXPECT_EQ(text.front(), '\r');
            EXPECT_EQ(text.back(), '\n');
        }
    }
}
