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
// Lengths asked of FTS5 one by one before the connection reads them all.
constexpr int kLookupsBeforeLoad = 2000;

// What stays the same for every row of one query.
struct QueryData
{
    double dAverageLength = 1;
    std::vector<int> termOf; // per phrase
    std::vector<bool> isForms; // per phrase: the phrase of a term's word forms
    std::vector<TermForms> forms; // per term
    std::vector<double> idf; // per term
    std::vector<double> exact; // per term, for the current row
    std::vector<double> any; // per term, for the current row: places its forms phrase matched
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

// Which term each phrase belongs to.
void MapPhrases(const std::vector<TermForms>& termForms, int nPhrases, QueryData& data)
{
    std::size_t nExpected = 0;
    for (const TermForms forms : termForms)
        nExpected += forms == TermForms::None ? 1 : 2;
    if (nExpected != static_cast<std::size_t>(nPhrases)) {
        for (int i = 0; i < nPhrases; ++i) {
            data.termOf.push_back(i);
            data.isForms.push_back(false);
            data.forms.push_back(TermForms::None);
        }
        return;
    }
    for (std::size_t t = 0; t < termForms.size(); ++t) {
        data.termOf.push_back(static_cast<int>(t));
        data.isForms.push_back(false);
        data.forms.push_back(termForms[t]);
        if (termForms[t] != TermForms::None) {
            data.termOf.push_back(static_cast<int>(t));
            data.isForms.push_back(true);
        }
    }
}

int MakeQueryData(const Fts5ExtensionApi* pApi, Fts5Context* pFts, const RankContext* pContext, QueryData*& pData)
{
    auto* pNew = new (std::nothrow) QueryData;
    if (!pNew)
        return SQLITE_NOMEM;
    const int nPhrases = pApi->xPhraseCount(pFts);
    MapPhrases(pContext ? pContext->termForms : std::vector<TermForms>(), nPhrases, *pNew);
    const std::size_t nTerms = pNew->forms.size();
    sqlite3_int64 nRows = 0;
    sqlite3_int64 nTokens = 0;
    int rc = pApi->xRowCount(pFts, &nRows);
    if (rc == SQLITE_OK)
        rc = pApi->xColumnTotalSize(pFts, -1, &nTokens);
    if (rc == SQLITE_OK && nRows > 0)
        pNew->dAverageLength = static_cast<double>(nTokens) / static_cast<double>(nRows);
    pNew->idf.assign(nTerms, 1.0);
    pNew->exact.assign(nTerms, 0.0);
    pNew->any.assign(nTerms, 0.0);
    // One term: its weight scales every score alike and is left at 1. A term's weight
    // comes from the topics it matches: those of its forms phrase when that has the words
    // too, else of both phrases (counted twice where both match: a little too many).
    std::vector<double> matches(nTerms, 0.0);
    for (int i = 0; rc == SQLITE_OK && nTerms > 1 && i < nPhrases; ++i) {
        const auto nTerm = static_cast<std::size_t>(pNew->termOf[static_cast<std::size_t>(i)]);
        if (pNew->forms[nTerm] == TermForms::WithWords && !pNew->isForms[static_cast<std::size_t>(i)])
            continue;
        CountContext count;
        rc = pApi->xQueryPhrase(pFts, i, &count, CountHit);
        matches[nTerm] = std::min(static_cast<double>(nRows), matches[nTerm] + static_cast<double>(count.nHits));
    }
    for (std::size_t t = 0; rc == SQLITE_OK && nTerms > 1 && t < nTerms; ++t) {
        const double idf = std::log((static_cast<double>(nRows) - matches[t] + 0.5) / (matches[t] + 0.5));
        pNew->idf[t] = idf <= 0.0 ? 1e-6 : idf;
    }
    if (rc == SQLITE_OK)
        rc = pApi->xSetAuxdata(pFts, pNew, DeleteQueryData);
    else
        delete pNew;
    if (rc == SQLITE_OK)
        pData = pNew;
    return rc;
}

// The topic's length in tokens: from the lengths read in one go, else from FTS5, which
// after enough lookups makes the connection read them all.
int TopicLength(const Fts5ExtensionApi* pApi, Fts5Context* pFts, RankContext* pContext, int& nLength)
{
    if (pContext && pContext->lengths.IsLoaded() && pContext->lengths.Find(pApi->xRowid(pFts), nLength))
        return SQLITE_OK;
    if (pContext && !pContext->lengths.IsLoaded() && ++pContext->nLookups > kLookupsBeforeLoad
        && pContext->lengths.Load(pContext->pDb, "topic") && pContext->lengths.Find(pApi->xRowid(pFts), nLength))
        return SQLITE_OK;
    return pApi->xColumnSize(pFts, -1, &nLength);
}

void Rank(const Fts5ExtensionApi* pApi, Fts5Context* pFts, sqlite3_context* pCtx, int nValues, sqlite3_value** values)
{
    auto* pContext = static_cast<RankContext*>(pApi->xUserData(pFts));
    auto* pData = static_cast<QueryData*>(pApi->xGetAuxdata(pFts, 0));
    int rc = pData ? SQLITE_OK : MakeQueryData(pApi, pFts, pContext, pData);
    if (rc == SQLITE_OK) {
        std::fill(pData->exact.begin(), pData->exact.end(), 0.0);
        std::fill(pData->any.begin(), pData->any.end(), 0.0);
        int nInstances = 0;
        rc = pApi->xInstCount(pFts, &nInstances);
        for (int i = 0; rc == SQLITE_OK && i < nInstances; ++i) {
            int nPhrase = 0;
            int nColumn = 0;
            int nOffset = 0;
            rc = pApi->xInst(pFts, i, &nPhrase, &nColumn, &nOffset);
            if (rc != SQLITE_OK || nPhrase < 0 || static_cast<std::size_t>(nPhrase) >= pData->termOf.size())
                continue;
            const double dWeight = nColumn < nValues ? sqlite3_value_double(values[nColumn]) : 1.0;
            const auto nTerm = static_cast<std::size_t>(pData->termOf[static_cast<std::size_t>(nPhrase)]);
            (pData->isForms[static_cast<std::size_t>(nPhrase)] ? pData->any : pData->exact)[nTerm] += dWeight;
        }
    }
    int nLength = 0;
    if (rc == SQLITE_OK)
        rc = TopicLength(pApi, pFts, pContext, nLength);
    if (rc != SQLITE_OK) {
        sqlite3_result_error_code(pCtx, rc);
        return;
    }
    const double dLength = static_cast<double>(nLength);
    double dScore = 0;
    for (std::size_t t = 0; t < pData->exact.size(); ++t) {
        // A forms phrase with the words matches every exact place too.
        double f = pData->exact[t];
        if (pData->forms[t] == TermForms::WithWords)
            f += kFormWeight * std::max(0.0, pData->any[t] - pData->exact[t]);
        else if (pData->forms[t] == TermForms::FormsOnly)
            f += kFormWeight * pData->any[t];
        dScore += pData->idf[t] * (f * (kK1 + 1.0)) / (f + kK1 * (1 - kB + kB * dLength / pData->dAverageLength));
    }
    sqlite3_result_double(pCtx, -dScore);
}

} // namespace

bool RegisterRankFunction(sqlite3* pDb, RankContext* pContext, std::string& strError)
{
    fts5_api* pApi = FindFts5Api(pDb, strError);
    if (!pApi)
        return false;
    if (pApi->xCreateFunction(pApi, kRankFunctionName, pContext, Rank, nullptr) != SQLITE_OK) {
        strError = std::string("cannot register the search ranking: ") + sqlite3_errmsg(pDb);
        return false;
    }
    return true;
}
