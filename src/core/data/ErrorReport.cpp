/*
 * Builds the text of a failure from an engine error. FormatErrorReport lays out the lines and asks
 * GetErrorCodeMeaning for the words, which tries the table of system messages first and falls back
 * to a number made from the code.
 */
#include "core/data/ErrorReport.h"

#include "core/data/OleDbCodes.h"

#include <cstdio>

namespace {

// The system messages of the codes this layer can report; every other code has none,
// as on Windows, where the OLE DB codes have no system text.
const char* SystemMessage(std::uint32_t dwCode)
{
    switch (dwCode) {
    case 0x80004001:
        return "Not implemented";
    case 0x80004002:
        return "No such interface supported";
    case oledb::E_POINTER:
        return "Invalid pointer";
    case 0x80004004:
        return "Operation aborted";
    case oledb::E_FAIL:
        return "Unspecified error";
    case 0x8000FFFF:
        return "Catastrophic failure";
    case 0x80070002:
        return "The system cannot find the file specified.";
    case 0x80070003:
        return "The system cannot find the path specified.";
    case 0x80070005:
        return "Access is denied.";
    case oledb::E_OUTOFMEMORY:
        return "Not enough storage is available to complete this operation.";
    case 0x80070057:
        return "The parameter is incorrect.";
    default:
        return nullptr;
    }
}

// Takes an unsigned long because the formats say %lu and %lx. The result is cut at 63 characters,
// enough for the short formats here but not for free text.
std::string Format(const char* format, unsigned long value)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

} // namespace

std::string GetErrorCodeMeaning(std::uint32_t dwCode)
{
    if (const char* message = SystemMessage(dwCode))
        return message;
    // The number is the distance from 0x80040200: 0x80040E14 gives 0xC14, "IDispatch error #3092".
    // The lower bound itself is left out and reads as an unknown error.
    if (dwCode > 0x80040200u && dwCode <= 0x8004FFFFu)
        return Format("IDispatch error #%lu", dwCode - 0x80040200u);
    return Format("Unknown error 0x%0lX", dwCode);
}

std::string FormatErrorReport(const std::string& strTitle, const EngineError& error)
{
    std::string report = strTitle;
    report += Format("\n\tCode = %08lx", error.dwCode);
    report += "\n\tCode meaning = " + GetErrorCodeMeaning(error.dwCode);
    // Only a missing source becomes "(null)"; an empty one leaves the line blank after the equals
    // sign.
    report += "\n\tSource = " + error.source.value_or("(null)");
    report += "\n\tDescription = " + error.description.value_or("(null)");
    report += "\n";
    return report;
}
