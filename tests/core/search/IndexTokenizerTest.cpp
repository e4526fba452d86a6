#include "core/search/IndexTokenizer.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>
#include <vector>

namespace {

// An in-memory FTS5 table on the tokenizer, and the statements the cases need.
class IndexTokenizerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(sqlite3_open(":memory:", &m_pDb), SQLITE_OK);
        std::string strError;
        ASSERT_TRUE(RegisterIndexTokenizer(m_pDb, strError)) << strError;
        Exec("CREATE VIRTUAL TABLE t USING fts5(x, tokenize = 't7words remove_diacritics 0');"
             "CREATE VIRTUAL TABLE v USING fts5vocab(t, 'instance');");
    }
    void TearDown() override { sqlite3_close(m_pDb); }

    void Exec(const std::string& sql)
    {
        char* pError = nullptr;
        ASSERT_EQ(sqlite3_exec(m_pDb, sql.c_str(), nullptr, nullptr, &pError), SQLITE_OK) << pError;
    }

    std::vector<std::string> Column(const std::string& sql, const std::string& bind = {})
    {
        sqlite3_stmt* p = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(m_pDb, sql.c_str(), -1, &p, nullptr), SQLITE_OK) << sqlite3_errmsg(m_pDb);
        sqlite3_bind_text(p, 1, bind.c_str(), -1, SQLITE_TRANSIENT);
        std::vector<std::string> values;
        while (sqlite3_step(p) == SQLITE_ROW)
            values.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(p, 0)));
        sqlite3_finalize(p);
        return values;
    }

    void Insert(const std::string& text)
    {
        sqlite3_stmt* p = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(m_pDb, "INSERT INTO t(x) VALUES(?1)", -1, &p, nullptr), SQLITE_OK);
        sqlite3_bind_text(p, 1, text.c_str(), -1, SQLITE_TRANSIENT);
        EXPECT_EQ(sqlite3_step(p), SQLITE_DONE);
        sqlite3_finalize(p);
    }

    // The tokens of one text, in order.
    std::vector<std::string> Tokens(const std::string& text)
    {
        Exec("DELETE FROM t");
        Insert(text);
        return Column("SELECT term FROM v ORDER BY offset");
    }

    sqlite3* m_pDb = nullptr;
};

TEST_F(IndexTokenizerTest, SplitsCjkIntoCharactersAndFoldsTheRest)
{
    const struct
    {
        const char* text;
        std::vector<std::string> tokens;
    } cases[] = {
        { "Hello World", { "hello", "world" } },
        { "Café Übersicht naïve", { "cafe", "ubersicht", "naive" } },
        { "Справка ПОИСК", { "справка", "поиск" } },
        { "東京都", { "東", "京", "都" } },
        { "ひらがなカタカナ", { "ひ", "ら", "が", "な", "カ", "タ", "カ", "ナ" } },
        { "한국어 도움말", { "한", "국", "어", "도", "움", "말" } },
        // CJK inside a unicode61 token: the rest is folded on its own.
        { "ABC日本Déf", { "abc", "日", "本", "def" } },
        { "第3章", { "第", "3", "章" } },
        { "ｶﾀｶﾅ", { "ｶ", "ﾀ", "ｶ", "ﾅ" } },
        { "𠀋x", { "𠀋", "x" } },
        // CJK far into a text, between long runs of other text, after other three-byte
        // characters, at the end.
        { "Installation and configuration: 設定", { "installation", "and", "configuration", "設", "定" } },
        { "abcdefghijklmnop東xyzabcdefghijklmnopq京", { "abcdefghijklmnop", "東", "xyzabcdefghijklmnopq", "京" } },
        { "Weiter … zurück – 戻る and on and on and on 次",
            { "weiter", "zuruck", "戻", "る", "and", "on", "and", "on", "and", "on", "次" } },
        { "Weiter … zurück – ende", { "weiter", "zuruck", "ende" } },
        // Accents fold in every script, and kana keep their voicing marks.
        { "Λάμπα Straße CŒUR ıs", { "λαμπα", "strasse", "coeur", "ıs" } },
        { "が か", { "が", "か" } },
        // A language mark is no text.
        { "\x01"
          "de\x01"
          "Haus",
            { "haus" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Tokens(c.text), c.tokens);
    }
}

TEST_F(IndexTokenizerTest, TextInALanguageGetsTheStemsOfItsWords)
{
    // The stem token sits at its word's place; words that are their own stem have none.
    Insert("\x01"
           "en\x01"
           "Valves open");
    EXPECT_EQ(Column("SELECT term FROM v ORDER BY offset, term"),
        (std::vector<std::string> { "\x01"
                                    "envalv",
            "valves", "open" }));
    // Deleting stems the text again alike: nothing is left behind.
    Exec("DELETE FROM t");
    EXPECT_TRUE(Column("SELECT term FROM v").empty());
    // A query in several languages finds each stem.
    Insert("\x01"
           "de\x01"
           "Ventile");
    Insert("\x01"
           "fr\x01"
           "vannes");
    Insert("ventile"); // no language: no stems, found as written
    EXPECT_EQ(Column("SELECT count(*) FROM t WHERE t MATCH ?1",
                  "\"\x01"
                  "defr\x01"
                  "ventil\""),
        std::vector<std::string> { "1" });
    EXPECT_EQ(Column("SELECT count(*) FROM t WHERE t MATCH ?1",
                  "\"\x01"
                  "defr\x01"
                  "ventile\""),
        std::vector<std::string> { "2" });
    EXPECT_EQ(Column("SELECT count(*) FROM t WHERE t MATCH ?1",
                  "\"\x01"
                  "defr\x01"
                  "vanne\""),
        std::vector<std::string> { "1" });
    EXPECT_EQ(Column("SELECT count(*) FROM t WHERE t MATCH ?1",
                  "\"\x01"
                  "en\x01"
                  "ventil\""),
        std::vector<std::string> { "0" });
    // Forms alone: the word itself is left to the exact phrase.
    Exec("DELETE FROM t");
    Insert("\x01"
           "en\x01"
           "pump");
    Insert("\x01"
           "en\x01"
           "pumps");
    EXPECT_EQ(Column("SELECT x FROM t WHERE t MATCH ?1",
                  "\"\x01"
                  "en\x04"
                  "pump\""),
        std::vector<std::string> { "\x01"
                                   "en\x01"
                                   "pumps" });
}

TEST(IndexTokenizer, LanguageMarks)
{
    EXPECT_EQ(LanguageMark(""), "");
    EXPECT_EQ(LanguageMark("en", true),
        "\x01"
        "en\x04");
    EXPECT_EQ(SkipLanguageMark("\x01"
                               "en\x04"
                               "text"),
        "text");
    EXPECT_EQ(LanguageMark("deen"),
        "\x01"
        "deen\x01");
    EXPECT_EQ(SkipLanguageMark("\x01"
                               "deen\x01"
                               "text"),
        "text");
    for (const char* text : { "text",
             "\x01"
             "d\x01"
             "text",
             "\x01"
             "DE\x01"
             "text",
             "\x01"
             "de text",
             "\x01\x01"
             "x" })
        EXPECT_EQ(SkipLanguageMark(text), text);
}

TEST_F(IndexTokenizerTest, MarksHitsInTheOriginalText)
{
    Insert("Die Übersicht: 東京都の天気予報 für Café-Gäste");
    const auto highlight = [this](const std::string& match) {
        return Column("SELECT highlight(t, 0, '[', ']') FROM t WHERE t MATCH ?1", match);
    };
    EXPECT_EQ(highlight("\"天気\""), std::vector<std::string> { "Die Übersicht: 東京都の[天気]予報 für Café-Gäste" });
    EXPECT_EQ(highlight("\"京都\" \"uber\"*"),
        std::vector<std::string> { "Die [Übersicht]: 東[京都]の天気予報 für Café-Gäste" });
    EXPECT_EQ(highlight("\"gaste\""), std::vector<std::string> { "Die Übersicht: 東京都の天気予報 für Café-[Gäste]" });
    // A run that does not occur in that order finds nothing.
    EXPECT_TRUE(highlight("\"気天\"").empty());
}

TEST_F(IndexTokenizerTest, BadUtf8IsNoCjk)
{
    // A lone lead byte of a CJK sequence inside a token, and a cut-off sequence at the end.
    const std::string text = std::string("ab\xE6") + "cd \xE6\x97";
    Insert(text);
    EXPECT_FALSE(Column("SELECT term FROM v").empty());
}

TEST(IndexTokenizer, AnUnregisteredConnectionFailsWithoutCrashing)
{
    sqlite3* pDb = nullptr;
    ASSERT_EQ(sqlite3_open(":memory:", &pDb), SQLITE_OK);
    EXPECT_NE(
        sqlite3_exec(pDb, "CREATE VIRTUAL TABLE t USING fts5(x, tokenize = 't7words')", nullptr, nullptr, nullptr),
        SQLITE_OK);
    sqlite3_close(pDb);
}

TEST(IndexTokenizer, ClassifiesCodePoints)
{
    for (char32_t c : { U'\u4E00', U'\u9FFF', U'\u3042', U'\u30AB', U'\u30FC', U'\uAC00', U'\uFF76', U'\U00020000' })
        EXPECT_TRUE(IsCjkCodePoint(c)) << std::hex << static_cast<unsigned>(c);
    for (char32_t c : { U'a', U'\u00E9', U'\u0416', U'\u3001', U'\u3002', U'\uFF01', U'\uFF21' })
        EXPECT_FALSE(IsCjkCodePoint(c)) << std::hex << static_cast<unsigned>(c);
}

} // namespace
