#include "core/search/IndexTokenizer.h"

#include "core/search/Fts5Api.h"
#include "core/search/TextFold.h"
#include "core/search/WordStemmer.h"
#include "core/text/Utf8.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include <new>

namespace {

// A mark names at most this many languages.
constexpr std::size_t kMaxMarkLanguages = 32;

// What the tokenizer was registered with on one connection.
struct Module
{
    fts5_api* pApi = nullptr;
    IWordFormSink* pSink = nullptr;
};

struct Tokenizer
{
    fts5_tokenizer inner {};
    Fts5Tokenizer* pInner = nullptr;
    IWordFormSink* pSink = nullptr;
    CWordStemmer stemmer;
    // Room for the token being made, kept between calls.
    std::string folded;
    std::string stemToken;
    std::vector<std::string> forms;
};

using TokenCallback = int (*)(void*, int, const char*, int, int, int);

// One tokenize call: the caller's callback, and the text the inner tokenizer's offsets
// point into (after the language mark, which is nMark bytes long).
struct Call
{
    Tokenizer* pTokenizer = nullptr;
    void* pCtx = nullptr;
    TokenCallback xToken = nullptr;
    int nFlags = 0;
    const char* pText = nullptr;
    int nText = 0;
    int nMark = 0;
    std::string_view languages; // two letters each
    bool bFormsOnly = false; // a query's forms without the words themselves
    int nShift = 0; // offset of the text handed to the inner tokenizer within pText
    int iNextHigh = 0; // the first byte at or after the last token's start that may begin CJK
};

// Every CJK character lies at U+1100 or above: three or four bytes from 0xE1 on. The text
// is searched eight bytes at a time for a byte from 0xE0 on (its top three bits set), so
// that tokens before the next one pass without a look at their bytes.
int FindHighByte(const char* pText, int iFrom, int nText)
{
    constexpr std::uint64_t kTopBits = 0x8080808080808080ull;
    int i = iFrom;
    for (; i + 8 <= nText; i += 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, pText + i, sizeof word);
        if ((word & (word << 1) & (word << 2) & kTopBits) != 0)
            break;
    }
    for (; i < nText; ++i) {
        if (static_cast<unsigned char>(pText[i]) >= 0xE0)
            return i;
    }
    return nText;
}

int Emit(const Call& call, int nTokenFlags, std::string_view token, int iStart, int iEnd)
{
    return call.xToken(
        call.pCtx, nTokenFlags, token.data(), static_cast<int>(token.size()), iStart + call.nMark, iEnd + call.nMark);
}

// The stem token of a word: "\x01", the language, the stem.
const std::string& StemToken(Tokenizer& tokenizer, std::string_view language, std::string_view stem)
{
    tokenizer.stemToken.assign(1, kLanguageMark);
    tokenizer.stemToken.append(language).append(stem);
    return tokenizer.stemToken;
}

// A word (no CJK) as unicode61 gives it, lower case: folded, and with its forms.
int EmitWord(const Call& call, const char* pToken, int nToken, int iStart, int iEnd)
{
    Tokenizer& tokenizer = *call.pTokenizer;
    std::string_view word(pToken, static_cast<std::size_t>(nToken));
    if (FoldWord(word, tokenizer.folded))
        word = tokenizer.folded;
    if (word.empty())
        return SQLITE_OK; // marks alone
    const bool bQuery = (call.nFlags & FTS5_TOKENIZE_QUERY) != 0 && (call.nFlags & FTS5_TOKENIZE_PREFIX) == 0;
    const bool bWithoutWord = bQuery && call.bFormsOnly && !call.languages.empty();
    int rc = bWithoutWord ? SQLITE_OK : Emit(call, 0, word, iStart, iEnd);
    if (rc != SQLITE_OK || call.languages.empty())
        return rc;
    if ((call.nFlags & FTS5_TOKENIZE_DOCUMENT) != 0) {
        const std::string_view language = call.languages.substr(0, 2);
        const std::string_view stem = tokenizer.stemmer.Stem(language, word);
        if (stem == word)
            return SQLITE_OK;
        if (tokenizer.pSink)
            tokenizer.pSink->AddWordForm(language, stem, word);
        return Emit(call, FTS5_TOKEN_COLOCATED, StemToken(tokenizer, language, stem), iStart, iEnd);
    }
    if (!bQuery)
        return SQLITE_OK;
    // A query word in several languages: each stem once as a word, and each stem token.
    // The first token of a place is the one FTS5 does not take as colocated.
    int nFlags = bWithoutWord ? 0 : FTS5_TOKEN_COLOCATED;
    tokenizer.forms.assign(1, std::string(word));
    for (std::size_t at = 0; rc == SQLITE_OK && at + 2 <= call.languages.size(); at += 2) {
        const std::string_view language = call.languages.substr(at, 2);
        std::string stem(tokenizer.stemmer.Stem(language, tokenizer.forms.front()));
        if (std::find(tokenizer.forms.begin(), tokenizer.forms.end(), stem) == tokenizer.forms.end()) {
            rc = Emit(call, std::exchange(nFlags, FTS5_TOKEN_COLOCATED), stem, iStart, iEnd);
            tokenizer.forms.push_back(stem);
        }
        if (rc == SQLITE_OK)
            rc = Emit(
                call, std::exchange(nFlags, FTS5_TOKEN_COLOCATED), StemToken(tokenizer, language, stem), iStart, iEnd);
    }
    return rc;
}

int ShiftedWord(void* pContext, int, const char* pToken, int nToken, int iStart, int iEnd)
{
    const auto* pCall = static_cast<const Call*>(pContext);
    return EmitWord(*pCall, pToken, nToken, iStart + pCall->nShift, iEnd + pCall->nShift);
}

int WordToken(void* pContext, int, const char* pToken, int nToken, int iStart, int iEnd)
{
    return EmitWord(*static_cast<const Call*>(pContext), pToken, nToken, iStart, iEnd);
}

// Part of a token without CJK: the inner tokenizer lowers it again on its own.
int EmitRun(const Call& call, int iStart, int iEnd)
{
    Call sub = call;
    sub.nShift = iStart;
    return call.pTokenizer->inner.xTokenize(
        call.pTokenizer->pInner, &sub, call.nFlags, call.pText + iStart, iEnd - iStart, ShiftedWord);
}

int SplitToken(void* pContext, int, const char* pToken, int nToken, int iStart, int iEnd)
{
    auto* pCall = static_cast<Call*>(pContext);
    if (iStart > pCall->iNextHigh)
        pCall->iNextHigh = FindHighByte(pCall->pText, iStart, pCall->nText);
    if (iEnd <= pCall->iNextHigh)
        return EmitWord(*pCall, pToken, nToken, iStart, iEnd);
    const auto* begin = reinterpret_cast<const unsigned char*>(pCall->pText) + iStart;
    const auto* end = reinterpret_cast<const unsigned char*>(pCall->pText) + iEnd;
    bool bAnyCjk = false;
    for (const auto* p = begin; p < end && !bAnyCjk; ++p)
        bAnyCjk = *p >= 0xE1;
    if (!bAnyCjk)
        return EmitWord(*pCall, pToken, nToken, iStart, iEnd);

    int iRun = -1; // start of pending characters that are not CJK
    const std::string_view token(reinterpret_cast<const char*>(begin), static_cast<std::size_t>(end - begin));
    for (const auto* p = begin; p < end;) {
        const std::size_t nOffset = static_cast<std::size_t>(p - begin);
        std::uint32_t code = 0;
        std::size_t nSize = 1;
        // A bad byte is one character that is not CJK.
        if (!utf::DecodeUtf8At(token, nOffset, code, nSize))
            nSize = 1;
        const int nLength = static_cast<int>(nSize);
        const int iAt = iStart + static_cast<int>(nOffset);
        if (IsCjkCodePoint(code)) {
            if (iRun >= 0) {
                if (const int rc = EmitRun(*pCall, iRun, iAt); rc != SQLITE_OK)
                    return rc;
                iRun = -1;
            }
            // As written: folding would merge kana that differ by their voicing marks.
            const std::string_view character(reinterpret_cast<const char*>(p), nSize);
            if (const int rc = Emit(*pCall, 0, character, iAt, iAt + nLength); rc != SQLITE_OK)
                return rc;
        } else if (iRun < 0) {
            iRun = iAt;
        }
        p += nLength;
    }
    return iRun >= 0 ? EmitRun(*pCall, iRun, iEnd) : SQLITE_OK;
}

int Create(void* pContext, const char** azArg, int nArg, Fts5Tokenizer** ppOut)
{
    const auto* pModule = static_cast<const Module*>(pContext);
    void* pInnerContext = nullptr;
    fts5_tokenizer inner {};
    if (const int rc = pModule->pApi->xFindTokenizer(pModule->pApi, "unicode61", &pInnerContext, &inner);
        rc != SQLITE_OK)
        return rc;
    auto* pTokenizer = new (std::nothrow) Tokenizer;
    if (!pTokenizer)
        return SQLITE_NOMEM;
    pTokenizer->inner = inner;
    pTokenizer->pSink = pModule->pSink;
    if (const int rc = inner.xCreate(pInnerContext, azArg, nArg, &pTokenizer->pInner); rc != SQLITE_OK) {
        delete pTokenizer;
        return rc;
    }
    *ppOut = reinterpret_cast<Fts5Tokenizer*>(pTokenizer);
    return SQLITE_OK;
}

void Delete(Fts5Tokenizer* pOpaque)
{
    auto* pTokenizer = reinterpret_cast<Tokenizer*>(pOpaque);
    if (!pTokenizer)
        return;
    if (pTokenizer->pInner)
        pTokenizer->inner.xDelete(pTokenizer->pInner);
    delete pTokenizer;
}

int Tokenize(Fts5Tokenizer* pOpaque, void* pCtx, int nFlags, const char* pText, int nText, TokenCallback xToken)
{
    auto* pTokenizer = reinterpret_cast<Tokenizer*>(pOpaque);
    const std::string_view whole(pText, static_cast<std::size_t>(std::max(nText, 0)));
    const std::string_view text = SkipLanguageMark(whole);
    Call call;
    call.pTokenizer = pTokenizer;
    call.pCtx = pCtx;
    call.xToken = xToken;
    call.nFlags = nFlags;
    call.pText = text.data();
    call.nText = static_cast<int>(text.size());
    call.nMark = static_cast<int>(whole.size() - text.size());
    if (call.nMark > 0) {
        call.languages = whole.substr(1, whole.size() - text.size() - 2);
        call.bFormsOnly = whole[whole.size() - text.size() - 1] == kFormsOnlyEnd;
    }
    // Most pages have no CJK at all: their tokens go straight to the words.
    call.iNextHigh = FindHighByte(call.pText, 0, call.nText);
    return pTokenizer->inner.xTokenize(pTokenizer->pInner, &call, nFlags, call.pText, call.nText,
        call.iNextHigh >= call.nText ? WordToken : SplitToken);
}

void DeleteModule(void* p)
{
    delete static_cast<Module*>(p);
}

} // namespace

std::string LanguageMark(std::string_view languages, bool bFormsOnly)
{
    if (languages.empty())
        return {};
    std::string mark(1, kLanguageMark);
    mark.append(languages);
    mark += bFormsOnly ? kFormsOnlyEnd : kLanguageMark;
    return mark;
}

std::string_view SkipLanguageMark(std::string_view text)
{
    if (text.size() < 4 || text[0] != kLanguageMark)
        return text;
    const std::size_t end = text.find_first_of(std::string_view("\x01\x04", 2), 1);
    if (end == std::string_view::npos || end == 1 || (end - 1) % 2 != 0 || end - 1 > 2 * kMaxMarkLanguages)
        return text;
    for (std::size_t i = 1; i < end; ++i) {
        if (text[i] < 'a' || text[i] > 'z')
            return text;
    }
    return text.substr(end + 1);
}

bool IsCjkCodePoint(char32_t c)
{
    return (c >= 0x1100 && c <= 0x11FF) // Hangul Jamo
        || (c >= 0x2E80 && c <= 0x2FDF) // radicals
        || (c >= 0x3005 && c <= 0x3007) // iteration mark, ideographic zero
        || (c >= 0x3021 && c <= 0x3029) // Hangzhou numerals
        || (c >= 0x3031 && c <= 0x3035) // kana repeat marks
        || (c >= 0x3040 && c <= 0x31FF) // Hiragana, Katakana, Bopomofo, Hangul compatibility Jamo
        || (c >= 0x3400 && c <= 0x4DBF) // Han extension A
        || (c >= 0x4E00 && c <= 0x9FFF) // Han
        || (c >= 0xA960 && c <= 0xA97F) // Hangul Jamo extended A
        || (c >= 0xAC00 && c <= 0xD7FF) // Hangul syllables, Jamo extended B
        || (c >= 0xF900 && c <= 0xFAFF) // Han compatibility
        || (c >= 0xFF66 && c <= 0xFFDC) // half-width Katakana and Hangul
        || (c >= 0x20000 && c <= 0x3FFFF); // Han extensions B and on
}

bool RegisterIndexTokenizer(sqlite3* pDb, std::string& strError, IWordFormSink* pSink)
{
    fts5_api* pApi = FindFts5Api(pDb, strError);
    if (!pApi)
        return false;
    static fts5_tokenizer tokenizer { Create, Delete, Tokenize };
    auto* pModule = new (std::nothrow) Module { pApi, pSink };
    // FTS5 owns the module once registered, and deletes it with the connection.
    if (!pModule || pApi->xCreateTokenizer(pApi, kIndexTokenizerName, pModule, &tokenizer, DeleteModule) != SQLITE_OK) {
        delete pModule;
        strError = std::string("cannot register the search tokenizer: ") + sqlite3_errmsg(pDb);
        return false;
    }
    return true;
}
