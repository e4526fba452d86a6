#include "core/search/CjkTokenizer.h"

#include "core/search/Fts5Api.h"
#include "core/text/Utf8.h"

#include <sqlite3.h>

#include <cstdint>
#include <cstring>

#include <new>

namespace {

struct Tokenizer
{
    fts5_tokenizer inner {};
    Fts5Tokenizer* pInner = nullptr;
};

using TokenCallback = int (*)(void*, int, const char*, int, int, int);

// One tokenize call: the caller's callback, and the text the inner tokenizer's offsets
// point into.
struct Call
{
    Tokenizer* pTokenizer = nullptr;
    void* pCtx = nullptr;
    TokenCallback xToken = nullptr;
    int nFlags = 0;
    const char* pText = nullptr;
    int nText = 0;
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

int ShiftedToken(void* pContext, int nTokenFlags, const char* pToken, int nToken, int iStart, int iEnd)
{
    const auto* pCall = static_cast<const Call*>(pContext);
    return pCall->xToken(pCall->pCtx, nTokenFlags, pToken, nToken, iStart + pCall->nShift, iEnd + pCall->nShift);
}

// Part of a token without CJK: the inner tokenizer folds it (case, accents).
int EmitFolded(const Call& call, int iStart, int iEnd)
{
    Call sub = call;
    sub.nShift = iStart;
    return call.pTokenizer->inner.xTokenize(
        call.pTokenizer->pInner, &sub, call.nFlags, call.pText + iStart, iEnd - iStart, ShiftedToken);
}

int SplitToken(void* pContext, int nTokenFlags, const char* pToken, int nToken, int iStart, int iEnd)
{
    auto* pCall = static_cast<Call*>(pContext);
    if (iStart > pCall->iNextHigh)
        pCall->iNextHigh = FindHighByte(pCall->pText, iStart, pCall->nText);
    if (iEnd <= pCall->iNextHigh)
        return pCall->xToken(pCall->pCtx, nTokenFlags, pToken, nToken, iStart, iEnd);
    const auto* begin = reinterpret_cast<const unsigned char*>(pCall->pText) + iStart;
    const auto* end = reinterpret_cast<const unsigned char*>(pCall->pText) + iEnd;
    // Every CJK character lies at U+1100 or above: three or four bytes from 0xE1 on.
    bool bAnyCjk = false;
    for (const auto* p = begin; p < end && !bAnyCjk; ++p)
        bAnyCjk = *p >= 0xE1;
    if (!bAnyCjk)
        return pCall->xToken(pCall->pCtx, nTokenFlags, pToken, nToken, iStart, iEnd);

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
                if (const int rc = EmitFolded(*pCall, iRun, iAt); rc != SQLITE_OK)
                    return rc;
                iRun = -1;
            }
            if (const int rc
                = pCall->xToken(pCall->pCtx, 0, reinterpret_cast<const char*>(p), nLength, iAt, iAt + nLength);
                rc != SQLITE_OK)
                return rc;
        } else if (iRun < 0) {
            iRun = iAt;
        }
        p += nLength;
    }
    return iRun >= 0 ? EmitFolded(*pCall, iRun, iEnd) : SQLITE_OK;
}

int Create(void* pContext, const char** azArg, int nArg, Fts5Tokenizer** ppOut)
{
    auto* pApi = static_cast<fts5_api*>(pContext);
    void* pInnerContext = nullptr;
    fts5_tokenizer inner {};
    if (const int rc = pApi->xFindTokenizer(pApi, "unicode61", &pInnerContext, &inner); rc != SQLITE_OK)
        return rc;
    auto* pTokenizer = new (std::nothrow) Tokenizer;
    if (!pTokenizer)
        return SQLITE_NOMEM;
    pTokenizer->inner = inner;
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
    // Most pages have no CJK at all: their tokens go straight to the caller.
    const int iFirstHigh = FindHighByte(pText, 0, nText);
    if (iFirstHigh >= nText)
        return pTokenizer->inner.xTokenize(pTokenizer->pInner, pCtx, nFlags, pText, nText, xToken);
    Call call { pTokenizer, pCtx, xToken, nFlags, pText, nText, 0, iFirstHigh };
    return pTokenizer->inner.xTokenize(pTokenizer->pInner, &call, nFlags, pText, nText, SplitToken);
}

} // namespace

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

bool RegisterCjkTokenizer(sqlite3* pDb, std::string& strError)
{
    fts5_api* pApi = FindFts5Api(pDb, strError);
    if (!pApi)
        return false;
    static fts5_tokenizer tokenizer { Create, Delete, Tokenize };
    if (pApi->xCreateTokenizer(pApi, kCjkTokenizerName, pApi, &tokenizer, nullptr) != SQLITE_OK) {
        strError = std::string("cannot register the search tokenizer: ") + sqlite3_errmsg(pDb);
        return false;
    }
    return true;
}
