#include "core/search/SearchQuery.h"

#include "core/search/IndexTokenizer.h"
#include "core/text/Utf8.h"

#include <algorithm>
#include <cctype>
#include <cstdint>

namespace {

// More terms than this are dropped: a pasted paragraph should not make a slow query.
constexpr std::size_t kMaxTerms = 32;

// Blanks between words: ASCII space and control characters, no-break space, ideographic
// space. Returns the blank's length in bytes, 0 when the text there is no blank.
std::size_t BlankAt(std::string_view text, std::size_t at)
{
    const auto c = static_cast<unsigned char>(text[at]);
    if (c <= 0x20 || c == 0x7F)
        return 1;
    if (text.substr(at, 2) == "\xC2\xA0")
        return 2;
    if (text.substr(at, 3) == "\xE3\x80\x80")
        return 3;
    return 0;
}

// Control characters would reach FTS5 inside a quoted string; they are only blanks.
std::string Clean(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (char ch : text)
        out += static_cast<unsigned char>(ch) < 0x20 || ch == 0x7F ? ' ' : ch;
    return out;
}

void Add(std::vector<SearchTerm>& terms, std::string_view text, bool bPhrase, bool bPrefix)
{
    std::string strText = Clean(text);
    if (strText.find_first_not_of(' ') == std::string::npos || terms.size() >= kMaxTerms)
        return;
    terms.push_back({ std::move(strText), bPhrase, bPrefix });
}

// Whether a term has a word that can have other forms: a letter or digit that is not
// Chinese, Japanese or Korean (those are found as written).
bool HasWordsBeyondCjk(std::string_view text)
{
    for (std::size_t at = 0; at < text.size();) {
        std::uint32_t c = 0;
        std::size_t nLength = 1;
        if (!utf::DecodeUtf8At(text, at, c, nLength))
            nLength = 1;
        else if (c < 0x80 ? std::isalnum(static_cast<int>(c)) != 0 : !IsCjkCodePoint(c))
            return true;
        at += nLength;
    }
    return false;
}

} // namespace

std::vector<SearchTerm> ParseSearchQuery(std::string_view query)
{
    std::vector<SearchTerm> terms;
    std::size_t at = 0;
    while (at < query.size()) {
        if (const std::size_t blank = BlankAt(query, at)) {
            at += blank;
            continue;
        }
        if (query[at] == '"') {
            const std::size_t close = query.find('"', at + 1);
            // A quote without its partner is dropped and what follows is read as words.
            if (close == std::string_view::npos) {
                ++at;
                continue;
            }
            std::size_t end = close + 1;
            const bool bPrefix = end < query.size() && query[end] == '*';
            while (end < query.size() && query[end] == '*')
                ++end;
            Add(terms, query.substr(at + 1, close - at - 1), true, bPrefix);
            at = end;
            continue;
        }
        std::size_t end = at;
        while (end < query.size() && query[end] != '"' && BlankAt(query, end) == 0)
            ++end;
        std::string_view word = query.substr(at, end - at);
        const bool bPrefix = word.back() == '*';
        while (!word.empty() && word.back() == '*')
            word.remove_suffix(1);
        Add(terms, word, false, bPrefix);
        at = end;
    }
    return terms;
}

std::string BuildMatchExpression(const std::vector<SearchTerm>& terms, std::string_view languages,
    const std::vector<bool>& oneWord, std::vector<TermForms>* pForms)
{
    const auto quoted = [](std::string_view prefix, const std::string& text) {
        std::string out = "\"";
        out += prefix;
        for (char ch : text) {
            out += ch;
            if (ch == '"')
                out += '"';
        }
        return out + '"';
    };
    std::vector<TermForms> forms;
    forms.reserve(terms.size());
    for (std::size_t i = 0; i < terms.size(); ++i) {
        const SearchTerm& term = terms[i];
        if (languages.empty() || term.bPrefix || !HasWordsBeyondCjk(term.strText))
            forms.push_back(TermForms::None);
        else
            forms.push_back(i < oneWord.size() && oneWord[i] ? TermForms::FormsOnly : TermForms::WithWords);
    }
    // FTS5 takes two phrases side by side as both, but a group in brackets only with AND.
    const bool bAnyForms = std::any_of(forms.begin(), forms.end(), [](TermForms f) { return f != TermForms::None; });
    std::string expression;
    for (std::size_t i = 0; i < terms.size(); ++i) {
        const SearchTerm& term = terms[i];
        if (!expression.empty())
            expression += bAnyForms ? " AND " : " ";
        if (forms[i] != TermForms::None)
            expression += '(' + quoted({}, term.strText) + " OR "
                + quoted(LanguageMark(languages, forms[i] == TermForms::FormsOnly), term.strText) + ')';
        else
            expression += quoted({}, term.strText) + (term.bPrefix ? "*" : "");
    }
    if (pForms)
        *pForms = std::move(forms);
    return expression;
}
