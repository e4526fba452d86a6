/*
 * Reads the token counts FTS5 keeps per row in its docsize table and answers length lookups from
 * memory. Load decodes each record into one total and appends it in row id order, which the binary
 * search in Find depends on. A failed Load leaves nothing behind, so Find then misses for every
 * id.
 */
#include "core/search/CTopicLengths.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdint>

namespace {

// The sum of the SQLite varints in a docsize record, one per column; false when the record
// does not end where its last varint does, or the sum is absurd.
bool SumVarints(const unsigned char* p, int nSize, int& nSum)
{
    std::int64_t nTotal = 0;
    int at = 0;
    while (at < nSize) {
        std::uint64_t value = 0;
        bool bDone = false;
        for (int i = 0; i < 9 && !bDone; ++i) {
            if (at >= nSize)
                return false; // cut short
            const unsigned char ch = p[at++];
            // The ninth byte of a varint has no continuation flag: all its 8 bits are data and it
            // ends the number.
            if (i == 8) {
                value = (value << 8) | ch;
                bDone = true;
            } else {
                // Seven data bits per byte, high bit set while more follow: 0x81 0x02 gives 1,
                // then 1 * 128 + 2 = 130.
                value = (value << 7) | (ch & 0x7F);
                bDone = !(ch & 0x80);
            }
        }
        // No topic holds two thousand million tokens.
        if (value > INT32_MAX || (nTotal += static_cast<std::int64_t>(value)) > INT32_MAX)
            return false;
    }
    nSum = static_cast<int>(nTotal);
    return true;
}

} // namespace

void CTopicLengths::Clear()
{
    m_lengths.clear();
    m_bLoaded = false;
}

bool CTopicLengths::Load(sqlite3* pDb, const std::string& strTable)
{
    Clear();
    sqlite3_stmt* p = nullptr;
    const std::string sql = "SELECT id, sz FROM \"" + strTable + "_docsize\" ORDER BY id";
    if (sqlite3_prepare_v2(pDb, sql.c_str(), -1, &p, nullptr) != SQLITE_OK) {
        sqlite3_finalize(p);
        return false;
    }
    int rc = SQLITE_OK;
    bool bOk = true;
    while (bOk && (rc = sqlite3_step(p)) == SQLITE_ROW) {
        int nLength = 0;
        const auto* pBlob = static_cast<const unsigned char*>(sqlite3_column_blob(p, 1));
        // An empty record passes with length 0, as the loop in SumVarints never runs.
        bOk = SumVarints(pBlob, sqlite3_column_bytes(p, 1), nLength);
        m_lengths.emplace_back(sqlite3_column_int64(p, 0), nLength);
    }
    sqlite3_finalize(p);
    // Anything but SQLITE_DONE means the rows stopped early; a partial list is dropped, while an
    // empty table still counts as loaded.
    if (!bOk || rc != SQLITE_DONE) {
        Clear();
        return false;
    }
    m_bLoaded = true;
    return true;
}

bool CTopicLengths::Find(std::int64_t nRowId, int& nLength) const
{
    const auto found = std::lower_bound(m_lengths.begin(), m_lengths.end(), nRowId,
        [](const std::pair<std::int64_t, int>& entry, std::int64_t nId) { return entry.first < nId; });
    // lower_bound gives the first id not below nRowId, so a gap lands on a neighbour and must be
    // ruled out.
    if (found == m_lengths.end() || found->first != nRowId)
        return false;
    nLength = found->second;
    return true;
}
