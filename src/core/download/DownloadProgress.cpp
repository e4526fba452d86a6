/*
 * Turns byte counts and tick times into the percent, rate and time-left figures of a running
 * download. UpdateProgress hands plain numbers to the display, while the Format functions make
 * text from such numbers and keep no state. What was shown last lives in the caller's variables,
 * passed by reference, so the same ones must come back on the next call of a run.
 */
#include "core/download/DownloadProgress.h"

#include "core/download/IDownloadDisplay.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace {

// printf's "%0.Nf" without the user's locale: the texts always use a decimal point.
std::string Fixed(double value, int decimals)
{
    char buffer[64];
    // to_chars writes no terminating zero, so the string is built up to the end pointer it
    // returns.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    return std::string(buffer, result.ptr);
}

std::string TwoDigits(std::uint64_t value)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%02llu", static_cast<unsigned long long>(value));
    return buffer;
}

} // namespace

std::string FormatSizeText(std::uint64_t bytes)
{
    if (bytes < 1024)
        return std::to_string(bytes) + " Bytes";
    // The factors are exactly 1/1024 and 1/1048576: 1536 bytes read "1.5 KB" and 1572864 read "1.5
    // MB".
    if (bytes < 1048576)
        return Fixed(static_cast<double>(bytes) * 0.0009765625, 1) + " KB";
    return Fixed(static_cast<double>(bytes) * 9.5367431640625e-07, 1) + " MB";
}

std::string FormatRateText(double bytesPerMs)
{
    return Fixed(bytesPerMs, 0) + " Kb/s";
}

std::string FormatTimeLeftText(std::uint64_t seconds, std::uint64_t copied, std::uint64_t total)
{
    return TwoDigits(seconds / 60) + ":" + TwoDigits(seconds % 60) + " (" + FormatSizeText(copied) + " of "
        + FormatSizeText(total) + " copied)";
}

int ComputePercent(std::uint64_t resumeFrom, std::uint64_t received, std::uint64_t length)
{
    const std::uint64_t divisor = resumeFrom + length;
    if (divisor == 0)
        return 0;
    // With 500 bytes kept, 250 received and 1000 announced this is 750 * 100 / 1500 = 50.
    const double percent = static_cast<double>(resumeFrom + received) * 100.0 / static_cast<double>(divisor);
    return static_cast<int>(std::trunc(percent));
}

void UpdateProgress(IDownloadDisplay& display, std::uint64_t resumeFrom, std::uint32_t dwStartTicks,
    std::uint32_t& dwLastRefresh, std::uint64_t dwTotalRead, std::uint64_t& dwLastTotal, int& nLastPercent,
    bool bGotSize, std::uint64_t dwFileSize, std::uint32_t now)
{
    if (bGotSize) {
        const int percent = ComputePercent(resumeFrom, dwTotalRead, dwFileSize);
        if (percent != nLastPercent) {
            display.SetPercent(percent);
            nLastPercent = percent;
        }
    }

    const std::uint32_t elapsed = now - dwLastRefresh;
    // Getting past this point also means elapsed is above zero, so the rate below cannot divide by
    // zero.
    if (elapsed <= 1000)
        return;

    display.ShowRate(static_cast<double>(dwTotalRead - dwLastTotal) / static_cast<double>(elapsed));
    dwLastRefresh = now;
    dwLastTotal = dwTotalRead;

    if (bGotSize && dwTotalRead != 0) {
        // The average rate of this run so far. Tick differences are taken unsigned so
        // that a wrap of the 32-bit clock does not give a negative time; a body longer
        // than announced has nothing left.
        const std::uint32_t sinceStart = now - dwStartTicks;
        const std::uint64_t left = dwFileSize > dwTotalRead ? dwFileSize - dwTotalRead : 0;
        // 10000 ms for 1000000 of 4000000 bytes is 0.01 ms a byte, so the 3000000 left take 30
        // seconds.
        const double seconds
            = static_cast<double>(sinceStart) / static_cast<double>(dwTotalRead) * static_cast<double>(left) / 1000.0;
        display.ShowTimeLeft(static_cast<std::uint64_t>(seconds), resumeFrom + dwTotalRead, resumeFrom + dwFileSize);
    }
}
