#pragma once

// Parses the one statement form the program runs, the way the Jet engine reads it:
//   SELECT * FROM <table> [WHERE <column> = <integer>] [ORDER BY <column> [ASC|DESC]] [;]
// Keywords in any case, names bare or in [brackets], white space anywhere between the
// parts. Anything else is refused with a syntax-error report.

#include "core/data/IDatabaseEngine.h"

#include <string>

class CSelectParser final
{
public:
    // False with error filled in (DB_E_ERRORSINCOMMAND and a description) when the text
    // is not of the form above.
    static bool Parse(const std::string& strQuery, SelectStatement& statement, EngineError& error);
};
