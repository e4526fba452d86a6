#pragma once

// OLE DB connection strings: "key=value;key=value", keys without regard to case, blanks
// around keys and values ignored, a value in "double" or 'single' quotes may hold ';'
// (a doubled quote stands for one), the last of repeated keys counts.

#include <map>
#include <string>

// Lower-case keys to values; false when a quoted value is not closed.
bool ParseConnectionString(const std::string& text, std::map<std::string, std::string>& values);

// The value as it can stand in a connection string: unchanged unless it holds ';', starts
// with a quote or has blanks at either end; then in double quotes.
std::string QuoteConnectionValue(const std::string& strValue);
