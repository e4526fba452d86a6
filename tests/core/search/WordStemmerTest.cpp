/*
 * Checks the two steps of stemming: a help file's locale id gives a language code, and the code
 * with an already folded word gives the stem. The empty code, the answer for a language without a
 * stemmer, is valid input to the second step, which then returns the word unchanged.
 */
#include "core/search/WordStemmer.h"

#include <gtest/gtest.h>

#include <string>

TEST(WordStemmer, KnowsTheLanguageOfAHelpFile)
{
    // The low ten bits of a locale id name the language, the rest the region: 0x0407 and 0x0807
    // both end in 0x07, so both give "de".
    const struct
    {
        std::uint32_t dwLcid;
        const char* code;
    } cases[] = {
        { 0x0407, "de" },
        { 0x0807, "de" },
        { 0x0409, "en" },
        { 0x0809, "en" },
        { 0x040C, "fr" },
        { 0x0C0C, "fr" },
        { 0x0408, "el" },
        { 0x0419, "ru" },
        { 0x041D, "sv" },
        { 0x041A, "sr" },
        // No Snowball stemmer: Chinese, Japanese, Korean, Polish, unknown.
        { 0x0804, "" },
        { 0x0411, "" },
        { 0x0412, "" },
        { 0x0415, "" },
        { 0, "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(StemLanguageForLcid(c.dwLcid), c.code) << std::hex << c.dwLcid;
}

TEST(WordStemmer, StemsFoldedWordsInTheirLanguage)
{
    CWordStemmer stemmer;
    const struct
    {
        const char* language;
        const char* word;
        const char* stem;
    } cases[] = {
        { "en", "valves", "valv" },
        { "en", "valve", "valv" },
        { "de", "ventile", "ventil" },
        { "de", "ventil", "ventil" },
        { "fr", "vannes", "vann" },
        { "el", "\xCE\xBB\xCE\xB1\xCE\xBC\xCF\x80\xCE\xB1", "\xCE\xBB\xCE\xB1\xCE\xBC\xCF\x80" }, // λαμπα
        // No stemmer, or no word.
        { "", "valves", "valves" },
        { "xx", "valves", "valves" },
    };
    for (int nRound = 0; nRound < 2; ++nRound) { // the second from what was kept
        for (const auto& c : cases)
            EXPECT_EQ(std::string(stemmer.Stem(c.language, c.word)), c.stem) << c.language << " " << c.word;
    }
    // A word of 100 letters must come back whole, not cut.
    const std::string strLong(100, 's');
    EXPECT_EQ(stemmer.Stem("en", strLong), strLong);
}
