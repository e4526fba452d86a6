/*
 * Builds real help files in a temporary folder, indexes them with CSearchIndex and checks what a
 * search finds. SetUp makes four files, in German, Russian, Japanese and one without a language;
 * the tests then refresh the index and look at the hits. Index() opens the index but does not
 * refresh it, so a test must call Refresh before Hits or Found can return anything. The last test
 * works on a folder and an index of its own and turns to the fixture's only at the end.
 */
#include "core/search/CSearchIndex.h"

#include "support/ChmFixture.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace {

// An empty title leaves the title element out altogether, so that the fallbacks for a page's name
// come into play.
std::string Page(const std::string& strTitle, const std::string& strBody, const std::string& strHead = {})
{
    return "<html><head>" + strHead + (strTitle.empty() ? "" : "<title>" + strTitle + "</title>") + "</head><body>"
        + strBody + "</body></html>";
}

// Help files in three code pages, made by chmcmd, searched through the real reader.
class ChmSearchTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_strFolder = m_dir.MakeDir("help");

        ChmRecipe german;
        german.dwLcid = 0x0407;
        german.pages = {
            { "inst.htm",
                EncodeInCodePage(Page("Installation der Geräte",
                                     "<h1>Übersicht</h1><p>Einstellungen für Café-Gäste.</p>"
                                     "<script>var hidden = 'scriptword';</script>"),
                    "CP1252") },
            // A page's own charset wins over the language's code page.
            { "utf8.htm", Page("Maße", "<p>Größe und Straße</p>", "<meta charset=\"utf-8\">") },
        };
        german.extraFiles = { { "style.css", "body { cssword: 1 }" } };
        Build(german, "de.chm");

        ChmRecipe russian;
        russian.dwLcid = 0x0419;
        // a.htm has no title of its own, so hits show its contents entry. sub/b.htm has one, and
        // hits show that, not its contents entry "Другое".
        russian.pages = { { "a.htm", EncodeInCodePage(Page("", "<p>Поиск по всем файлам справки</p>"), "CP1251") },
            { "sub/b.htm", EncodeInCodePage(Page("Установка", "<p>Установка программы</p>"), "CP1251") } };
        russian.strContents
            = EncodeInCodePage(SitemapOf({ { "Справка о поиске", "a.htm" }, { "Другое", "sub/b.htm" } }), "CP1251");
        Build(russian, "ru.chm");

        ChmRecipe japanese;
        japanese.dwLcid = 0x0411;
        japanese.pages = { { "j.htm",
            EncodeInCodePage(Page("東京の天気", "<p>東京都の天気予報です。カタカナとひらがな。</p>"), "CP932") } };
        Build(japanese, "ja.chm");

        ChmRecipe untitled;
        untitled.pages = { { "dir/Plain.HTM", Page("", "<p>nothing names this page</p>") } };
        Build(untitled, "plain.chm");
    }

    void Build(const ChmRecipe& recipe, const std::string& strName)
    {
        // The finished file is moved into the searched folder under its own name. A failed ASSERT
        // returns from Build alone; SetUp goes on with the next file.
        const std::string strPath = BuildChm(m_dir, recipe, strName);
        ASSERT_FALSE(strPath.empty());
        std::filesystem::rename(strPath, m_strFolder + "/" + strName);
    }

    // Opens the index at first use. m_bOpen is set even if that fails, so the error is reported
    // once. EXPECT is used because a fatal ASSERT cannot stand in a function that returns a value.
    CSearchIndex& Index()
    {
        if (!m_bOpen) {
            std::string strError;
            EXPECT_TRUE(m_index.Open(m_dir.Path("index.db"), m_strFolder, strError)) << strError;
            m_bOpen = true;
        }
        return m_index;
    }

    std::vector<SearchHit> Hits(const std::string& strQuery)
    {
        std::vector<SearchHit> hits;
        std::string strError;
        EXPECT_TRUE(Index().Search(strQuery, 50, hits, strError)) << strError;
        return hits;
    }

    // Turns each hit into "file:path:title", as in "ja.chm:/j.htm:東京の天気", and sorts them, so the
    // comparisons do not depend on ranking.
    std::vector<std::string> Found(const std::string& strQuery)
    {
        std::vector<std::string> found;
        for (const SearchHit& hit : Hits(strQuery))
            found.push_back(hit.strFile + ":" + hit.strPath + ":" + hit.strTitle);
        std::sort(found.begin(), found.end());
        return found;
    }

    TempDir m_dir;
    std::string m_strFolder;
    // Declared after m_dir and so destroyed before it, since the database lies in that folder.
    CSearchIndex m_index;
    bool m_bOpen = false;
    // Tells the damage test whether its first refresh, which also reads the four fixture files, is
    // done.
    bool m_bRefreshed = false;
};

using FoundList = std::vector<std::string>;

TEST_F(ChmSearchTest, IndexesPagesInTheirCodePages)
{
    const RefreshResult result = Index().Refresh();
    ASSERT_TRUE(result.bSucceeded) << result.strError;
    EXPECT_EQ(result.nFilesIndexed, 4);
    EXPECT_EQ(result.nFilesSkipped, 0);

    const struct
    {
        const char* query;
        FoundList found;
    } cases[] = {
        { "ubersicht", { "de.chm:/inst.htm:Installation der Geräte" } },
        { "gerate cafe", { "de.chm:/inst.htm:Installation der Geräte" } },
        { "Straße", { "de.chm:/utf8.htm:Maße" } },
        { "поиск справки", { "ru.chm:/a.htm:Справка о поиске" } },
        // No <title>: the contents file names the page, also below a folder.
        { "установка", { "ru.chm:/sub/b.htm:Установка" } },
        { "天気予報", { "ja.chm:/j.htm:東京の天気" } },
        { "京都", { "ja.chm:/j.htm:東京の天気" } },
        { "カタカナ", { "ja.chm:/j.htm:東京の天気" } },
        // Neither title nor contents: the path.
        { "nothing", { "plain.chm:/dir/Plain.HTM:/dir/Plain.HTM" } },
        // Scripts and style sheets are no page text.
        { "scriptword", {} },
        { "cssword", {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        EXPECT_EQ(Found(c.query), c.found);
    }
    // The snippet must have "天気" as a flagged part of its own, though the page writes it without
    // spaces around it.
    const std::vector<SearchHit> hits = Hits("天気");
    ASSERT_FALSE(hits.empty());
    EXPECT_NE(
        std::find(hits[0].snippet.begin(), hits[0].snippet.end(), SnippetPart { "天気", true }), hits[0].snippet.end());
}

TEST_F(ChmSearchTest, DamagedHelpFilesAreSkippedAndRememberedUntilTheyChange)
{
    const std::string strGood = m_strFolder + "/plain.chm";
    for (ChmDamage damage : AllChmDamages()) {
        if (damage == ChmDamage::Directory)
            continue; // a folder is no *.chm file to list
        SCOPED_TRACE(ChmDamageName(damage));
        const std::string strBad = MakeDamagedChm(m_dir, strGood, damage, "bad.chm");
        ASSERT_FALSE(strBad.empty());
        std::filesystem::rename(strBad, m_strFolder + "/zz-bad.chm");
        // The first round reads the four fixture files and the damaged one, 4 + 1 = 5; in later
        // rounds only the damaged one is new.
        RefreshResult result = Index().Refresh();
        EXPECT_TRUE(result.bSucceeded) << result.strError;
        // Some damage still leaves pages to read; none stops the refresh.
        EXPECT_EQ(result.nFilesIndexed + result.nFilesSkipped, m_bRefreshed ? 1 : 5);
        m_bRefreshed = true;
        // Nothing has changed since, so a skipped file must not be read again either.
        result = Index().Refresh();
        EXPECT_EQ(result.nFilesIndexed + result.nFilesSkipped, 0);
        EXPECT_EQ(Found("京都").size(), 1u);
        // Takes the file out of folder and index, so that the next round's damaged file, under the
        // same name, is new again.
        std::filesystem::remove(m_strFolder + "/zz-bad.chm");
        EXPECT_EQ(Index().Refresh().nFilesRemoved, 1);
    }
}

// A real help file with a title in its code page, whose pages share a navigation table and
// a footer: hits name the file by its title, and snippets come from each page's own text.
TEST_F(ChmSearchTest, HitsNameTheFileByItsTitleAndSnippetsLeaveTheBarsOut)
{
    // Kept apart from the fixture's folder, so that the search for "воду" meets these four pages
    // alone.
    const std::string strFolder = m_dir.MakeDir("titled");
    ChmRecipe recipe;
    recipe.dwLcid = 0x0419;
    recipe.strTitle = EncodeInCodePage("Справочник насосов", "CP1251");
    for (int i = 0; i < 4; ++i) {
        const std::string strName = "p" + std::to_string(i) + ".htm";
        recipe.pages.push_back({ strName,
            EncodeInCodePage(Page("Насос " + std::to_string(i),
                                 "<table><tr><td><a href=\"p0.htm\">Начало</a></td><td><a href=\"p1.htm\">Далее</a>"
                                 "</td></tr></table><p>Насос номер "
                                     + std::to_string(i) + " качает воду.</p><p>&copy; Trovent, насос и вода</p>"),
                "CP1251") });
    }
    const std::string strPath = BuildChm(m_dir, recipe, "titled.chm");
    ASSERT_FALSE(strPath.empty());
    std::filesystem::rename(strPath, strFolder + "/titled.chm");

    CSearchIndex index;
    std::string strError;
    ASSERT_TRUE(index.Open(m_dir.Path("titled.db"), strFolder, strError)) << strError;
    ASSERT_TRUE(index.Refresh().bSucceeded);
    std::vector<SearchHit> hits;
    ASSERT_TRUE(index.Search("воду", 10, hits, strError)) << strError;
    ASSERT_EQ(hits.size(), 4u);
    for (const SearchHit& hit : hits) {
        SCOPED_TRACE(hit.strPath);
        EXPECT_EQ(hit.strFileTitle, "Справочник насосов");
        // A snippet comes in parts; joined, it must start with the page's own paragraph, which
        // shows that the navigation before it is gone.
        std::string snippet;
        for (const SnippetPart& part : hit.snippet)
            snippet += part.strText;
        EXPECT_EQ(snippet.find("Насос номер"), 0u) << snippet;
        EXPECT_EQ(snippet.find("Trovent"), std::string::npos) << snippet;
        EXPECT_EQ(snippet.find("Далее"), std::string::npos) << snippet;
    }
    // The files of the fixture name no title.
    ASSERT_TRUE(Index().Refresh().bSucceeded);
    // "京都" is in ja.chm alone, and its recipe sets no strTitle, so the file title stays empty.
    hits = Hits("京都");
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].strFileTitle, "");
}

} // namespace
