#pragma once

// Reads the plain-text description of a database that the Jet 4 writer turns into a
// file. The format, one statement per line ('#' starts a comment):
//
//   option memo-inline-limit 64          bytes up to which a memo stays in its row
//   table CommonSTR                      a name: bare word, "quoted" or [bracketed]
//   column ID long                       long, integer, byte, bool, currency, single,
//   column Name text 64                  double, datetime, text <1..255>, memo;
//   column L0 memo uncompressed          text and memo are compressed unless told
//   row 1003, "Cancel", NULL, ""         NULL, numbers, true/false, "strings" with
//   row 1004, "Two",                     \" \\ \n \r \t \uXXXX escapes; a trailing
//       "lines"                          comma continues the row on the next line
//
// Datetime values are strings "YYYY-MM-DD[ HH:MM[:SS]]".

#include "Jet4Model.h"

#include <string>

namespace jet4 {

class CJet4DescriptionParser final
{
public:
    // Parses text into database; false with a message naming the line on any error.
    bool Parse(const std::string& text, Database& database);
    const std::string& GetLastError() const { return m_strLastError; }

private:
    std::string m_strLastError;
};

} // namespace jet4
