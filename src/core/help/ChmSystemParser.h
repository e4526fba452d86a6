#pragma once

// Reads what a help file says about itself from its raw records, in the program (the
// helper only hands them over): #SYSTEM's numbered entries first, then, for whatever
// #SYSTEM left out, the default window of #WINDOWS with its texts in #STRINGS (the window
// alone names a home topic: its default topic is the one shown first). The records
// are outside input: every offset and length is checked against the bytes there.

#include "core/help/ChmHost.h"

#include <string_view>

// Empty views for records the file lacks. Paths come back normalised ("/index.htm").
ChmSystemInfo ParseChmSystemRecords(std::string_view system, std::string_view windows, std::string_view strings);
