#pragma once

// Writes a database description as an Access 2000 (Jet 4) file: page 0 with its
// encrypted header block, the catalogue table MSysObjects, one definition page per
// table, data pages, long-value pages for memos and the page usage maps. It writes no
// index; the readers we use (mdbtools' libmdb) scan tables through their usage maps.
// Used to make test fixtures, the demo database and benchmark data.

#include "Jet4Model.h"

#include <cstdint>
#include <string>
#include <vector>

namespace jet4 {

class CJet4Writer final
{
public:
    // Builds the whole file in memory; false with a message on a value the format cannot
    // hold (a text too long, a number out of range, a row larger than a page ...).
    bool Build(const Database& database, std::vector<std::uint8_t>& out);
    // Build, then write the file through a temporary file renamed over path.
    bool WriteFile(const Database& database, const std::string& path);

    const std::string& GetLastError() const { return m_strLastError; }

private:
    std::string m_strLastError;
};

// Parses the description text and writes the file; the tool's and the tests' one call.
bool WriteDescription(const std::string& description, const std::string& path, std::string& error);

} // namespace jet4
