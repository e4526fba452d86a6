/*
 * Checks the texts and numbers a running download shows. The first tests call the formatters and
 * ComputePercent directly; the later ones feed UpdateProgress a series of ticks and byte counts
 * through Refresh and read back what reached RecordingDisplay. UpdateProgress gets the last
 * refresh time, total and percentage from its caller, so successive calls on one Refresh act as
 * one download and their order matters.
 */
#include "core/download/DownloadProgress.h"

#include "RecordingDisplay.h"

#include <gtest/gtest.h>

#include <clocale>

TEST(DownloadProgressTest, SizeTextsSwitchUnitsAtKibAndMib)
{
    // The unit is chosen from the byte count before rounding: 1048575 is one below a MiB, so it
    // stays in KB although 1023.999 prints as 1024.0.
    const struct
    {
        std::uint64_t bytes;
        const char* text;
    } cases[] = {
        { 0, "0 Bytes" }, { 1023, "1023 Bytes" }, { 1024, "1.0 KB" }, { 1536, "1.5 KB" }, { 1048575, "1024.0 KB" },
        { 1048576, "1.0 MB" }, { 5ull * 1024 * 1024 * 1024, "5120.0 MB" }, // beyond 32 bits
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatSizeText(c.bytes), c.text) << c.bytes;
}

TEST(DownloadProgressTest, TextsUseAPointWhateverTheLocale)
{
    // Qt sets the user's locale at start-up; a decimal comma must not creep in.
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    // Copied because a later setlocale call may overwrite the string it returned. The locale is
    // process-wide, so the last line puts it back for the other tests.
    const std::string saved = previous ? previous : "C";
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8"))
        std::setlocale(LC_NUMERIC, "C.UTF-8");
    EXPECT_EQ(FormatSizeText(1536), "1.5 KB");
    EXPECT_EQ(FormatRateText(12.5), "12 Kb/s");
    std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(DownloadProgressTest, TimeLeftShowsMinutesWithoutLimitAndBothSizes)
{
    EXPECT_EQ(FormatTimeLeftText(65, 1024, 2048), "01:05 (1.0 KB of 2.0 KB copied)");
    EXPECT_EQ(FormatTimeLeftText(6000, 10, 20), "100:00 (10 Bytes of 20 Bytes copied)");
    EXPECT_EQ(FormatTimeLeftText(0, 0, 0), "00:00 (0 Bytes of 0 Bytes copied)");
}

TEST(DownloadProgressTest, RateHasNoDecimals)
{
    EXPECT_EQ(FormatRateText(0.0), "0 Kb/s");
    EXPECT_EQ(FormatRateText(1234.4), "1234 Kb/s");
}

TEST(DownloadProgressTest, PercentIncludesResumedBytesAndAvoidsDivisionByZero)
{
    EXPECT_EQ(ComputePercent(0, 0, 0), 0);
    EXPECT_EQ(ComputePercent(0, 50, 200), 25);
    EXPECT_EQ(ComputePercent(0, 199, 200), 99); // truncated, not rounded
    // The size is that of the body this run receives, without the resumed bytes: (100 + 50) of
    // (100 + 100) bytes is 75 %.
    EXPECT_EQ(ComputePercent(100, 50, 100), 75);
    EXPECT_EQ(ComputePercent(0, 6ull << 30, 8ull << 30), 75);
}

namespace {

// Carries the state between calls. Start and last refresh are both 1000, so the first rate can
// appear at tick 2001.
struct Refresh
{
    RecordingDisplay display;
    std::uint32_t start = 1000;
    std::uint32_t lastRefresh = 1000;
    std::uint64_t lastTotal = 0;
    int lastPercent = 0;

    void At(std::uint32_t now, std::uint64_t received, bool gotSize, std::uint64_t size, std::uint64_t resume = 0)
    {
        UpdateProgress(display, resume, start, lastRefresh, received, lastTotal, lastPercent, gotSize, size, now);
    }
};

} // namespace

TEST(DownloadProgressTest, PercentOnlyOnChangeRateAndTimeLeftAtMostOncePerSecond)
{
    Refresh r;
    r.At(1100, 10, true, 1000); // 1 %
    r.At(1200, 15, true, 1000); // still 1 %: no call
    r.At(2000, 100, true, 1000); // exactly 1000 ms: not yet
    EXPECT_EQ(r.display.m_percents, (std::vector<int> { 1, 10 }));
    EXPECT_TRUE(r.display.m_rates.empty());
    EXPECT_TRUE(r.display.m_timeLeft.empty());

    r.At(2001, 200, true, 1000); // 1001 ms after the start
    ASSERT_EQ(r.display.m_rates.size(), 1u);
    EXPECT_DOUBLE_EQ(r.display.m_rates[0], 200.0 / 1001.0);
    ASSERT_EQ(r.display.m_timeLeft.size(), 1u);
    // 1001 ms for 200 bytes, 800 to go: 4.004 s, truncated.
    EXPECT_EQ(r.display.m_timeLeft[0].seconds, 4u);
    EXPECT_EQ(r.display.m_timeLeft[0].copied, 200u);
    EXPECT_EQ(r.display.m_timeLeft[0].total, 1000u);

    // The next rate covers only the interval since that refresh.
    r.At(3502, 500, true, 1000);
    ASSERT_EQ(r.display.m_rates.size(), 2u);
    EXPECT_DOUBLE_EQ(r.display.m_rates[1], 300.0 / 1501.0);
}

TEST(DownloadProgressTest, WithoutSizeOnlyTheRateMoves)
{
    Refresh r;
    r.At(1500, 100, false, 0);
    r.At(2600, 5000, false, 0);
    EXPECT_TRUE(r.display.m_percents.empty());
    EXPECT_TRUE(r.display.m_timeLeft.empty());
    EXPECT_EQ(r.display.m_rates.size(), 1u);
}

TEST(DownloadProgressTest, ZeroLengthAndNothingReceivedWriteNoTimeLeft)
{
    Refresh r;
    // 0 % equals the initial lastPercent, so no percentage is written, and with no bytes received
    // there is no pace to estimate from.
    r.At(5000, 0, true, 0);
    EXPECT_TRUE(r.display.m_percents.empty());
    EXPECT_EQ(r.display.m_rates.size(), 1u);
    EXPECT_TRUE(r.display.m_timeLeft.empty());
}

TEST(DownloadProgressTest, ResumedBytesCountForTheWholeFileButNotForTheEstimate)
{
    Refresh r;
    // 700 of 900 bytes is 77 %, but the pace uses this run alone: 2000 ms * 200 / 100 gives 4 s.
    // Counting the 600 kept bytes would give less than one second.
    r.At(3000, 100, true, 300, 600); // 2000 ms for 100 bytes of this run, 200 to go
    EXPECT_EQ(r.display.m_percents, (std::vector<int> { 77 }));
    ASSERT_EQ(r.display.m_timeLeft.size(), 1u);
    EXPECT_EQ(r.display.m_timeLeft[0].seconds, 4u);
    EXPECT_EQ(r.display.m_timeLeft[0].copied, 700u);
    EXPECT_EQ(r.display.m_timeLeft[0].total, 900u);
}

TEST(DownloadProgressTest, TickWrapAndOverlongBodyGiveSaneEstimates)
{
    Refresh r;
    r.start = 0xFFFFFF00u;
    r.lastRefresh = r.start;
    // Unsigned subtraction carries over the wrap: 0x400 - 0xFFFFFF00 is 0x500, which is 1280 ms.
    // Half the bytes are left, so 1.28 s is cut to 1.
    r.At(0x00000400u, 100, true, 200); // 1280 ms across the wrap
    ASSERT_EQ(r.display.m_timeLeft.size(), 1u);
    EXPECT_EQ(r.display.m_timeLeft[0].seconds, 1u);

    // 200 - 300 would wrap to a huge unsigned remainder and so to an absurd time, hence the
    // expected 0.
    r.At(0x00001000u, 300, true, 200); // more than announced: nothing left
    ASSERT_EQ(r.display.m_timeLeft.size(), 2u);
    EXPECT_EQ(r.display.m_timeLeft[1].seconds, 0u);
}
