#pragma once

// The text of the error reports that CADODatabase and CADORecordset keep when opening
// fails: the code, what the code means, the error's source and its description.

#include "core/data/IDatabaseEngine.h"

#include <cstdint>
#include <string>

// The system's message for the code (without its trailing line end), else
// "IDispatch error #%d" for codes from 0x80040201 to 0x8004FFFF, else
// "Unknown error 0x%0lX".
std::string GetErrorCodeMeaning(std::uint32_t dwCode);

// "<strTitle>\n\tCode = %08lx\n\tCode meaning = %s\n\tSource = %s\n\tDescription = %s\n";
// a missing source or description is written as a null string argument prints, "(null)".
std::string FormatErrorReport(const std::string& strTitle, const EngineError& error);
