/*
 * Checks byte for byte what a rewritten terminal line and a copy progress display write to a
 * stream. The output goes to a string stream, so carriage returns, padding blanks and line ends
 * can be compared. The progress tests pass in a clock of their own, which makes rates and the
 * pause between two drawings repeatable.
 */
#include "CCopyProgress.h"
#include "CTerminalLine.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

CopyRunFigures Figures(std::size_t done, std::size_t files, std::uint64_t bytesDone, std::uint64_t bytes)
{
    CopyRunFigures figures;
    figures.nFilesDone = done;
    figures.nFiles = files;
    figures.nBytesDone = bytesDone;
    figures.nBytes = bytes;
    return figures;
}

} // namespace

// Width 6 leaves room for 5 bytes, "long ", and "ab" is then padded with 3 blanks to cover them.
// Width 0 means no cut: "short" gets 4 blanks to cover the 9 bytes before it.
TEST(CTerminalLineTest, CutsToTheWidthAndBlanksWhatALongerLineLeft)
{
    const struct
    {
        std::size_t width;
        const char* first;
        const char* second;
        const char* expected;
    } cases[] = {
        { 0, "long line", "short", "\rlong line\rshort    " },
        { 6, "long line", "ab", "\rlong \rab   " },
        // A cut never splits a character: "é" is two bytes.
        { 4, "ab\xC3\xA9x", "", "\rab\r  " },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        std::ostringstream out;
        CTerminalLine line(out);
        line.SetWidth(c.width);
        line.Draw(c.first);
        line.Draw(c.second);
        EXPECT_EQ(out.str(), c.expected);
    }

    std::ostringstream out;
    CTerminalLine line(out);
    line.Clear();
    line.End();
    EXPECT_EQ(out.str(), "") << "nothing drawn, nothing to clear or end";
    line.Draw("abc");
    line.Clear();
    EXPECT_FALSE(line.IsOpen());
    line.Draw("de");
    line.End();
    // Clear also forgets the old length, so "de" follows without a blank for the "c" of "abc".
    EXPECT_EQ(out.str(), "\rabc\r   \r\rde\n");
}

TEST(CCopyProgressTest, ShowsFilesBytesAndRateMakingWayForOtherLines)
{
    std::ostringstream out;
    std::uint32_t now = 5000;
    CCopyProgress progress(out, true, [&now] { return now; });
    progress.Show(Figures(0, 2, 0, 3 * 1048576));
    EXPECT_EQ(out.str(), "\r0 of 2 files  0 Bytes of 3.0 MB");
    progress.MakeWay();
    out.str("");
    // 1048576 bytes in 10 ms are 104857600 bytes a second, shown as 104858 Kb/s, so a Kb here is
    // 1000 bytes.
    now += 10;
    progress.Show(Figures(0, 2, 1048576, 3 * 1048576));
    EXPECT_EQ(out.str(), "\r0 of 2 files  1.0 MB of 3.0 MB  104858 Kb/s") << "drawn again after making way";
    // Within a file, the bytes are drawn now and then only.
    out.str("");
    // 50 ms after the last drawing is too soon for new bytes; the same figures at 100 ms are
    // drawn.
    now += 50;
    progress.Show(Figures(0, 2, 2 * 1048576, 3 * 1048576));
    EXPECT_EQ(out.str(), "");
    now += 50;
    progress.Show(Figures(0, 2, 2 * 1048576, 3 * 1048576));
    EXPECT_NE(out.str(), "");
    // The next file at once; the end keeps the last figures.
    out.str("");
    now += 1;
    // The rate covers the whole run: 3145728 bytes in 111 ms give 28340 Kb/s.
    progress.Show(Figures(2, 2, 3 * 1048576, 3 * 1048576));
    progress.End();
    EXPECT_EQ(out.str(), "\r2 of 2 files  3.0 MB of 3.0 MB  28340 Kb/s\r2 of 2 files  3.0 MB of 3.0 MB  28340 Kb/s\n");
}

TEST(CCopyProgressTest, HiddenItShowsNothing)
{
    std::ostringstream out;
    CCopyProgress progress(out, false, [] { return 0u; });
    progress.Show(Figures(0, 1, 0, 10));
    progress.MakeWay();
    progress.Show(Figures(1, 1, 10, 10));
    progress.End();
    EXPECT_EQ(out.str(), "");
    // Shown, but the run had no file: no line either.
    CCopyProgress empty(out, true, [] { return 0u; });
    empty.End();
    EXPECT_EQ(out.str(), "");
}
