#pragma once

// A file's last-modification time and size as one line of display text,
// "DD.MM.YYYY  hh:mm:ss [size]" in local time; the path itself when the file cannot be
// found. The size is printed in full, also beyond 4 GiB.

#include <cstdint>
#include <ctime>
#include <string>

std::string GetFileTimeText(const std::string& path);

// The line for a modification time and size, in the time zone the system has now. A time
// that cannot be converted to local time prints as 00.00.0000  -01:-01:-01.
std::string FormatFileTimeText(std::time_t modified, std::uint64_t size);

// The same lines for the files of one listing, in the time zone the system had when it
// began: reading the zone again costs a look at its file per line.
class CFileTimeTexts final
{
public:
    CFileTimeTexts();
    std::string Format(std::time_t modified, std::uint64_t size) const;
};
