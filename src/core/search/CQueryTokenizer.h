#pragma once

// The query's terms as the index reads them: each term's text through the index's own
// tokenizer, in query mode, so that a front end that highlights a page looks for the words
// the index matched (folded as the index folds them) instead of reading the query itself.

#include "core/search/SearchQuery.h"
#include "core/search/SearchResult.h"

#include <memory>
#include <string>
#include <vector>

struct sqlite3;
struct Fts5Tokenizer;
struct fts5_tokenizer;

// The arguments of the index's tokenizer (kCjkTokenizerName): the table is made with them,
// and queries are read with them.
inline constexpr const char* kIndexTokenizerArgs[] = { "remove_diacritics", "2" };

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
    std::vector<MatchedTerm> Read(const std::vector<SearchTerm>& terms) const;

private:
    std::unique_ptr<fts5_tokenizer> m_pModule;
    Fts5Tokenizer* m_pTokenizer = nullptr;
};
