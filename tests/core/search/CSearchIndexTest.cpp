/*
 * Tests CSearchIndex on real SQLite files in a temporary folder, with fake help files read through
 * FakeTopicSource. The base fixture opens its index on first use, and resetting m_pIndex closes it
 * so that the next helper call opens the file from disk again. Derived fixtures fill the help
 * folder, refresh, and then query or damage the result. Index objects made by OpenIndex share one
 * log, whose read count shows which refreshes really read help files. Where the index's own answer
 * is not proof enough, the tests read or change the database through a separate sqlite3
 * connection, or run the index in forked processes.
 */
#include "core/search/CSearchIndex.h"
#include "core/search/IndexTokenizer.h"
#include "core/search/SearchQuery.h"

#include "FakeTopicSource.h"

#include "platform/Platform.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// Found by gtest next to the type.
void PrintTo(const MatchedTerm& term, std::ostream* out)
{
    *out << "{\"" << term.strText << "\" [";
    for (const std::string& word : term.words)
        *out << " " << word;
    *out << " ]" << (term.bPhrase ? " phrase" : "") << (term.bPrefix ? " prefix" : "");
    // Each inner list belongs to the word at the same position in words.
    for (const auto& forms : term.forms) {
        *out << " (";
        for (const std::string& form : forms)
            *out << " " << form;
        *out << " )";
    }
    *out << "}";
}

namespace {

// The snippet as text with its hits in brackets: "a [pump] curve".
std::string Bracketed(const std::vector<SnippetPart>& snippet)
{
    std::string text;
    // Neighbouring hits stay apart: two words found separately read "[centrifugal] [pump]", a
    // phrase reads "[check valve]", so a test can tell the two.
    for (const SnippetPart& part : snippet)
        text += part.bHit ? "[" + part.strText + "]" : part.strText;
    return text;
}

// A help folder of fake help files, and the index over it in the same temporary folder.
class SearchIndexTest : public ::testing::Test
{
protected:
    std::string Folder() const { return m_dir.Path("help"); }
    // SetUp makes the help folder alone, so opening the index has to create cache/t7helper itself.
    std::string IndexPath() const { return m_dir.Path("cache/t7helper/search.db"); }

    void SetUp() override { m_dir.MakeDir("help"); }

    // A dwLcid of 0 makes a help file without a language, whose words are found as written and not
    // by their word forms. Writing a name again replaces the help file, which is how tests change
    // one.
    std::string WriteHelp(
        const std::string& strName, const std::vector<FakeTopic>& topics, std::uint32_t dwLcid = 0) const
    {
        return m_dir.Write("help/" + strName, FakeHelpFile(topics, dwLcid));
    }

    // Every index object made here gets the same m_pLog, so nReads adds up the reads of all of
    // them. A failed Open is recorded as a test failure, yet the object is still returned.
    std::unique_ptr<CSearchIndex> OpenIndex()
    {
        auto pIndex = std::make_unique<CSearchIndex>();
        pIndex->SetTopicSource(std::make_unique<FakeTopicSource>(m_pLog));
        std::string strError;
        EXPECT_TRUE(pIndex->Open(IndexPath(), Folder(), strError)) << strError;
        return pIndex;
    }

    // Opening waits for the first use, so a test can lay out help files, or put something in the
    // index's place, before the index exists.
    CSearchIndex& Index()
    {
        if (!m_pIndex)
            m_pIndex = OpenIndex();
        return *m_pIndex;
    }

    // Any error text fails the test here, so tests that expect a failing refresh call
    // Index().Refresh() themselves. A cancelled refresh may come through this helper, as it is
    // expected to leave strError empty.
    RefreshResult Refresh(const std::atomic<bool>* pCancel = nullptr)
    {
        const RefreshResult result = Index().Refresh({}, pCancel);
        EXPECT_TRUE(result.strError.empty()) << result.strError;
        return result;
    }

    // A search error fails the test but does not stop it; tests of failing searches call Search
    // directly.
    std::vector<SearchHit> Hits(const std::string& strQuery, int nLimit = 50)
    {
        std::vector<SearchHit> hits;
        std::string strError;
        EXPECT_TRUE(Index().Search(strQuery, nLimit, hits, strError)) << strQuery << ": " << strError;
        return hits;
    }

    // "file:path" of every hit, best first.
    std::vector<std::string> Found(const std::string& strQuery)
    {
        std::vector<std::string> found;
        for (const SearchHit& hit : Hits(strQuery))
            found.push_back(hit.strFile + ":" + hit.strPath);
        return found;
    }

    // Drops the rank order, for tests that ask which topics match and not how well. Lists compared
    // with it directly must be written in byte order, where "D.CHM" comes before "a.chm".
    std::vector<std::string> FoundSorted(const std::string& strQuery)
    {
        std::vector<std::string> found = Found(strQuery);
        std::sort(found.begin(), found.end());
        return found;
    }

    // A child process with an index object of its own on the same files, which runs body
    // and exits with its answer; the child's pid (-1 when none could be made).
    pid_t ForkIndex(const std::function<int(CSearchIndex&)>& body) const
    {
        // The child makes its own index because an SQLite connection must not be carried across a
        // fork. It leaves by _exit, which runs no destructors or atexit handlers of the test
        // process copied into it, so the child's index object is not destroyed either.
        const pid_t child = ::fork();
        if (child == 0) {
            CSearchIndex index;
            index.SetTopicSource(std::make_unique<FakeTopicSource>(std::make_shared<FakeSourceLog>()));
            ::_exit(body(index));
        }
        return child;
    }

    // A value of the index's state table, read apart from CSearchIndex.
    std::string StateValue(const std::string& strName) const
    {
        // The answer stays "(none)" when the file does not open, the table is missing or no row
        // has the name. Both clean-up calls accept null, and a handle from a failed open must be
        // closed too, so one exit serves every case.
        sqlite3* pDb = nullptr;
        sqlite3_stmt* p = nullptr;
        std::string value = "(none)";
        if (sqlite3_open_v2(IndexPath().c_str(), &pDb, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK
            && sqlite3_prepare_v2(pDb, "SELECT value FROM state WHERE name = ?1", -1, &p, nullptr) == SQLITE_OK) {
            sqlite3_bind_text(p, 1, strName.c_str(), -1, SQLITE_TRANSIENT);
            if (sqlite3_step(p) == SQLITE_ROW)
                value = reinterpret_cast<const char*>(sqlite3_column_text(p, 0));
        }
        sqlite3_finalize(p);
        sqlite3_close(pDb);
        return value;
    }

    // Declared before m_pIndex and so destroyed after it: the index is closed while its folder
    // object still exists.
    TempDir m_dir;
    std::shared_ptr<FakeSourceLog> m_pLog = std::make_shared<FakeSourceLog>();
    std::unique_ptr<CSearchIndex> m_pIndex;
};

using Paths = std::vector<std::string>;

// Help files without a language, so just case and accents fold and no word forms come in: "printi"
// finds nothing although one title is "Printing".
class SearchQueriesTest : public SearchIndexTest
{
protected:
    void SetUp() override
    {
        SearchIndexTest::SetUp();
        WriteHelp("de.chm",
            { { "/inst.htm", "Installation", "Die Übersicht der Einstellungen für Geräte und Café-Gäste." },
                { "/pfad.htm", "Pfade", "Der Installationspfad liegt unter Programme." } });
        WriteHelp("ru.chm", { { "/a.htm", "Справка", "Поиск по всем файлам справки. Установка программы." } });
        WriteHelp("ja.chm",
            { { "/j.htm", "東京の天気", "東京都の天気予報です。カタカナとひらがな。" },
                { "/k.htm", "한국어", "도움말 파일 검색" } });
        WriteHelp("en.chm",
            { { "/a.htm", "Getting started", "Open the help file and search for a topic." },
                { "/b.htm", "Reference", "The file menu opens a help topic; search help for words." },
                { "/c.htm", "Printing", "Print a page of the manual." } });
        const RefreshResult result = Refresh();
        // A fatal failure in SetUp keeps the test body from running, so no query is judged against
        // an index that is partly filled.
        ASSERT_TRUE(result.bSucceeded);
        ASSERT_EQ(result.nFilesIndexed, 4);
    }
};

TEST_F(SearchQueriesTest, FindsWordsPhrasesAndPrefixes)
{
    const struct
    {
        const char* query;
        Paths found;
    } cases[] = {
        // Accents fold both ways.
        { "ubersicht", { "de.chm:/inst.htm" } },
        { "Übersicht", { "de.chm:/inst.htm" } },
        { "cafe gaste", { "de.chm:/inst.htm" } },
        { "GERATE", { "de.chm:/inst.htm" } },
        { "поиск", { "ru.chm:/a.htm" } },
        { "СПРАВКИ", { "ru.chm:/a.htm" } },
        // CJK: any run of characters, not other orders.
        { "天気", { "ja.chm:/j.htm" } },
        { "京都", { "ja.chm:/j.htm" } },
        { "予報です", { "ja.chm:/j.htm" } },
        { "気天", {} },
        { "カタカナ", { "ja.chm:/j.htm" } },
        { "움말", { "ja.chm:/k.htm" } },
        // All words must occur.
        { "help search", { "en.chm:/a.htm", "en.chm:/b.htm" } },
        { "help print", {} },
        // Phrases.
        { "\"help file\"", { "en.chm:/a.htm" } },
        { "\"file help\"", {} },
        { "\"help topic\"", { "en.chm:/b.htm" } },
        // Prefixes.
        { "instal*", { "de.chm:/inst.htm", "de.chm:/pfad.htm" } },
        { "print*", { "en.chm:/c.htm" } },
        { "printi", {} },
        { "\"help fi\"*", { "en.chm:/a.htm" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        // Sorted here, so the table may name the topics in any order.
        Paths expected = c.found;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(FoundSorted(c.query), expected);
    }
}

TEST_F(SearchQueriesTest, GarbageGivesWordsOrNothingButNeverAnError)
{
    // FTS5 operators and column filters stand next to unbalanced quotes, control characters and
    // cut UTF-8 sequences. Handed to MATCH as typed, many of these would be syntax errors.
    for (const char* query : { "", "\"", "\"\"", "***", "!!!", "(", ")", "NEAR", "AND", "OR NOT", "title:", "body:help",
             "{title}:help", "^help", "help -file", "NEAR(help file)", "'", "''", "\\", "%", "_", "\"help", "help\"",
             "a\"b\"c", "\x01\x02\x03", "\xFF\xFE", "\xE6\x97", ":", "-", "+", "*help" }) {
        SCOPED_TRACE(query);
        // The call is the whole check, as Hits fails the test on any error; what is found does not
        // matter.
        Hits(query);
    }
    // Operators are only words: NOT does not exclude, and "body:help" is the words "body help".
    EXPECT_TRUE(Found("help NOT file").empty());
    EXPECT_TRUE(Found("title:help").empty());
    // b.htm holds both words too but is not found: the two parts must stand side by side and in
    // order, as in a phrase.
    EXPECT_EQ(Found("help:file"), Paths { "en.chm:/a.htm" });
}

TEST_F(SearchQueriesTest, RanksTitleHitsFirstAndMarksSnippets)
{
    // Each topic holds the word once and the bodies are of similar length, so the column it stands
    // in decides the order.
    WriteHelp("rank.chm",
        { { "/body.htm", "Other things", "Several words here about the zeppelin and more words after it." },
            { "/title.htm", "Zeppelin", "Several words here about nothing and more words after it too." } });
    Refresh();
    const std::vector<SearchHit> hits = Hits("zeppelin");
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[0].strPath, "/title.htm");
    EXPECT_EQ(hits[0].strTitle, "Zeppelin");
    EXPECT_EQ(hits[0].strFile, "rank.chm");
    // A better match has the smaller rank, as with FTS5's bm25.
    EXPECT_LE(hits[0].dRank, hits[1].dRank);
    EXPECT_EQ(Bracketed(hits[1].snippet), "Several words here about the [zeppelin] and more words after it.");

    const std::vector<SearchHit> cjk = Hits("天気");
    ASSERT_EQ(cjk.size(), 1u);
    // Compares just the text around the hit, which leaves open where the snippet begins and ends.
    EXPECT_NE(Bracketed(cjk[0].snippet).find("東京都の[天気]予報です"), std::string::npos) << Bracketed(cjk[0].snippet);

    EXPECT_EQ(Hits("help", 1).size(), 1u);
    // A limit of 0 is a valid request that gives no hits and no error.
    EXPECT_TRUE(Hits("help", 0).empty());
}

// FTS5's own bm25 score of every match by "file:path", read from the index file apart from
// CSearchIndex: the order its ranking must give.
std::map<std::string, double> Bm25Scores(const std::string& strIndex, const std::string& strQuery)
{
    std::map<std::string, double> found;
    sqlite3* pDb = nullptr;
    std::string strError;
    sqlite3_stmt* p = nullptr;
    // The tokenizer has to be registered on this connection before the statement is prepared,
    // since FTS5 looks it up by name for the topic table. Weights go by column order, 10 for the
    // first and 1 for the second, and must agree with the index's own ranking. Any failed step
    // leaves the map empty, which the caller's check on its size reports.
    if (sqlite3_open_v2(strIndex.c_str(), &pDb, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK
        && RegisterIndexTokenizer(pDb, strError)
        && sqlite3_prepare_v2(
               pDb, "SELECT file, path, bm25(topic, 10.0, 1.0) FROM topic WHERE topic MATCH ?1", -1, &p, nullptr)
            == SQLITE_OK) {
        const std::string strExpression = BuildMatchExpression(ParseSearchQuery(strQuery));
        sqlite3_bind_text(p, 1, strExpression.c_str(), -1, SQLITE_TRANSIENT);
        while (sqlite3_step(p) == SQLITE_ROW) {
            found[std::string(reinterpret_cast<const char*>(sqlite3_column_text(p, 0))) + ":"
                + reinterpret_cast<const char*>(sqlite3_column_text(p, 1))]
                = sqlite3_column_double(p, 2);
        }
    }
    sqlite3_finalize(p);
    sqlite3_close(pDb);
    return found;
}

// The index ranks as bm25 with titles weighted would, for every kind of query, also after
// another connection changed the topics (whose lengths the ranking keeps).
TEST_F(SearchIndexTest, RanksAsBm25WithTitlesWeighted)
{
    // Topics of different lengths with different counts of the words, some in the title.
    const auto topics = [](int nVariant) {
        std::vector<FakeTopic> list;
        for (int i = 0; i < 16; ++i) {
            std::string text;
            // The count of rounds runs from 3 to 42. For i = 0 and nVariant = 0 it is 3 and every
            // second round names the pump, which gives "pump curve 0 water 1 pump curve 2 ".
            for (int w = 0; w < 3 + (i * 7 + nVariant * 5) % 40; ++w)
                text += (w % (2 + (i + nVariant) % 5) == 0 ? "pump curve " : "water ") + std::to_string(w % 3) + " ";
            // Topics 0, 6 and 12 carry the word in the title, so the title's weight shows in the
            // order.
            const std::string strTitle = i % 6 == 0 ? "Pump" : "Topic " + std::to_string(i);
            // "pumping" matches "pum*" and "pump*" but not "pump", as these files have no
            // language; prefix queries thus count other matches than the plain word does.
            list.push_back({ "/t" + std::to_string(i) + ".htm", strTitle, text + (i % 4 ? "pumping" : "") });
        }
        return list;
    };
    WriteHelp("a.chm", topics(0));
    WriteHelp("b.chm", topics(1));
    Refresh();
    const char* const queries[] = { "pump", "pump water", "\"pump curve\"", "pum*", "curve pump*" };
    const auto check = [&] {
        for (const char* pszQuery : queries) {
            SCOPED_TRACE(pszQuery);
            const std::map<std::string, double> scores = Bm25Scores(IndexPath(), pszQuery);
            // More than five matches are needed, because the limited search below asserts exactly
            // five hits.
            EXPECT_GT(scores.size(), 5u);
            const std::vector<std::string> found = Found(pszQuery);
            EXPECT_EQ(found.size(), scores.size());
            // Best first; equal scores in any order.
            for (std::size_t i = 0; i < found.size(); ++i) {
                SCOPED_TRACE(found[i]);
                ASSERT_EQ(scores.count(found[i]), 1u);
                if (i > 0) {
                    // The tolerance lets scores that differ by rounding alone stand in either
                    // order.
                    EXPECT_LE(scores.at(found[i - 1]), scores.at(found[i]) + 1e-12);
                }
            }
            // A limit keeps the best.
            std::vector<double> best;
            for (const auto& [strHit, dScore] : scores)
                best.push_back(dScore);
            // Ascending order puts the best first, as smaller scores are better.
            std::sort(best.begin(), best.end());
            const std::vector<SearchHit> limited = Hits(pszQuery, 5);
            ASSERT_EQ(limited.size(), 5u);
            // Compares scores by position and not paths, since topics of equal score may change
            // places at the limit.
            for (std::size_t i = 0; i < limited.size(); ++i)
                EXPECT_NEAR(scores.at(limited[i].strFile + ":" + limited[i].strPath), best[i], 1e-12);
        }
    };
    check();

    // Another index object on the same file changes the topics: this one must notice.
    m_dir.Write("help/a.chm", FakeHelpFile(topics(3)));
    m_dir.Write("help/c.chm", FakeHelpFile(topics(4)));
    const std::unique_ptr<CSearchIndex> pOther = OpenIndex();
    // a.chm has changed and c.chm is new, so two files are indexed and b.chm is left alone.
    EXPECT_EQ(pOther->Refresh().nFilesIndexed, 2);
    // The fixture's index stayed open through the other object's refresh. Topic lengths it had
    // kept from before would give an order that differs from the fresh bm25 scores.
    check();
    // And its own refresh likewise.
    WriteHelp("b.chm", topics(2));
    Refresh();
    check();
}

// Help files in German, English and French: words fold in every script and find their
// word forms in the language of each file.
class WordFormsTest : public SearchIndexTest
{
protected:
    // Windows language identifiers, as a help file states them; the index picks the stemming of
    // the file's words by them.
    static constexpr std::uint32_t kGerman = 0x0407;
    static constexpr std::uint32_t kEnglish = 0x0409;
    static constexpr std::uint32_t kFrench = 0x040C;

    void SetUp() override
    {
        SearchIndexTest::SetUp();
        WriteHelp("de.chm",
            { { "/ventil.htm", "Ventile", "Die Ventile der Anlage schließen langsam." },
                { "/haus.htm", "Häuser", "Alle Häuser der Straße." } },
            kGerman);
        WriteHelp("en.chm",
            { { "/valves.htm", "Valves", "Checking valves before the start." },
                { "/valve.htm", "Valve", "One valve is open." }, { "/hauser.htm", "Hauser", "Hauser is a name." },
                { "/greek.htm", "Λάμπα", "Η ΛΆΜΠΑ ανάβει. Ο λόγος." } },
            kEnglish);
        WriteHelp("fr.chm", { { "/vannes.htm", "Vannes", "Les vannes ferment le cœur du circuit." } }, kFrench);
        WriteHelp("none.chm", { { "/x.htm", "X", "valves without a language" } });
        ASSERT_TRUE(Refresh().bSucceeded);
    }
};

TEST_F(WordFormsTest, WordsFindTheirFormsInTheLanguageOfTheirHelpFile)
{
    // Most rows turn on what stemming leaves out. "valve" does not find none.chm, whose "valves"
    // has no stem, while "valves" finds it as the exact word. "hauser" reaches the German "Häuser"
    // by folding its accent and the English name by its spelling.
    const struct
    {
        const char* query;
        Paths found;
    } cases[] = {
        { "valve", { "en.chm:/valve.htm", "en.chm:/valves.htm" } },
        { "Ventil", { "de.chm:/ventil.htm" } },
        { "vanne", { "fr.chm:/vannes.htm" } },
        // A stem names its language: the German stem of "Haus" does not find the English
        // word "Hauser", whose English stem is itself.
        { "haus", { "de.chm:/haus.htm" } },
        { "hauser", { "de.chm:/haus.htm", "en.chm:/hauser.htm" } },
        // Accents fold in every script, and letters written as two are those two.
        { "λαμπα", { "en.chm:/greek.htm" } },
        { "ΛΟΓΟΣ", { "en.chm:/greek.htm" } },
        { "strasse", { "de.chm:/haus.htm" } },
        { "coeur", { "fr.chm:/vannes.htm" } },
        // A phrase finds the forms of its words; a prefix its exact beginnings only.
        { "\"check valve\"", { "en.chm:/valves.htm" } },
        { "valv*", { "en.chm:/valve.htm", "en.chm:/valves.htm", "none.chm:/x.htm" } },
        { "vann*", { "fr.chm:/vannes.htm" } },
        // A help file without a language finds its words as written only.
        { "valves", { "en.chm:/valve.htm", "en.chm:/valves.htm", "none.chm:/x.htm" } },
    };
    for (const auto& c : cases)
        EXPECT_EQ(FoundSorted(c.query), c.found) << c.query;
}

TEST_F(WordFormsTest, AnExactMatchRanksAboveAWordForm)
{
    // valve.htm also matches "valves", but by its stem alone. Just the first hit is checked, so
    // the order among the others stays open.
    EXPECT_EQ(Found("valves").front(), "en.chm:/valves.htm");
    EXPECT_EQ(Found("valve").front(), "en.chm:/valve.htm");
    // Also among other terms, which weigh each term by its rarity.
    EXPECT_EQ(Found("valve open").front(), "en.chm:/valve.htm");
    EXPECT_EQ(Found("valves checking").front(), "en.chm:/valves.htm");
}

TEST_F(WordFormsTest, SnippetsMarkTheFormsFound)
{
    // The page has "vannes" and not the word typed. The mark must cover the page's whole word,
    // found through the French stem.
    const std::vector<SearchHit> hits = Hits("vanne");
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].strTitle, "Vannes");
    EXPECT_EQ(Bracketed(hits[0].snippet), "Les [vannes] ferment le cœur du circuit.");
}

TEST_F(WordFormsTest, TermsCarryTheFormsTheHighlighterMarks)
{
    SearchResult result;
    std::string strError;
    // One term of each kind: a word, a phrase and a prefix, expected back in the order typed.
    ASSERT_TRUE(Index().Search("valves \"die ventile\" valv*", 50, result, strError)) << strError;
    ASSERT_EQ(result.terms.size(), 3u);
    // Every indexed word of the same stem, and the stems themselves.
    EXPECT_EQ(result.terms[0].words, std::vector<std::string> { "valves" });
    // forms runs parallel to words: one list for the single word here, two for the phrase below,
    // where forms[1] belongs to "ventile".
    ASSERT_EQ(result.terms[0].forms.size(), 1u);
    const std::vector<std::string>& forms = result.terms[0].forms[0];
    // "valve" is a word on a page, while "valv" is a bare stem that no page holds.
    for (const char* form : { "valve", "valv" })
        EXPECT_NE(std::find(forms.begin(), forms.end(), form), forms.end()) << form;
    ASSERT_EQ(result.terms[1].forms.size(), 2u);
    EXPECT_NE(std::find(result.terms[1].forms[1].begin(), result.terms[1].forms[1].end(), "ventil"),
        result.terms[1].forms[1].end());
    // A prefix is matched as written.
    EXPECT_TRUE(result.terms[2].forms.empty());
}

TEST_F(WordFormsTest, AChangedHelpFileIsStemmedInItsNewLanguage)
{
    // The same file now in French: its old English words go, its French ones come.
    WriteHelp("en.chm", { { "/vanne.htm", "Vanne", "Une vanne ouverte." } }, kFrench);
    ASSERT_TRUE(Refresh().bSucceeded);
    EXPECT_EQ(FoundSorted("vannes"), (Paths { "en.chm:/vanne.htm", "fr.chm:/vannes.htm" }));
    // none.chm still holds "valves", but without a language it has no stem that "valve" could
    // reach, so nothing is left to find.
    EXPECT_EQ(FoundSorted("valve"), Paths {});
    // The file's old topics were deleted as they were stemmed: FTS5 finds its data whole.
    sqlite3* pDb = nullptr;
    std::string strError;
    ASSERT_EQ(sqlite3_open(IndexPath().c_str(), &pDb), SQLITE_OK);
    // Without the index's tokenizer on this connection FTS5 could not work on the table.
    ASSERT_TRUE(RegisterIndexTokenizer(pDb, strError)) << strError;
    // Entries left behind by a delete that stemmed the old text in the new language would make
    // this check report corruption.
    EXPECT_EQ(
        sqlite3_exec(pDb, "INSERT INTO topic(topic) VALUES('integrity-check')", nullptr, nullptr, nullptr), SQLITE_OK)
        << sqlite3_errmsg(pDb);
    sqlite3_close(pDb);
}

// Leaves forms empty, which suits queries on help files without a language, such as those of
// SnippetPartsTest.
MatchedTerm Term(std::string strText, std::vector<std::string> words, bool bPhrase = false, bool bPrefix = false)
{
    return { std::move(strText), std::move(words), bPhrase, bPrefix };
}

// Topics short enough that a snippet is the whole body.
class SnippetPartsTest : public SearchIndexTest
{
protected:
    void SetUp() override
    {
        SearchIndexTest::SetUp();
        WriteHelp("parts.chm",
            { { "/pump.htm", "Pumps", "A centrifugal pump curve shows the head." },
                { "/valve.htm", "Valves", "Close the check valve first, then the flow and the overflow." },
                { "/cafe.htm", "Gäste", "Ein Café für Gäste." }, { "/ja.htm", "天気", "東京都の天気予報です。" },
                { "/edge.htm", "Edges", "Slowly turns the wheel" },
                { "/title.htm", "Zeppelin", "Nothing else here." } });
        ASSERT_TRUE(Refresh().bSucceeded);
    }

    // Uses the form of Search that also gives the terms matched, where Hits gets the hits alone.
    SearchResult Result(const std::string& strQuery)
    {
        SearchResult result;
        std::string strError;
        EXPECT_TRUE(Index().Search(strQuery, 50, result, strError)) << strQuery << ": " << strError;
        return result;
    }
};

TEST_F(SnippetPartsTest, HitsComeAsPartsWithTheTermsTheIndexMatched)
{
    const struct
    {
        const char* query;
        const char* path; // the hit whose snippet is checked
        const char* snippet; // hits in brackets
        std::vector<MatchedTerm> terms;
    } cases[] = {
        { "pump", "/pump.htm", "A centrifugal [pump] curve shows the head.", { Term("pump", { "pump" }) } },
        { "head curve", "/pump.htm", "A centrifugal pump [curve] shows the [head].",
            { Term("head", { "head" }), Term("curve", { "curve" }) } },
        { "centrifugal pump", "/pump.htm", "A [centrifugal] [pump] curve shows the head.",
            { Term("centrifugal", { "centrifugal" }), Term("pump", { "pump" }) } },
        { "\"check valve\"", "/valve.htm", "Close the [check valve] first, then the flow and the overflow.",
            { Term("check valve", { "check", "valve" }, true) } },
        // A prefix finds words that begin so, not words that hold it.
        { "flo*", "/valve.htm", "Close the check valve first, then the [flow] and the overflow.",
            { Term("flo", { "flo" }, false, true) } },
        { "\"check va\"*", "/valve.htm", "Close the [check valve] first, then the flow and the overflow.",
            { Term("check va", { "check", "va" }, true, true) } },
        // Accents and case fold both ways; the snippet keeps the page's spelling.
        { "cafe GASTE", "/cafe.htm", "Ein [Café] für [Gäste].",
            { Term("cafe", { "cafe" }), Term("GASTE", { "gaste" }) } },
        { "CAFÉ", "/cafe.htm", "Ein [Café] für Gäste.", { Term("CAFÉ", { "cafe" }) } },
        // Chinese and Japanese text: one character a word, a run found as one hit.
        { "天気", "/ja.htm", "東京都の[天気]予報です。", { Term("天気", { "天", "気" }) } },
        { "京都", "/ja.htm", "東[京都]の天気予報です。", { Term("京都", { "京", "都" }) } },
        // Hits where the snippet begins and ends.
        { "slowly", "/edge.htm", "[Slowly] turns the wheel", { Term("slowly", { "slowly" }) } },
        { "wheel", "/edge.htm", "Slowly turns the [wheel]", { Term("wheel", { "wheel" }) } },
        // Found in the title alone: the snippet has no hit.
        { "zeppelin", "/title.htm", "Nothing else here.", { Term("zeppelin", { "zeppelin" }) } },
        // Punctuation alone is no term.
        { "wheel !!!", "/edge.htm", "Slowly turns the [wheel]", { Term("wheel", { "wheel" }) } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        const SearchResult result = Result(c.query);
        // A term keeps its text as typed and its words as the index folds them: "GASTE" has the
        // word "gaste", "CAFÉ" the word "cafe".
        EXPECT_EQ(result.terms, c.terms);
        // Looks the hit up by path, so the check does not depend on rank or on how many topics
        // match.
        const auto hit = std::find_if(
            result.hits.begin(), result.hits.end(), [&](const SearchHit& h) { return h.strPath == c.path; });
        ASSERT_NE(hit, result.hits.end());
        EXPECT_EQ(hit->strFile, "parts.chm");
        EXPECT_EQ(Bracketed(hit->snippet), c.snippet);
        // An empty part without a hit would not show in the bracketed text, so it is checked for
        // here. Snippets that begin or end with a hit are where one could slip in.
        for (const SnippetPart& part : hit->snippet)
            EXPECT_FALSE(part.strText.empty());
    }
}

TEST_F(SnippetPartsTest, AQueryWithoutHitsStillSaysItsTerms)
{
    SearchResult result = Result("zebra \"no such\"");
    EXPECT_TRUE(result.hits.empty());
    EXPECT_EQ(result.terms,
        (std::vector<MatchedTerm> { Term("zebra", { "zebra" }), Term("no such", { "no", "such" }, true) }));
    // Blank text and bare punctuation hold no word. That is no error, which Result would report,
    // just an empty answer.
    for (const char* query : { "", "   ", "!!!", "\"\"" }) {
        SCOPED_TRACE(query);
        result = Result(query);
        EXPECT_TRUE(result.hits.empty());
        EXPECT_TRUE(result.terms.empty());
    }
}

TEST_F(SnippetPartsTest, ARaisedCancelStopsTheSearch)
{
    // Raised before the call, so the outcome does not hang on timing. A cancelled search returns
    // false with an error text, whereas a cancelled refresh sets bCancelled and leaves strError
    // empty.
    std::atomic<bool> bCancel { true };
    SearchResult result;
    std::string strError;
    EXPECT_FALSE(Index().Search("the", 50, result, strError, &bCancel));
    EXPECT_TRUE(result.hits.empty());
    EXPECT_FALSE(strError.empty());
    // The index is as good as before.
    bCancel = false;
    // The cancel must not stick to the index object: the same one answers again once the flag is
    // down.
    EXPECT_TRUE(Index().Search("the", 50, result, strError, &bCancel)) << strError;
    EXPECT_FALSE(result.hits.empty());
    EXPECT_FALSE(Hits("wheel").empty());
}

TEST_F(SearchIndexTest, TextHoldingTheHitMarksCannotForgeHits)
{
    WriteHelp("a.chm", { { "/a.htm", "T\x02x\x03", "one \x02two\x03 three" } });
    Refresh();
    const std::vector<SearchHit> hits = Hits("three");
    ASSERT_EQ(hits.size(), 1u);
    // Each mark in the page turns into one space. The space after "one" and the replaced \x02 make
    // two, the replaced \x03 and the space before "three" make two more, and "two" is not marked
    // as a hit.
    EXPECT_EQ(Bracketed(hits[0].snippet), "one  two  [three]");
    EXPECT_EQ(hits[0].strTitle, "T x ");
}

TEST_F(SearchIndexTest, RefreshReadsOnlyWhatChanged)
{
    WriteHelp("a.chm", { { "/a.htm", "A", "apple" } });
    WriteHelp("b.chm", { { "/b.htm", "B", "banana" } });
    const std::string strC = WriteHelp("c.chm", { { "/c.htm", "C", "cherry" } });
    RefreshResult result = Refresh();
    EXPECT_TRUE(result.bSucceeded);
    EXPECT_EQ(result.nFilesIndexed, 3);
    // nReads counts what the topic source was asked to read, so it also shows a file that was read
    // for nothing, which the result's counts would not.
    EXPECT_EQ(m_pLog->nReads, 3);

    // Nothing changed.
    result = Refresh();
    EXPECT_TRUE(result.bSucceeded);
    EXPECT_EQ(result.nFilesIndexed + result.nFilesRemoved + result.nFilesSkipped, 0);
    EXPECT_EQ(m_pLog->nReads, 3);

    // One changed (same size, other time), one removed, one added.
    WriteHelp("b.chm", { { "/b.htm", "B", "bananb" } });
    // The first entry is the access time, the second the modification time, set to a fixed second
    // in 2001. "bananb" is as long as "banana", so the time has to give the change away, and a
    // fixed one differs even when both writes fall within the same clock tick.
    const timespec times[2] = { { 0, UTIME_NOW }, { 1000000000, 0 } };
    ASSERT_EQ(::utimensat(AT_FDCWD, m_dir.Path("help/b.chm").c_str(), times, 0), 0);
    std::filesystem::remove(strC);
    // The ending counts in capitals too, while notes.txt, which holds the same kind of content, is
    // passed over for its name.
    WriteHelp("D.CHM", { { "/d.htm", "D", "date" } });
    WriteHelp("notes.txt", { { "/n.htm", "N", "nut" } });
    result = Refresh();
    EXPECT_TRUE(result.bSucceeded);
    // b.chm and D.CHM are the two indexed, which takes the reads from 3 to 5; c.chm is the one
    // removed.
    EXPECT_EQ(result.nFilesIndexed, 2);
    EXPECT_EQ(result.nFilesRemoved, 1);
    EXPECT_EQ(m_pLog->nReads, 5);
    EXPECT_EQ(Found("apple"), Paths { "a.chm:/a.htm" });
    EXPECT_TRUE(Found("banana").empty());
    EXPECT_EQ(Found("bananb"), Paths { "b.chm:/b.htm" });
    EXPECT_TRUE(Found("cherry").empty());
    EXPECT_EQ(Found("date"), Paths { "D.CHM:/d.htm" });
    EXPECT_TRUE(Found("nut").empty());

    // A new index object on the same file remembers all that.
    m_pIndex.reset();
    result = Refresh();
    EXPECT_EQ(result.nFilesIndexed + result.nFilesRemoved, 0);
    EXPECT_EQ(Found("apple"), Paths { "a.chm:/a.htm" });
}

TEST_F(SearchIndexTest, AMissingFolderKeepsTheIndex)
{
    WriteHelp("a.chm", { { "/a.htm", "A", "apple" } });
    Refresh();
    std::filesystem::rename(Folder(), m_dir.Path("elsewhere"));
    // Bypasses the fixture's Refresh, which would fail the test on the error text. If a missing
    // folder counted as an empty one, every file would be taken for removed and its topics
    // dropped.
    const RefreshResult result = Index().Refresh();
    EXPECT_FALSE(result.bSucceeded);
    EXPECT_FALSE(result.strError.empty());
    EXPECT_EQ(Found("apple"), Paths { "a.chm:/a.htm" });
}

TEST_F(SearchIndexTest, DamagedFilesAreRememberedUntilTheyChange)
{
    WriteHelp("good.chm", { { "/g.htm", "G", "grape" } });
    m_dir.Write("help/bad.chm", "DAMAGED");
    RefreshResult result = Refresh();
    // A damaged help file is skipped and does not fail the refresh, unlike a reader failure, which
    // stops it.
    EXPECT_TRUE(result.bSucceeded);
    EXPECT_EQ(result.nFilesIndexed, 1);
    EXPECT_EQ(result.nFilesSkipped, 1);

    result = Refresh();
    EXPECT_EQ(result.nFilesSkipped, 0);
    // One read for each of the two files, both from the first refresh: the damaged one was not
    // tried again while it stayed the same.
    EXPECT_EQ(m_pLog->nReads, 2);

    // Repaired: read again.
    WriteHelp("bad.chm", { { "/b.htm", "B", "blueberry" } });
    result = Refresh();
    EXPECT_EQ(result.nFilesIndexed, 1);
    EXPECT_EQ(Found("blueberry"), Paths { "bad.chm:/b.htm" });

    // Damaged again: its old topics go.
    m_dir.Write("help/bad.chm", "DAMAGED, and longer");
    result = Refresh();
    EXPECT_EQ(result.nFilesSkipped, 1);
    EXPECT_TRUE(Found("blueberry").empty());
    EXPECT_EQ(Found("grape"), Paths { "good.chm:/g.htm" });
}

TEST_F(SearchIndexTest, ReportsProgress)
{
    WriteHelp("a.chm", { { "/a.htm", "A", "apple" } });
    WriteHelp("b.chm", { { "/b.htm", "B", "banana" } });
    std::vector<std::string> seen;
    const RefreshResult result = Index().Refresh([&](const RefreshProgress& progress) {
        EXPECT_EQ(progress.nFilesToIndex, 2);
        seen.push_back(std::to_string(progress.nFilesDone) + " " + progress.strCurrentFile);
    });
    EXPECT_TRUE(result.bSucceeded);
    // Two files give three calls: one before each file, with the number done so far and its name,
    // and a last one with both done and no name.
    EXPECT_EQ(seen, (std::vector<std::string> { "0 a.chm", "1 b.chm", "2 " }));
}

TEST_F(SearchIndexTest, CancelKeepsEveryFileWholeAndTheNextRefreshGoesOn)
{
    for (int i = 0; i < 6; ++i)
        WriteHelp("f" + std::to_string(i) + ".chm", { { "/p.htm", "P", "word" + std::to_string(i) + " common" } });
    std::atomic<bool> bCancel { false };
    // The fake source raises the flag while the refresh is reading, so the cancel comes at a set
    // point of the work and not by the clock.
    m_pLog->pCancelAfter = &bCancel;
    m_pLog->nCancelAfter = 3;
    RefreshResult result = Refresh(&bCancel);
    EXPECT_TRUE(result.bCancelled);
    EXPECT_FALSE(result.bSucceeded);
    EXPECT_LT(result.nFilesIndexed, 6);
    // Each file has one topic, so the hits must equal the files reported: none is in the index
    // uncounted, and none counted is missing.
    EXPECT_EQ(Found("common").size(), static_cast<std::size_t>(result.nFilesIndexed));

    // Detached, so that the source no longer touches bCancel in the refreshes that follow.
    m_pLog->pCancelAfter = nullptr;
    result = Refresh();
    EXPECT_TRUE(result.bSucceeded);
    EXPECT_EQ(Found("common").size(), 6u);

    // Cancelled before it starts: nothing is read.
    bCancel = true;
    WriteHelp("g.chm", { { "/p.htm", "P", "late" } });
    const int nReads = m_pLog->nReads;
    result = Refresh(&bCancel);
    EXPECT_TRUE(result.bCancelled);
    EXPECT_TRUE(Found("late").empty());
    // One read is tolerated, provided its topic does not reach the index, which the search for
    // "late" has just shown.
    EXPECT_LE(m_pLog->nReads - nReads, 1);
}

TEST_F(SearchIndexTest, AReaderFailureStopsTheRefreshAndKeepsTheFilesBeforeIt)
{
    WriteHelp("a.chm", { { "/a.htm", "A", "apple common" } });
    WriteHelp("b.chm", { { "/b.htm", "B", "banana common" } });
    m_dir.Write("help/c.chm", "UNREADABLE");
    WriteHelp("d.chm", { { "/d.htm", "D", "date common" } });
    RefreshResult result = Index().Refresh();
    EXPECT_FALSE(result.bSucceeded);
    EXPECT_NE(result.strError.find("c.chm"), std::string::npos) << result.strError;
    // Files are indexed in the order of their names, so a.chm and b.chm are in when c.chm fails,
    // and d.chm is not. The two stay searchable although the refresh as a whole failed.
    EXPECT_EQ(result.nFilesIndexed, 2);
    EXPECT_EQ(FoundSorted("common"), (Paths { "a.chm:/a.htm", "b.chm:/b.htm" }));

    // The reader works again: the rest is read, the files before it are not.
    WriteHelp("c.chm", { { "/c.htm", "C", "cherry common" } });
    const int nReads = m_pLog->nReads;
    result = Refresh();
    EXPECT_TRUE(result.bSucceeded);
    EXPECT_EQ(result.nFilesIndexed, 2);
    // The two reads are the rewritten c.chm and d.chm, which the failed refresh had left out.
    EXPECT_EQ(m_pLog->nReads - nReads, 2);
    EXPECT_EQ(FoundSorted("common"), (Paths { "a.chm:/a.htm", "b.chm:/b.htm", "c.chm:/c.htm", "d.chm:/d.htm" }));
}

// A process killed while it builds the index (a crash, a power cut) leaves an index that
// opens and searches, with each file in it whole; the next refresh does the rest.
TEST_F(SearchIndexTest, ABuildKilledPartWayLeavesWholeFiles)
{
    // A few MB a file, so that the build has written some files when it dies.
    constexpr int kFiles = 5;
    constexpr int kTopics = 20;
    std::string filler;
    // 150000 bytes a topic and 20 topics make about 3 MB a file. The words start again after
    // w4999, so the text grows but the vocabulary stays at 5000 words.
    for (int i = 0; filler.size() < 150000; ++i)
        filler += "w" + std::to_string(i % 5000) + " ";
    for (int nFile = 0; nFile < kFiles; ++nFile) {
        std::vector<FakeTopic> topics;
        topics.reserve(kTopics);
        for (int nTopic = 0; nTopic < kTopics; ++nTopic)
            topics.push_back(
                { "/p" + std::to_string(nTopic) + ".htm", "P", "file" + std::to_string(nFile) + " " + filler });
        WriteHelp("f" + std::to_string(nFile) + ".chm", topics);
    }

    const pid_t child = ForkIndex([this](CSearchIndex& index) {
        std::string strError;
        if (index.Open(IndexPath(), Folder(), strError)) {
            index.Refresh([](const RefreshProgress& progress) {
                // With 5 files this is the call made when four are done and the fifth is next.
                // SIGKILL cannot be caught, so the child has no chance to commit or close
                // anything.
                if (progress.nFilesDone == kFiles - 1)
                    ::kill(::getpid(), SIGKILL);
            });
        }
        // Reached when the index did not open or the kill never came; the child then exits
        // normally and the check for SIGKILL below fails.
        return 1;
    });
    ASSERT_GE(child, 0);
    int nStatus = 0;
    ASSERT_EQ(::waitpid(child, &nStatus, 0), child);
    ASSERT_TRUE(WIFSIGNALED(nStatus) && WTERMSIG(nStatus) == SIGKILL) << "the build did not get that far";

    int nWhole = 0;
    for (int nFile = 0; nFile < kFiles; ++nFile) {
        // The default limit of 50 lies above the 20 topics of a file, so it cannot make a whole
        // file look partial.
        const std::size_t nHits = Hits("file" + std::to_string(nFile)).size();
        EXPECT_TRUE(nHits == 0 || nHits == kTopics) << "f" << nFile << ".chm: " << nHits << " topics";
        nWhole += nHits == kTopics ? 1 : 0;
    }
    EXPECT_GT(nWhole, 0) << "nothing was kept from before the kill: the files are too small for this test";
    // The writer did not finish: the next refresh checks the whole file first.
    EXPECT_EQ(StateValue("unchecked"), "1");
    const RefreshResult result = Refresh();
    EXPECT_EQ(StateValue("unchecked"), "0");
    EXPECT_TRUE(result.bSucceeded);
    // Files that were whole after the kill are not indexed again: with 3 of the 5 whole, this
    // refresh indexes 2.
    EXPECT_EQ(result.nFilesIndexed, kFiles - nWhole);
    for (int nFile = 0; nFile < kFiles; ++nFile)
        EXPECT_EQ(Hits("file" + std::to_string(nFile)).size(), static_cast<std::size_t>(kTopics)) << nFile;
}

TEST_F(SearchIndexTest, TwoRefreshesAtOnceIndexEachFileOnce)
{
    for (int i = 0; i < 8; ++i)
        WriteHelp("f" + std::to_string(i) + ".chm", { { "/p.htm", "P", "shared text" } });
    // Two objects with connections of their own on one file, as two programs would have.
    std::unique_ptr<CSearchIndex> pFirst = OpenIndex();
    std::unique_ptr<CSearchIndex> pSecond = OpenIndex();
    RefreshResult first;
    RefreshResult second;
    std::thread other([&] { first = pFirst->Refresh(); });
    second = pSecond->Refresh();
    other.join();
    EXPECT_TRUE(first.bSucceeded) << first.strError;
    EXPECT_TRUE(second.bSucceeded) << second.strError;
    // How the files are shared out is left to chance. The sum, and the reads in the log both
    // objects share, must be 8, so a file handled twice would show.
    EXPECT_EQ(first.nFilesIndexed + second.nFilesIndexed, 8);
    EXPECT_EQ(m_pLog->nReads, 8);
    std::vector<SearchHit> hits;
    std::string strError;
    EXPECT_TRUE(pFirst->Search("shared", 50, hits, strError));
    EXPECT_EQ(hits.size(), 8u);
}

// Processes that start at once on an index that is new, or of another layout, as five
// first searches of the command line do: one makes the index, the others wait for it or
// use what is there, and all of them answer.
TEST_F(SearchIndexTest, FirstSearchesOfSeveralProcessesAtOnceAllAnswer)
{
    for (int i = 0; i < 8; ++i)
        WriteHelp("f" + std::to_string(i) + ".chm", { { "/p.htm", "P", "shared text" } });
    for (const char* before : { "new", "another layout" }) {
        for (int nRound = 0; nRound < 3; ++nRound) {
            SCOPED_TRACE(std::string(before) + ", round " + std::to_string(nRound));
            // Closes the index before its folder is deleted, so the next round does not go on with
            // a connection to files that are gone.
            m_pIndex.reset();
            std::filesystem::remove_all(m_dir.Path("cache"));
            if (std::string(before) == "another layout") {
                Refresh();
                // Closed before the version is changed from outside, and also before the forks
                // below, since children must not inherit an open connection.
                m_pIndex.reset();
                sqlite3* pDb = nullptr;
                ASSERT_EQ(sqlite3_open(IndexPath().c_str(), &pDb), SQLITE_OK);
                // user_version is a number SQLite stores in the file for the program's own use.
                // Changing it makes a good index count as one of another layout.
                sqlite3_exec(pDb, "PRAGMA user_version = 99", nullptr, nullptr, nullptr);
                sqlite3_close(pDb);
            }
            std::vector<pid_t> children;
            // All five are started before any is waited for, so that they meet at the index.
            for (int nChild = 0; nChild < 5; ++nChild) {
                const pid_t child = ForkIndex([this, nChild](CSearchIndex& index) {
                    std::string strError;
                    std::vector<SearchHit> hits;
                    bool bOk = index.Open(IndexPath(), Folder(), strError);
                    if (bOk) {
                        const RefreshResult result = index.Refresh();
                        bOk = result.bSucceeded;
                        strError = result.strError;
                    }
                    // The eight hits are asked of every child, so one that found the index still
                    // being filled and answered early would fail.
                    bOk = bOk && index.Search("shared", 50, hits, strError) && hits.size() == 8;
                    // A failed gtest check in the child would not reach the parent, so the child
                    // tells its story on stderr and its outcome by exit status.
                    if (!bOk)
                        std::fprintf(stderr, "process %d: %s (%zu hits)\n", nChild, strError.c_str(), hits.size());
                    return bOk ? 0 : 1;
                });
                ASSERT_GE(child, 0);
                children.push_back(child);
            }
            // Every child must have ended before the next round deletes the cache folder.
            for (const pid_t child : children) {
                int nStatus = 0;
                ASSERT_EQ(::waitpid(child, &nStatus, 0), child);
                EXPECT_TRUE(WIFEXITED(nStatus) && WEXITSTATUS(nStatus) == 0);
            }
        }
    }
}

// The index's names are never followed: what a link there names (another program's
// database, a pipe standing in for a device) is left as it was, and the index is made
// anew beside it.
TEST_F(SearchIndexTest, LinksAndPipesAtTheIndexNamesAreNotWrittenThrough)
{
    WriteHelp("a.chm", { { "/a.htm", "A", "apple" } });
    const struct
    {
        const char* name;
        const char* suffix; // of the index's name that is taken
        bool bPipe; // a pipe (at the name, or named by the link), else a database
        bool bLink;
    } cases[] = {
        { "a link to another program's database", "", false, true },
        { "a link to a pipe", "", true, true },
        { "a pipe", "", true, false },
        { "a link as the write-ahead log", "-wal", false, true },
        { "a link as the journal", "-journal", false, true },
        { "a link as the lock", ".lock", false, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_pIndex.reset();
        std::filesystem::remove_all(m_dir.Path("cache"));
        std::filesystem::remove_all(m_dir.Path("other"));
        m_dir.MakeDir("cache/t7helper");
        m_dir.MakeDir("other");
        std::string strTarget = m_dir.Path("other/target");
        if (c.bPipe) {
            ASSERT_EQ(::mkfifo(strTarget.c_str(), 0600), 0);
        } else {
            sqlite3* pDb = nullptr;
            ASSERT_EQ(sqlite3_open(strTarget.c_str(), &pDb), SQLITE_OK);
            sqlite3_exec(pDb, "CREATE TABLE t(x); INSERT INTO t VALUES(1)", nullptr, nullptr, nullptr);
            sqlite3_close(pDb);
        }
        // A pipe is not read for a later comparison: with no writer on it, opening it for reading
        // would block.
        const std::string strBefore = c.bPipe ? std::string() : ReadWholeFile(strTarget);
        const std::string strName = IndexPath() + c.suffix;
        if (c.bLink) {
            ASSERT_EQ(::symlink(strTarget.c_str(), strName.c_str()), 0);
        } else {
            // A pipe at the index's own name needs no target, and "other" is expected to be empty
            // at the end of that case.
            std::filesystem::remove(strTarget);
            ASSERT_EQ(::mkfifo(strName.c_str(), 0600), 0);
        }

        // The index is opened here for the first time since its name was taken, so both the
        // opening and the writing have to cope with what is there.
        ASSERT_TRUE(Refresh().bSucceeded);
        EXPECT_EQ(Found("apple"), Paths { "a.chm:/a.htm" });
        if (c.bLink && !c.bPipe) {
            EXPECT_EQ(ReadWholeFile(strTarget), strBefore);
        }
        // Also catches files SQLite might put beside the link's target, such as a journal named
        // after it, even when the target's own bytes are unchanged.
        EXPECT_EQ(FolderEntries(m_dir.Path("other")),
            c.bLink ? std::vector<std::string> { "target" } : std::vector<std::string> {});
        struct stat st
        {
        };
        // lstat looks at the name itself and not at what a link there points to. The log and the
        // journal may be gone by now, so a missing name is fine, but one that exists must be a
        // regular file.
        if (::lstat(strName.c_str(), &st) == 0) {
            EXPECT_TRUE(S_ISREG(st.st_mode)) << strName;
        }
    }
}

TEST_F(SearchIndexTest, AFolderAtTheIndexNameIsAnErrorInOurWords)
{
    // A folder at the name of the write-ahead log is enough to make Open fail, even though the
    // name of the index file itself is free.
    m_dir.MakeDir("cache/t7helper/search.db-wal");
    CSearchIndex index;
    std::string strError;
    EXPECT_FALSE(index.Open(IndexPath(), Folder(), strError));
    EXPECT_NE(strError.find("search index"), std::string::npos) << strError;
}

TEST_F(SearchIndexTest, NotOpenIsAnError)
{
    // Never opened: both calls must report that in their results and not touch a database that is
    // not there.
    CSearchIndex index;
    std::vector<SearchHit> hits;
    std::string strError;
    EXPECT_FALSE(index.Search("x", 10, hits, strError));
    EXPECT_FALSE(strError.empty());
    EXPECT_FALSE(index.Refresh().bSucceeded);
}

TEST_F(SearchIndexTest, CreatesItsFolderForTheUserOnly)
{
    m_dir.MakeDir("cache/T7Helper"); // another folder, whatever its name looks like
    Index();
    struct stat st
    {
    };
    ASSERT_EQ(::stat(m_dir.Path("cache/t7helper").c_str(), &st), 0);
    // The mask removes the file type bits. 0700 leaves group and others without access to the
    // folder that holds the index.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST(SearchIndexPath, LivesInTheUsersCacheNamedByTheFolder)
{
    const char* pOld = std::getenv("XDG_CACHE_HOME");
    // Copied because setenv may invalidate the text getenv points to; from here on pOld just tells
    // whether the variable was set.
    const std::string strOld = pOld ? pOld : "";
    ::setenv("XDG_CACHE_HOME", "/tmp/xdg-cache", 1);
    const std::string strA = DefaultIndexPath("/nonexistent/help/a");
    EXPECT_EQ(strA.rfind("/tmp/xdg-cache/t7helper/search-", 0), 0u) << strA;
    EXPECT_EQ(strA.substr(strA.size() - 3), ".db");
    // A slash at the end names the same folder, so it must lead to the same index and not to a
    // second one.
    EXPECT_EQ(DefaultIndexPath("/nonexistent/help/a/"), strA);
    EXPECT_NE(DefaultIndexPath("/nonexistent/help/b"), strA);
    ::setenv("XDG_CACHE_HOME", "relative", 1);
    ::setenv("HOME", "/home/someone", 1);
    // The XDG rules have a relative XDG_CACHE_HOME ignored, so the path falls back to .cache under
    // HOME.
    EXPECT_EQ(DefaultIndexPath("/x").rfind("/home/someone/.cache/t7helper/search-", 0), 0u);
    // A variable that was not set before is removed again, not left as an empty string.
    if (pOld)
        ::setenv("XDG_CACHE_HOME", strOld.c_str(), 1);
    else
        ::unsetenv("XDG_CACHE_HOME");
}

// The index file is a cache: whatever is found there instead of a good index goes.
class DamagedIndexTest : public SearchIndexTest
{
protected:
    // Leaves the index closed, so a test can damage the file on disk with no connection open on
    // it.
    void BuildGoodIndex()
    {
        for (int i = 0; i < 20; ++i)
            WriteHelp("f" + std::to_string(i) + ".chm",
                { { "/p.htm", "Page " + std::to_string(i), std::string(2000, 'x') + " kiwi " + std::to_string(i) } });
        Refresh();
        ASSERT_EQ(Found("kiwi").size(), 20u);
        m_pIndex.reset();
    }

    void ExpectRebuilt()
    {
        // The help folder is as the index last saw it, so a good index would need no reads. Twenty
        // reads therefore show that the old index was given up and every help file read again.
        const int nReads = m_pLog->nReads;
        const RefreshResult result = Refresh();
        EXPECT_TRUE(result.bSucceeded);
        EXPECT_EQ(Found("kiwi").size(), 20u);
        EXPECT_EQ(m_pLog->nReads - nReads, 20);
    }

    // This connection lacks the index's tokenizer, so the statements must keep to tables that do
    // without it, such as state and topic_data.
    void RunSql(const std::string& sql)
    {
        sqlite3* pDb = nullptr;
        ASSERT_EQ(sqlite3_open(IndexPath().c_str(), &pDb), SQLITE_OK);
        char* pError = nullptr;
        // pError is streamed on failure alone, when SQLite has set it; after success it is still
        // null, which sqlite3_free accepts.
        EXPECT_EQ(sqlite3_exec(pDb, sql.c_str(), nullptr, nullptr, &pError), SQLITE_OK) << pError;
        sqlite3_free(pError);
        sqlite3_close(pDb);
    }
};

TEST_F(DamagedIndexTest, GarbageIsReplaced)
{
    BuildGoodIndex();
    // Without SQLite's header the file is no database at all, the plainest kind of damage.
    m_dir.Write("cache/t7helper/search.db", std::string(10000, 'G'));
    ExpectRebuilt();
}

TEST_F(DamagedIndexTest, AnEmptyFileIsReplaced)
{
    BuildGoodIndex();
    // SQLite takes an empty file for a new, valid database, so there is no error to go by; the
    // index has to notice that its tables are missing.
    m_dir.Write("cache/t7helper/search.db", "");
    ExpectRebuilt();
}

TEST_F(DamagedIndexTest, ATruncatedIndexIsReplaced)
{
    BuildGoodIndex();
    const auto nSize = std::filesystem::file_size(IndexPath());
    // The header and the first pages stay, so the file still begins like a database while the
    // pages past the cut are gone.
    std::filesystem::resize_file(IndexPath(), nSize / 2);
    ExpectRebuilt();
}

// A file that was closed cleanly is not read whole at every start: damage inside it that
// opening does not show is found by the first answer that reads it, or by the check that
// follows a writer that did not finish.
TEST_F(DamagedIndexTest, AnOverwrittenPageAfterAnUnfinishedWriterIsReplaced)
{
    BuildGoodIndex();
    // Sets by hand the mark that a killed build leaves behind.
    RunSql("UPDATE state SET value = 1 WHERE name = 'unchecked'");
    const auto nSize = std::filesystem::file_size(IndexPath());
    // Opened for reading as well, because writing alone would truncate the file to nothing.
    std::fstream file(IndexPath(), std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(static_cast<std::streamoff>(nSize / 2));
    // With pages of 4096 bytes, 8192 bytes cover at least one whole page wherever they begin.
    const std::string noise(8192, '\x5A');
    file.write(noise.data(), static_cast<std::streamsize>(noise.size()));
    // Flushes the noise to the file before the index reads it.
    file.close();
    ExpectRebuilt();
}

TEST_F(DamagedIndexTest, DamagedFullTextDataIsReplacedAfterTheAnswerThatFoundIt)
{
    BuildGoodIndex();
    // Valid b-trees, nonsense in FTS5's own records.
    RunSql("UPDATE topic_data SET block = x'0102030405060708' WHERE id > 10");
    EXPECT_TRUE(Refresh().bSucceeded); // nothing changed, nothing read
    std::vector<SearchHit> hits;
    std::string strError;
    // This search is the first to read the damaged records. Its failure is what lets the next
    // refresh know that unchanged help files must be read again.
    EXPECT_FALSE(Index().Search("kiwi", 50, hits, strError));
    ExpectRebuilt();
}

TEST_F(DamagedIndexTest, DamageFoundBySearchEmptiesTheIndexForTheNextRefresh)
{
    BuildGoodIndex();
    Index(); // opened while still good
    // FTS5 keeps its averages and its structure under ids 1 and 10. Sparing those confines the
    // damage to the term data, which is read when a query needs it.
    RunSql("UPDATE topic_data SET block = x'0102030405060708' WHERE id > 10");
    std::vector<SearchHit> hits;
    std::string strError;
    EXPECT_FALSE(Index().Search("kiwi", 50, hits, strError));
    EXPECT_FALSE(strError.empty());
    EXPECT_TRUE(hits.empty());
    ExpectRebuilt();
}

TEST_F(DamagedIndexTest, SqliteWordsReachTheUserInOurs)
{
    BuildGoodIndex();
    Index();
    RunSql("UPDATE topic_data SET block = x'0102030405060708' WHERE id > 10");
    // Another process refreshes: the damage cannot be cleared now.
    platform::FileHandle lock = platform::OpenFile(IndexPath() + ".lock", platform::OpenMode::ReadWrite, true);
    ASSERT_TRUE(lock.IsOpen());
    // Holding this lock stands for a refresh in progress, which keeps the failing search from
    // emptying the index itself.
    ASSERT_TRUE(platform::TryLockFile(lock.Get()));
    std::vector<SearchHit> hits;
    std::string strError;
    EXPECT_FALSE(Index().Search("kiwi", 50, hits, strError));
    EXPECT_EQ(strError.rfind("the search index could not be read: ", 0), 0u) << strError;
    // Given back before the rebuild, whose refresh needs the same lock.
    platform::UnlockFile(lock.Get());
    // The failed answer has the next refresh check the file, and rebuild it.
    ExpectRebuilt();
}

TEST_F(DamagedIndexTest, OtherLayoutsAreReplaced)
{
    // 0 is what SQLite reports for a file in which no version was ever set, so it must not pass
    // for a known layout either.
    for (const char* sql : { "PRAGMA user_version = 99", "PRAGMA user_version = 0" }) {
        SCOPED_TRACE(sql);
        BuildGoodIndex();
        RunSql(sql);
        ExpectRebuilt();
        m_pIndex.reset();
    }
    // Some other program's database, with no version at all.
    std::filesystem::remove(IndexPath());
    // sqlite3_open creates the missing file, so this leaves a sound database that has none of the
    // index's tables.
    RunSql("CREATE TABLE mine(x); INSERT INTO mine VALUES(1)");
    EXPECT_EQ(Refresh().nFilesIndexed, 20);
}

} // namespace
