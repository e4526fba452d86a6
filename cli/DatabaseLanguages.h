#pragma once

// The languages whose texts a suite database holds. A text table keeps the text in language
// L at position 2 + L, so the languages are 0 to the last position of the tables, less 2;
// the tables that count are the two the programs read, Common and const, and the narrower
// one decides. A language past them would give "? :-(" for every text.

#include <optional>

class CADODatabase;

// How many languages (0, 1, ... count - 1) both text tables hold; nullopt when neither can
// be read (a database not open, both tables missing), which says nothing about a language.
std::optional<int> CountDatabaseLanguages(CADODatabase& database);
