#pragma once

// The FTS5 extension interface of one connection, through which the index registers its
// tokenizer and its ranking.

#include <string>

#include <sqlite3.h>

// The connection's fts5_api; null with a message when this SQLite has no FTS5 (or one too
// old for the calls the index makes).
fts5_api* FindFts5Api(sqlite3* pDb, std::string& strError);
