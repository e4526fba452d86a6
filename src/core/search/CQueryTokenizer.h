#pragma once

// The query's terms as the index reads them: each term's text through the index's own
// tokenizer, in query mode, so that a front end that highlights a page looks for the words
// the index matched (folded as the index folds them) instead of reading the query itself,
// and for the word forms the index matched too: the stems of each word in the index's
// languages and the indexed words that have those stems (the table wordform).

#include "core/search/SearchQuery.h"
#include "core/search/SearchResult.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;
struct Fts5Tokenizer;
struct fts5_tokenizer;

// The arguments of the index's tokenizer (kIndexTokenizerName): the table is made with
// them, and queries are read with them. Folding is the tokenizer's own (TextFold).
inline constexpr const char* kIndexTokenizerArgs[] = { "remove_diacritics", "0" };

class CQueryTokenizer final
{
public:
    CQueryTokenizer();
    ~CQueryTokenizer();
    CQueryTokenizer(const CQueryTokenizer&) = delete;
    CQueryTokenizer& operator=(const CQueryTokenizer&) = delete;

    // The index's tokenizer of one connection, on which it is registered; Close before the
    // connection closes.
    bool Open(sqlite3* pDb, std::string& strError);
    void Close();

    // Terms whose text holds no word (punctuation only) are left out: they find nothing.
    // languages: the index's (two letters each); without them, or for a prefix, there are
    // no forms.
    std::vector<MatchedTerm> Read(const std::vector<SearchTerm>& terms, std::string_view languages = {});
    // Per term: whether the index reads it as one word.
    std::vector<bool> OneWordTerms(const std::vector<SearchTerm>& terms) const;

private:
    void AddIndexedForms(std::string_view stemToken, std::vector<std::string>& forms);

    sqlite3* m_pDb = nullptr;
    std::unique_ptr<fts5_tokenizer> m_pModule;
    Fts5Tokenizer* m_pTokenizer = nullptr;
    sqlite3_stmt* m_pForms = nullptr; // made at the first use
};
