#pragma once

// The fixed text form of each Access field type, as the database layer hands values out
// (the Windows layer used the system's variant-to-text conversion, which depends on the
// user's locale; this one does not):
//   Byte, Integer, Long Integer      decimal, e.g. -42
//   Yes/No                           -1 for yes, 0 for no (the variant form of a boolean)
//   Currency                         up to 4 decimals, trailing zeros dropped: 12.5, -0.0001, 32
//   Single / Double                  7 / 15 significant digits, '.' as decimal point, an
//                                    exponent when needed: 0.1, 3.14159, 1E+20, -2.5E-300
//   Date/Time                        YYYY-MM-DD HH:MM:SS; the time alone on day 0
//                                    (1899-12-30), else the date alone at midnight, as the
//                                    variant conversion leaves out the part that is zero
//   Replication ID                   {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}
//   Text, Memo                       the stored text in UTF-8
//   Binary, OLE Object               no text form

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace jettext {

std::string FormatInteger(std::int64_t n);
std::string FormatBool(bool b);
std::string FormatCurrency(std::int64_t nTenThousandths);
std::string FormatSingle(float f);
std::string FormatDouble(double d);
// nullopt for a value outside the years 100 to 9999 or not a number.
std::optional<std::string> FormatDateTime(double dDays);
std::string FormatGuid(const unsigned char* bytes);

// Jet 4 text: UTF-16LE, or Jet's compressed form (FF FE, then bytes that stand for
// characters below U+0100, with a 00 byte switching to two-byte characters and back).
// Broken surrogates become U+FFFD.
std::string DecodeJet4Text(const unsigned char* bytes, std::size_t nLength);
// Jet 3 text in the Windows-1252 code page.
std::string DecodeWindows1252(const unsigned char* bytes, std::size_t nLength);

} // namespace jettext
