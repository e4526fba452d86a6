/*
 * Gets the connection's FTS5 interface by running a one-off SELECT.
 */
#include "core/search/Fts5Api.h"

fts5_api* FindFts5Api(sqlite3* pDb, std::string& strError)
{
    fts5_api* pApi = nullptr;
    sqlite3_stmt* pStatement = nullptr;
    if (sqlite3_prepare_v2(pDb, "SELECT fts5(?1)", -1, &pStatement, nullptr) != SQLITE_OK) {
        strError = std::string("this SQLite has no FTS5: ") + sqlite3_errmsg(pDb);
        return nullptr;
    }
    // fts5() writes the interface through this pointer during the step; with another type string
    // pApi would stay null.
    sqlite3_bind_pointer(pStatement, 1, &pApi, "fts5_api_ptr", nullptr);
    sqlite3_step(pStatement);
    sqlite3_finalize(pStatement);
    if (!pApi || pApi->iVersion < 2) {
        strError = "this SQLite has no FTS5";
        return nullptr;
    }
    return pApi;
}
