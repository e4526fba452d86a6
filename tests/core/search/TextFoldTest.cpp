#include "core/search/TextFold.h"

#include <gtest/gtest.h>

#include <string>

TEST(TextFold, FoldsCaseAndMarksInEveryScript)
{
    const struct
    {
        const char* word;
        const char* folded; // null: unchanged
    } cases[] = {
        { "abc", nullptr },
        { "ABC", "abc" },
        { "\xC3\x89te", "ete" }, // Éte
        { "e\xCC\x81t\xC3\xA9", "ete" }, // e + combining acute, té
        { "G\xC3\xA4ste", "gaste" },
        { "\xCE\xBB\xCE\xAC\xCE\xBC\xCF\x80\xCE\xB1", "\xCE\xBB\xCE\xB1\xCE\xBC\xCF\x80\xCE\xB1" }, // λάμπα
        { "\xCE\x9B\xCE\x8C\xCE\x93\xCE\x9F\xCE\xA3", "\xCE\xBB\xCE\xBF\xCE\xB3\xCE\xBF\xCF\x83" }, // ΛΌΓΟΣ
        { "\xCE\xBB\xCF\x8C\xCE\xB3\xCE\xBF\xCF\x82", "\xCE\xBB\xCE\xBF\xCE\xB3\xCE\xBF\xCF\x83" }, // λόγος
        { "\xD0\x99\xD0\xBE\xD0\xB4", "\xD0\xB8\xD0\xBE\xD0\xB4" }, // Йод: й decomposes to и
        { "\xD8\xB9\xD9\x8E\xD8\xB1\xD9\x8E\xD8\xA8", "\xD8\xB9\xD8\xB1\xD8\xA8" }, // Arabic with its vowel marks
        // Letters written as two.
        { "Stra\xC3\x9F"
          "e",
            "strasse" },
        { "\xE1\xBA\x9E", "ss" }, // ẞ
        { "\xC5\x92uvre", "oeuvre" },
        { "\xC3\x86sir", "aesir" },
        // Letters that do not decompose stay themselves: Turkish dotless ı, ø, ł.
        { "\xC4\xB1s\xC4\xB1k", nullptr },
        { "\xC3\xB8l", nullptr },
        { "\xC5\x82\xC3\xB3"
          "d\xC5\xBA",
            "\xC5\x82odz" },
        { "\xC4\xB0stanbul", "istanbul" }, // İ is I with a dot above
        // Bytes that are not UTF-8 pass as they are.
        { "A\xFF"
          "B",
            "a\xFF"
            "b" },
    };
    for (const auto& c : cases) {
        std::string out = "untouched";
        const bool bChanged = FoldWord(c.word, out);
        EXPECT_EQ(bChanged, c.folded != nullptr) << c.word;
        EXPECT_EQ(out, c.folded ? c.folded : "untouched") << c.word;
    }
}

TEST(TextFold, MarksAloneFoldToNothing)
{
    std::string out;
    EXPECT_TRUE(FoldWord("\xCC\x81\xCC\x88", out));
    EXPECT_EQ(out, "");
}
