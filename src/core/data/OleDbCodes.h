#pragma once

// The result codes the database layer reports, with the values that the Windows OLE DB
// and ADO components use for the same failures, so that a report reads as it would there.

#include <cstdint>

namespace oledb {

constexpr std::uint32_t S_OK = 0x00000000;
constexpr std::uint32_t E_POINTER = 0x80004003; // "Invalid pointer"
constexpr std::uint32_t E_FAIL = 0x80004005; // "Unspecified error"
constexpr std::uint32_t E_UNEXPECTED = 0x8000FFFF; // "Catastrophic failure"
constexpr std::uint32_t E_OUTOFMEMORY = 0x8007000E;
constexpr std::uint32_t DB_E_CANTCONVERTVALUE = 0x80040E07; // data type mismatch
constexpr std::uint32_t DB_E_PARAMNOTOPTIONAL = 0x80040E10; // unknown name taken as a parameter
constexpr std::uint32_t DB_E_ERRORSINCOMMAND = 0x80040E14; // syntax error
constexpr std::uint32_t DB_E_NOTABLE = 0x80040E37; // no such table
constexpr std::uint32_t ADO_E_PROVIDERNOTFOUND = 0x800A0E7A;
constexpr std::uint32_t ADO_E_CONNECTIONCLOSED = 0x800A0E7D;

// Success codes have the top bit clear.
constexpr bool Succeeded(std::uint32_t code)
{
    return (code & 0x80000000u) == 0;
}

} // namespace oledb
