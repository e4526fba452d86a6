/*
 * Scores each matching row with bm25, negated so that the best match comes first in ascending
 * order. The first Rank call of a query has MakeQueryData work out the average length and phrase
 * weights, which FTS5 keeps as auxiliary data for the later rows. Each row then refills the shared
 * freq array, takes its length and sums over the phrases.
 */
#include "core/search/RankFunction.h"

#include "core/search/CTopicLengths.h"
#include "core/search/Fts5Api.h"

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

namespace {

// bm25's constants, as FTS5 has them.
constexpr double kK1 = 1.2;
constexpr double kB = 0.75;

// What stays the same for every row of one query.
struct QueryData
{
    double dAverageLength = 1;
    std::vector<double> idf; // per phrase
    std::vector<double> freq; // per phrase, for the current row
};

void DeleteQueryData(void* p)
{
    delete static_cast<QueryData*>(p);
}

struct CountContext
{
    sqlite3_int64 nHits = 0;
};

int CountHit(const Fts5ExtensionApi*, Fts5Context*, void* pUserData)
{
    ++static_cast<CountContext*>(pUserData)->nHits;
    return SQLITE_OK;
}

int MakeQueryData(const Fts5ExtensionApi* pApi, Fts5Context* pFts, QueryData*& pData)
{
    auto* pNew = new (std::nothrow) QueryData;
    if (!pNew)
        return SQLITE_NOMEM;
    const int nPhrases = pApi->xPhraseCount(pFts);
    sqlite3_int64 nRows = 0;
    sqlite3_int64 nTokens = 0;
    int rc = pApi->xRowCount(pFts, &nRows);
    if (rc == SQLITE_OK)
        rc = pApi->xColumnTotalSize(pFts, -1, &nTokens);
    if (rc == SQLITE_OK && nRows > 0)
        pNew->dAverageLength = static_cast<double>(nTokens) / static_cast<double>(nRows);
    pNew->idf.assign(static_cast<std::size_t>(nPhrases), 1.0);
    pNew->freq.assign(static_cast<std::size_t>(nPhrases), 0.0);
    // One phrase: its weight scales every score alike and is left at 1.
    for (int i = 0; rc == SQLITE_OK && nPhrases > 1 && i < nPhrases; ++i) {
        CountContext count;
        rc = pApi->xQueryPhrase(pFts, i, &count, CountHit);
        if (rc == SQLITE_OK) {
            const auto nHits = static_cast<double>(count.nHits);
            // A phrase in half of the rows or more would get a weight of zero or below, so it gets
            // a tiny positive one. Of 100 rows, 10 hits give ln(90.5 / 10.5), about 2.15; 60 hits
            // give 1e-6.
            const double idf = std::log((static_cast<double>(nRows) - nHits + 0.5) / (nHits + 0.5));
            pNew->idf[static_cast<std::size_t>(i)] = idf <= 0.0 ? 1e-6 : idf;
        }
    }
    // FTS5 owns pNew from this call on and runs DeleteQueryData on it even when the call fails, so
    // only the other branch deletes it.
    if (rc == SQLITE_OK)
        rc = pApi->xSetAuxdata(pFts, pNew, DeleteQueryData);
    else
        delete pNew;
    if (rc == SQLITE_OK)
        pData = pNew;
    return rc;
}

void Rank(const Fts5ExtensionApi* pApi, Fts5Context* pFts, sqlite3_context* pCtx, int nValues, sqlite3_value** values)
{
    auto* pData = static_cast<QueryData*>(pApi->xGetAuxdata(pFts, 0));
    int rc = pData ? SQLITE_OK : MakeQueryData(pApi, pFts, pData);
    if (rc == SQLITE_OK) {
        std::fill(pData->freq.begin(), pData->freq.end(), 0.0);
        int nInstances = 0;
        rc = pApi->xInstCount(pFts, &nInstances);
        for (int i = 0; rc == SQLITE_OK && i < nInstances; ++i) {
            int nPhrase = 0;
            int nColumn = 0;
            int nOffset = 0;
            rc = pApi->xInst(pFts, i, &nPhrase, &nColumn, &nOffset);
            // A hit counts by its column's weight, or 1 where none was passed: with weights 10 and
            // 1, one hit in column 0 and two in column 1 give 12.
            if (rc == SQLITE_OK && nPhrase >= 0 && static_cast<std::size_t>(nPhrase) < pData->freq.size())
                pData->freq[static_cast<std::size_t>(nPhrase)]
                    += nColumn < nValues ? sqlite3_value_double(values[nColumn]) : 1.0;
        }
    }
    int nLength = 0;
    const auto* pLengths = static_cast<const CTopicLengths*>(pApi->xUserData(pFts));
    // Column -1 asks for the tokens of all columns together, as the average does.
    if (rc == SQLITE_OK && !(pLengths && pLengths->Find(pApi->xRowid(pFts), nLength)))
        rc = pApi->xColumnSize(pFts, -1, &nLength);
    if (rc != SQLITE_OK) {
        sqlite3_result_error_code(pCtx, rc);
        return;
    }
    const double dLength = static_cast<double>(nLength);
    double dScore = 0;
    for (std::size_t i = 0; i < pData->freq.size(); ++i) {
        const double f = pData->freq[i];
        // Repeats count for less and less: at average length and idf 1, f = 1 scores 1 and f = 3
        // scores 6.6 / 4.2, about 1.57.
        dScore += pData->idf[i] * (f * (kK1 + 1.0)) / (f + kK1 * (1 - kB + kB * dLength / pData->dAverageLength));
    }
    sqlite3_result_double(pCtx, -dScore);
}

} // namespace

bool RegisterRankFunction(sqlite3* pDb, const CTopicLengths* pLengths, std::string& strError)
{
    fts5_api* pApi = FindFts5Api(pDb, strError);
    if (!pApi)
        return false;
    // The cast only fits the API's void pointer; Rank reads it back as const.
    if (pApi->xCreateFunction(pApi, kRankFunctionName, const_cast<CTopicLengths*>(pLengths), Rank, nullptr)
        != SQLITE_OK) {
        strError = std::string("cannot register the search ranking: ") + sqlite3_errmsg(pDb);
        return false;
    }
    return true;
}
