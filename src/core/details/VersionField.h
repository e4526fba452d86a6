#pragma once

// One field of a file's version block as display text, chosen by a selector: 1 file
// version, 2 product version, 3 flags, 4 OS, 5 type, 6 subtype, 7 date, 8 to 17 the named
// texts (Comments ... SpecialBuild); any other selector gives an empty text. A file
// without a block gives "Error: <errno>  - <path>".

#include <cstdint>
#include <string>

class CVersionInfoReader;

std::string GetVersionField(const std::string& path, int selector);

// The field of a reader that has loaded a block.
std::string FormatVersionField(const CVersionInfoReader& reader, int selector);

// A Windows file time (100 ns units since 1601-01-01 UTC) as local date and time in the
// user's locale (LC_TIME, else LANG); "Invalid DateTime" when it is outside the years
// 100 to 9999 after conversion or cannot be converted.
std::string FormatFileDate(std::uint64_t fileTime);
