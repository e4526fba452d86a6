/*
 * Maps a help file's LCID to a stemmer code and stems words through one lazily made stemmer per
 * code. Stem asks Find for the language's entry, answers from its kept stems where it can, and
 * otherwise runs libstemmer and keeps the result. Both the entries and the stemmers' own buffers
 * change during a call, which is why calls must not overlap.
 */
#include "core/search/WordStemmer.h"

#include <libstemmer.h>

#include <array>
#include <utility>

namespace {

// Words longer than this are codes, paths or run-together text, not words to stem.
constexpr std::size_t kMaxWordBytes = 64;
// Stems kept per language before the list starts again.
constexpr std::size_t kMaxKeptStems = 200000;

struct LanguageCode
{
    std::uint16_t nPrimary; // the LCID's primary language
    const char* pszCode; // as libstemmer knows it
};

// Every language of Debian's libstemmer (Porter's original English aside).
constexpr std::array kLanguages = {
    LanguageCode { 0x01, "ar" },
    LanguageCode { 0x03, "ca" },
    LanguageCode { 0x06, "da" },
    LanguageCode { 0x07, "de" },
    LanguageCode { 0x08, "el" },
    LanguageCode { 0x09, "en" },
    LanguageCode { 0x0A, "es" },
    LanguageCode { 0x0B, "fi" },
    LanguageCode { 0x0C, "fr" },
    LanguageCode { 0x0E, "hu" },
    LanguageCode { 0x10, "it" },
    LanguageCode { 0x13, "nl" },
    LanguageCode { 0x14, "no" },
    LanguageCode { 0x16, "pt" },
    LanguageCode { 0x18, "ro" },
    LanguageCode { 0x19, "ru" },
    LanguageCode { 0x1A, "sr" }, // Serbian, Croatian and Bosnian share the id and the stemmer
    LanguageCode { 0x1D, "sv" },
    LanguageCode { 0x1F, "tr" },
    LanguageCode { 0x21, "id" },
    LanguageCode { 0x27, "lt" },
    LanguageCode { 0x2B, "hy" },
    LanguageCode { 0x2D, "eu" },
    LanguageCode { 0x39, "hi" },
    LanguageCode { 0x3C, "ga" },
    LanguageCode { 0x3D, "yi" },
    LanguageCode { 0x49, "ta" },
    LanguageCode { 0x61, "ne" },
};

} // namespace

std::string_view StemLanguageForLcid(std::uint32_t dwLcid)
{
    // The low ten bits are the primary language, the rest the regional variant: 0x0C0A gives 0x0A,
    // "es".
    const auto nPrimary = static_cast<std::uint16_t>(dwLcid & 0x3FF);
    for (const LanguageCode& language : kLanguages) {
        if (language.nPrimary == nPrimary)
            return language.pszCode;
    }
    return {};
}

CWordStemmer::CWordStemmer() = default;

// Language holds a raw pointer and does not free it, so the stemmers are released here.
CWordStemmer::~CWordStemmer()
{
    for (auto& [code, pLanguage] : m_languages) {
        if (pLanguage->pStemmer)
            sb_stemmer_delete(pLanguage->pStemmer);
    }
}

CWordStemmer::Language* CWordStemmer::Find(std::string_view language)
{
    if (language.empty())
        return nullptr;
    std::string code(language);
    auto it = m_languages.find(code);
    if (it == m_languages.end()) {
        auto pLanguage = std::make_unique<Language>();
        // A null result is stored too, so a code without a stemmer is tried only once.
        pLanguage->pStemmer = sb_stemmer_new(code.c_str(), "UTF_8");
        it = m_languages.emplace(std::move(code), std::move(pLanguage)).first;
    }
    return it->second->pStemmer ? it->second.get() : nullptr;
}

std::string_view CWordStemmer::Stem(std::string_view language, std::string_view word)
{
    // Length is tested first, so an overlong word never causes a stemmer to be made. The view
    // returned for it is the caller's own text.
    Language* pLanguage = word.size() > kMaxWordBytes ? nullptr : Find(language);
    if (!pLanguage)
        return word;
    std::string key(word);
    if (const auto found = pLanguage->stems.find(key); found != pLanguage->stems.end())
        return found->second;
    const sb_symbol* pStem = sb_stemmer_stem(
        pLanguage->pStemmer, reinterpret_cast<const sb_symbol*>(word.data()), static_cast<int>(word.size()));
    if (!pStem)
        return word; // out of memory: the word stands for itself
    // Copied because the stemmer owns the buffer and overwrites it at its next word; the length is
    // that of the word just stemmed.
    std::string stem(
        reinterpret_cast<const char*>(pStem), static_cast<std::size_t>(sb_stemmer_length(pLanguage->pStemmer)));
    // Clearing ends the views handed out earlier for this language. It comes before the insertion,
    // so the stem returned below survives.
    if (pLanguage->stems.size() >= kMaxKeptStems)
        pLanguage->stems.clear();
    return pLanguage->stems.emplace(std::move(key), std::move(stem)).first->second;
}
