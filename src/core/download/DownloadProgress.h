#pragma once

// The progress figures of a download: the percent bar, the rate line and the time-left
// line, and UpdateProgress, which the transfer calls after every piece of the body and
// which decides what to refresh. Refreshes are rare on purpose: the percent only when its
// integer value changes, the rate and time left at most once a second, since each one
// is a call across threads. Byte counts are 64-bit; times are 32-bit wrapping ticks.

#include <cstdint>
#include <string>

class IDownloadDisplay;

// "%d Bytes", "%0.1f KB" or "%0.1f MB", with a point as the decimal mark.
std::string FormatSizeText(std::uint64_t bytes);
// "%0.0f Kb/s": bytes per millisecond, the same figure as kilobytes per second.
std::string FormatRateText(double bytesPerMs);
// "%0.2d:%0.2d (%s of %s copied)": minutes (not limited to two digits) and seconds left.
std::string FormatTimeLeftText(std::uint64_t seconds, std::uint64_t copied, std::uint64_t total);

// (resumeFrom + received) x 100 / (resumeFrom + length), truncated; 0 when that divisor
// is 0.
int ComputePercent(std::uint64_t resumeFrom, std::uint64_t received, std::uint64_t length);

// Refresh after a read. received and fileSize count the bytes of this run only;
// resumeFrom (bytes present before the run) is added where a figure is the whole file.
// now is the tick count of this call.
void UpdateProgress(IDownloadDisplay& display, std::uint64_t resumeFrom, std::uint32_t dwStartTicks,
    std::uint32_t& dwLastRefresh, std::uint64_t dwTotalRead, std::uint64_t& dwLastTotal, int& nLastPercent,
    bool bGotSize, std::uint64_t dwFileSize, std::uint32_t now);
