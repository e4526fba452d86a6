// The SELECT parser on any text. A statement it accepts, written back in its plainest
// form, must parse to the same statement.

#include "FuzzCheck.h"
#include "core/data/CSelectParser.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string query(reinterpret_cast<const char*>(data), size);
    SelectStatement statement;
    EngineError error;
    // A marker, where one is allowed, stands where a '?' is; without one, both parses agree.
    SelectStatement marked;
    std::size_t nMarker = std::string::npos;
    const bool bMarked = CSelectParser::ParseWithParameter(query, marked, nMarker, error);
    FUZZ_CHECK(!bMarked || nMarker == std::string::npos || (nMarker < query.size() && query[nMarker] == '?'));
    if (!CSelectParser::Parse(query, statement, error)) {
        FUZZ_CHECK(!bMarked || nMarker != std::string::npos);
        FUZZ_CHECK(error.dwCode != 0 && error.description);
        return 0;
    }
    FUZZ_CHECK(bMarked && nMarker == std::string::npos && marked.strTable == statement.strTable);
    FUZZ_CHECK(!statement.strTable.empty());
    auto bracketed = [](const std::string& name) { return "[" + name + "]"; };
    for (const auto* name : { &statement.strTable, statement.whereColumn ? &*statement.whereColumn : nullptr,
             statement.orderColumn ? &*statement.orderColumn : nullptr }) {
        if (name && name->find(']') != std::string::npos)
            return 0; // cannot be written in brackets
    }
    std::string again = "SELECT * FROM " + bracketed(statement.strTable);
    if (statement.whereColumn)
        again += " WHERE " + bracketed(*statement.whereColumn) + " = " + std::to_string(statement.nWhereValue);
    if (statement.orderColumn)
        again += " ORDER BY " + bracketed(*statement.orderColumn) + (statement.bDescending ? " DESC" : "");
    SelectStatement reparsed;
    FUZZ_CHECK(CSelectParser::Parse(again, reparsed, error));
    FUZZ_CHECK(reparsed.strTable == statement.strTable);
    FUZZ_CHECK(reparsed.whereColumn == statement.whereColumn);
    FUZZ_CHECK(!statement.whereColumn || reparsed.nWhereValue == statement.nWhereValue);
    FUZZ_CHECK(reparsed.orderColumn == statement.orderColumn);
    FUZZ_CHECK(reparsed.bDescending == statement.bDescending);
    return 0;
}
