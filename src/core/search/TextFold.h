#pragma once

// How the search folds a word (not Chinese, Japanese or Korean) before it is indexed or
// looked up: lower case, canonical decomposition, nonspacing marks dropped, in every
// script ("λάμπα" is "λαμπα", "Éte" is "ete"); ß is "ss", æ "ae", œ "oe" and the final
// sigma σ, as the languages that write them spell them without the letter. Letters that
// do not decompose keep their own identity: the Turkish dotless ı stays apart from i, and
// ø, ł, đ stay themselves. The table comes from the Unicode Character Database at build
// time (tools/unicodefold); the page highlighter folds by the same rules.

#include <cstdint>
#include <string>
#include <string_view>

namespace textfold {

struct FoldResult
{
    std::uint32_t nOffset;
    std::uint32_t nLength; // 0: the code point is dropped
};

// The generated table (see tools/unicodefold).
extern const std::uint8_t kFoldBlocks[];
extern const std::uint16_t kFoldEntries[];
extern const FoldResult kFoldResults[];
extern const char kFoldText[];

inline constexpr int kFoldBlockBits = 7;

// What c becomes: null when it stays as it is, else its UTF-8 (empty: dropped).
inline const FoldResult* FoldOf(char32_t c)
{
    if (c > 0x10FFFF)
        return nullptr;
    const std::uint8_t nBlock = kFoldBlocks[c >> kFoldBlockBits];
    const std::uint16_t nResult
        = kFoldEntries[(static_cast<std::size_t>(nBlock) << kFoldBlockBits) | (c & ((1u << kFoldBlockBits) - 1))];
    return nResult == 0 ? nullptr : &kFoldResults[nResult];
}

} // namespace textfold

// Sets out to the folded word; false (out untouched) when folding changes nothing. Bytes
// that are not UTF-8 pass as they are.
bool FoldWord(std::string_view word, std::string& out);
