#include "core/details/FileTimeText.h"

#include "platform/Platform.h"

#include <cinttypes>
#include <cstdio>

namespace {

// In the time zone read last.
std::string FormatInZoneRead(std::time_t modified, std::uint64_t size)
{
    // Without a local time the fields read as a CTime's accessors give them: 0 for the
    // date, -1 for the time.
    int day = 0, month = 0, year = 0, hour = -1, minute = -1, second = -1;
    std::tm local {};
    if (::localtime_r(&modified, &local)) {
        day = local.tm_mday;
        month = local.tm_mon + 1;
        year = local.tm_year + 1900;
        hour = local.tm_hour;
        minute = local.tm_min;
        second = local.tm_sec;
    }
    char text[96];
    std::snprintf(text, sizeof text, "%.2d.%.2d.%.4d  %.2d:%.2d:%.2d [%" PRIu64 "]", day, month, year, hour, minute,
        second, size);
    return text;
}

} // namespace

std::string FormatFileTimeText(std::time_t modified, std::uint64_t size)
{
    ::tzset(); // follow a change of the time zone
    return FormatInZoneRead(modified, size);
}

CFileTimeTexts::CFileTimeTexts()
{
    ::tzset();
}

std::string CFileTimeTexts::Format(std::time_t modified, std::uint64_t size) const
{
    return FormatInZoneRead(modified, size);
}

std::string GetFileTimeText(const std::string& path)
{
    const auto status = platform::StatusOf(platform::ResolvePath(path));
    if (!status)
        return path;
    return FormatFileTimeText(static_cast<std::time_t>(status->modifiedSeconds), status->size);
}
