#pragma once

// Parses the one statement form the program runs, the way the Jet engine reads it:
//   SELECT * FROM <table> [WHERE <column> = <integer>] [ORDER BY <column> [ASC|DESC]] [;]
// Keywords in any case, names bare or in [brackets], white space anywhere between the
// parts. Anything else is refused with a syntax-error report. In place of the integer, a
// statement run for many values has a parameter marker (?).

#include "core/data/IDatabaseEngine.h"

#include <cstddef>
#include <string>

class CSelectParser final
{
public:
    // False with error filled in (DB_E_ERRORSINCOMMAND and a description) when the text
    // is not of the form above.
    static bool Parse(const std::string& strQuery, SelectStatement& statement, EngineError& error);
    // The same, with a parameter marker allowed in place of the integer: its offset in the
    // text goes to nMarker (npos without one), also when the text fails after it. Without a
    // value for it, a statement with a marker fails as Jet fails it (DB_E_PARAMNOTOPTIONAL).
    static bool ParseWithParameter(
        const std::string& strQuery, SelectStatement& statement, std::size_t& nMarker, EngineError& error);
};
