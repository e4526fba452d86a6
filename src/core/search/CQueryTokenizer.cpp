/*
 * Runs query terms through the tokenizer registered on an SQLite connection and collects the words
 * and word forms it yields. Open creates the tokenizer, Read and OneWordTerms feed it text and
 * gather its tokens in Positions through the AddToken callback, and Read has AddIndexedForms turn
 * stem tokens into indexed words. Without a successful Open, Read returns nothing and OneWordTerms
 * answers false for each term.
 */
#include "core/search/CQueryTokenizer.h"

#include "core/search/Fts5Api.h"
#include "core/search/IndexTokenizer.h"

#include <sqlite3.h>

#include <algorithm>
#include <iterator>

namespace {

// The tokens of one query text: each word, and the colocated tokens after it.
struct Positions
{
    std::vector<std::string> words;
    std::vector<std::vector<std::string>> colocated;
};

// xTokenize calls this for each token. words and colocated grow together, so colocated[i] belongs
// to words[i]; a colocated token that comes before any word is dropped.
int AddToken(void* pContext, int nFlags, const char* pToken, int nToken, int, int)
{
    auto* pPositions = static_cast<Positions*>(pContext);
    if (nToken <= 0)
        return SQLITE_OK;
    std::string token(pToken, static_cast<std::size_t>(nToken));
    if ((nFlags & FTS5_TOKEN_COLOCATED) == 0) {
        pPositions->words.push_back(std::move(token));
        pPositions->colocated.emplace_back();
    } else if (!pPositions->colocated.empty()) {
        pPositions->colocated.back().push_back(std::move(token));
    }
    return SQLITE_OK;
}

void AddOnce(std::vector<std::string>& list, std::string value)
{
    if (std::find(list.begin(), list.end(), value) == list.end())
        list.push_back(std::move(value));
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
    if (pApi->xFindTokenizer(pApi, kIndexTokenizerName, &pUserData, pModule.get()) != SQLITE_OK) {
        strError = "the search tokenizer is not registered";
        return false;
    }
    // xCreate wants an array whose pointers are not const, so the constant arguments are copied
    // into one.
    const char* args[std::size(kIndexTokenizerArgs)];
    std::copy(std::begin(kIndexTokenizerArgs), std::end(kIndexTokenizerArgs), args);
    if (pModule->xCreate(pUserData, args, static_cast<int>(std::size(args)), &m_pTokenizer) != SQLITE_OK) {
        m_pTokenizer = nullptr;
        strError = "the search tokenizer cannot be made";
        return false;
    }
    // The module is kept as long as the tokenizer, since xTokenize and xDelete are called through
    // it; Close therefore deletes the tokenizer first.
    m_pModule = std::move(pModule);
    m_pDb = pDb;
    return true;
}

void CQueryTokenizer::Close()
{
    sqlite3_finalize(m_pForms);
    m_pForms = nullptr;
    if (m_pModule && m_pTokenizer)
        m_pModule->xDelete(m_pTokenizer);
    m_pTokenizer = nullptr;
    m_pModule.reset();
    m_pDb = nullptr;
}

void CQueryTokenizer::AddIndexedForms(std::string_view stemToken, std::vector<std::string>& forms)
{
    // "\x01", two letters of language, the stem.
    if (stemToken.size() < 4 || !m_pDb)
        return;
    // Prepared once and reused. If that fails, the stem simply adds no forms, and the next call
    // tries again.
    if (!m_pForms
        && sqlite3_prepare_v2(m_pDb, "SELECT form FROM wordform WHERE lang = ?1 AND stem = ?2", -1, &m_pForms, nullptr)
            != SQLITE_OK) {
        sqlite3_finalize(m_pForms);
        m_pForms = nullptr;
        return;
    }
    // For "\x01dehaus", 7 bytes long, this binds "de" and the 4 bytes "haus". SQLITE_STATIC makes
    // SQLite point into stemToken, so the bindings are cleared before returning.
    sqlite3_bind_text(m_pForms, 1, stemToken.data() + 1, 2, SQLITE_STATIC);
    sqlite3_bind_text(m_pForms, 2, stemToken.data() + 3, static_cast<int>(stemToken.size() - 3), SQLITE_STATIC);
    while (sqlite3_step(m_pForms) == SQLITE_ROW) {
        const auto* pForm = reinterpret_cast<const char*>(sqlite3_column_text(m_pForms, 0));
        if (pForm)
            AddOnce(forms, pForm);
    }
    sqlite3_reset(m_pForms);
    sqlite3_clear_bindings(m_pForms);
}

std::vector<bool> CQueryTokenizer::OneWordTerms(const std::vector<SearchTerm>& terms) const
{
    std::vector<bool> oneWord;
    oneWord.reserve(terms.size());
    // The plain text is read, without a language mark or the prefix flag. The answers stay in step
    // with terms; a term with no word gives false, as one with several does.
    for (const SearchTerm& term : terms) {
        Positions positions;
        if (m_pTokenizer)
            m_pModule->xTokenize(m_pTokenizer, &positions, FTS5_TOKENIZE_QUERY, term.strText.data(),
                static_cast<int>(term.strText.size()), AddToken);
        oneWord.push_back(positions.words.size() == 1);
    }
    return oneWord;
}

std::vector<MatchedTerm> CQueryTokenizer::Read(const std::vector<SearchTerm>& terms, std::string_view languages)
{
    std::vector<MatchedTerm> matched;
    if (!m_pTokenizer)
        return matched;
    const std::string strMark = LanguageMark(languages);
    for (const SearchTerm& term : terms) {
        MatchedTerm out { term.strText, {}, term.bPhrase, term.bPrefix, {} };
        const bool bForms = !strMark.empty() && !term.bPrefix;
        const std::string strText = bForms ? strMark + term.strText : term.strText;
        const int nFlags = FTS5_TOKENIZE_QUERY | (term.bPrefix ? FTS5_TOKENIZE_PREFIX : 0);
        Positions positions;
        m_pModule->xTokenize(
            m_pTokenizer, &positions, nFlags, strText.data(), static_cast<int>(strText.size()), AddToken);
        if (positions.words.empty())
            continue;
        out.words = std::move(positions.words);
        if (bForms) {
            out.forms.resize(out.words.size());
            for (std::size_t i = 0; i < out.words.size(); ++i) {
                std::vector<std::string>& forms = out.forms[i];
                // Colocated tokens come in two kinds: marked stems, which are looked up in
                // wordform, and unmarked tokens, which are forms themselves.
                for (const std::string& token : positions.colocated[i]) {
                    if (!token.empty() && token[0] == kLanguageMark)
                        AddIndexedForms(token, forms);
                    else
                        AddOnce(forms, token);
                }
                // The word itself is no extra form: if wordform lists "house" and "houses" under
                // the stem of "houses", only "house" stays.
                std::erase(forms, out.words[i]);
                std::sort(forms.begin(), forms.end());
            }
            // So forms is either empty or holds one list per word, some of them possibly empty.
            if (std::all_of(out.forms.begin(), out.forms.end(), [](const auto& list) { return list.empty(); }))
                out.forms.clear();
        }
        matched.push_back(std::move(out));
    }
    return matched;
}
