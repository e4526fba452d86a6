#pragma once

// Word forms for the search: the Snowball stemmers (libstemmer) of the languages a help
// file can be written in, chosen by its language id (LCID). Words reach the stemmer folded
// (TextFold): a word and its stem are compared folded everywhere.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

struct sb_stemmer;

// The two-letter code of the stemmer for a help file's language, "" when Snowball has
// none (Chinese, Japanese, Korean, Polish, ... and LCID 0).
std::string_view StemLanguageForLcid(std::uint32_t dwLcid);

// Stems words of any language with a stemmer; each language's stemmer is made when first
// asked for, and the stems of recent words are kept, since help text repeats its words.
// Not for two threads at once.
class CWordStemmer final
{
public:
    CWordStemmer();
    ~CWordStemmer();
    CWordStemmer(const CWordStemmer&) = delete;
    CWordStemmer& operator=(const CWordStemmer&) = delete;

    // The stem of a folded word in a language (a code from StemLanguageForLcid); the word
    // itself for an unknown language or a word too long to be one. Valid until the next call.
    std::string_view Stem(std::string_view language, std::string_view word);

private:
    struct Language
    {
        sb_stemmer* pStemmer = nullptr;
        std::unordered_map<std::string, std::string> stems;
    };
    Language* Find(std::string_view language);

    std::unordered_map<std::string, std::unique_ptr<Language>> m_languages;
};
