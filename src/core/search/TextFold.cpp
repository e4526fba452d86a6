/*
 * Folds a word in two passes: a scan for the first byte that may need folding, then a rebuild from
 * there through the fold table.
 */
#include "core/search/TextFold.h"

#include "core/text/Utf8.h"

bool FoldWord(std::string_view word, std::string& out)
{
    // Most words are ASCII and lower case already: one look at each byte.
    std::size_t at = 0;
    for (; at < word.size(); ++at) {
        const auto ch = static_cast<unsigned char>(word[at]);
        if (ch >= 0x80 || (ch >= 'A' && ch <= 'Z'))
            break;
    }
    if (at == word.size())
        return false;
    std::string folded(word.substr(0, at));
    bool bChanged = false;
    while (at < word.size()) {
        std::uint32_t c = 0;
        std::size_t nLength = 1;
        const bool bDecoded = utf::DecodeUtf8At(word, at, c, nLength);
        const textfold::FoldResult* pFold = bDecoded ? textfold::FoldOf(c) : nullptr;
        if (pFold) {
            folded.append(textfold::kFoldText + pFold->nOffset, pFold->nLength);
            bChanged = true;
        } else {
            // A failed decode can leave nLength at 2 to 4, so only one byte is copied and skipped;
            // the next gets its own try.
            folded.append(word.substr(at, bDecoded ? nLength : 1));
        }
        at += bDecoded ? nLength : 1;
    }
    if (!bChanged)
        return false;
    // Written only after word is last read, so word may view out's own text.
    out = std::move(folded);
    return true;
}
