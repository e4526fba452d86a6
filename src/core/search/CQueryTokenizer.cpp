#include "core/search/CQueryTokenizer.h"

#include "core/search/CjkTokenizer.h"
#include "core/search/Fts5Api.h"

#include <sqlite3.h>

#include <algorithm>
#include <iterator>

namespace {

int AddWord(void* pContext, int nFlags, const char* pToken, int nToken, int, int)
{
    // A colocated token is another form of the one before it; the index has none yet.
    if ((nFlags & FTS5_TOKEN_COLOCATED) == 0 && nToken > 0)
        static_cast<std::vector<std::string>*>(pContext)->emplace_back(pToken, static_cast<std::size_t>(nToken));
    return SQLITE_OK;
}

} // namespace

CQueryTokenizer::CQueryTokenizer() = default;

CQueryTokenizer::~CQueryTokenizer()
{
    Close();
}

bool CQueryTokenizer::Open(sqlite3* pDb, std::string& strError)
{
    Close();
    fts5_api* pApi = FindFts5Api(pDb, strError);
    if (!pApi)
        return false;
    auto pModule = std::make_unique<fts5_tokenizer>();
    void* pUserData = nullptr;
    if (pApi->xFindTokenizer(pApi, kCjkTokenizerName, &pUserData, pModule.get()) != SQLITE_OK) {
        strError = "the search tokenizer is not registered";
        return false;
    }
    const char* args[std::size(kIndexTokenizerArgs)];
    std::copy(std::begin(kIndexTokenizerArgs), std::end(kIndexTokenizerArgs), args);
    if (pModule->xCreate(pUserData, args, static_cast<int>(std::size(args)), &m_pTokenizer) != SQLITE_OK) {
        m_pTokenizer = nullptr;
        strError = "the search tokenizer cannot be made";
        return false;
    }
    m_pModule = std::move(pModule);
    return true;
}

void CQueryTokenizer::Close()
{
    if (m_pModule && m_pTokenizer)
        m_pModule->xDelete(m_pTokenizer);
    m_pTokenizer = nullptr;
    m_pModule.reset();
}

std::vector<MatchedTerm> CQueryTokenizer::Read(const std::vector<SearchTerm>& terms) const
{
    std::vector<MatchedTerm> matched;
    if (!m_pTokenizer)
        return matched;
    for (const SearchTerm& term : terms) {
        MatchedTerm out { term.strText, {}, term.bPhrase, term.bPrefix };
        const int nFlags = FTS5_TOKENIZE_QUERY | (term.bPrefix ? FTS5_TOKENIZE_PREFIX : 0);
        m_pModule->xTokenize(
            m_pTokenizer, &out.words, nFlags, term.strText.data(), static_cast<int>(term.strText.size()), AddWord);
        if (!out.words.empty())
            matched.push_back(std::move(out));
    }
    return matched;
}
