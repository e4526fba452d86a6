// The topics the index reads from real help files (made by chmcmd): pages decoded as the
// viewer decodes them, web archives by their page, titles from the contents file where a
// page has none, also when #SYSTEM names that file in the file's old code page.

#include "core/search/CChmTopicSource.h"
#include "core/search/CSearchIndex.h"

#include "support/ChmFixture.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>

namespace {

std::string Page(const std::string& strTitle, const std::string& strBody)
{
    return "<html><head>" + (strTitle.empty() ? "" : "<title>" + strTitle + "</title>") + "</head><body>" + strBody
        + "</body></html>";
}

class ChmTopicSourceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_strFolder = m_dir.MakeDir("help");
        // Pages in UTF-8 that declare no charset, in files whose language names a Windows
        // code page.
        Build("fr.chm", 0x040C, { { "t.htm", Page("Température", "<p>Réglage de la température</p>") } });
        Build("el.chm", 0x0408, { { "t.htm", Page("Θερμοκρασία", "<p>Ρύθμιση της θερμοκρασίας</p>") } });
        Build("ru.chm", 0x0419, { { "t.htm", Page("Температура", "<p>Настройка температуры</p>") } });
        Build("ja.chm", 0x0411, { { "t.htm", Page("温度", "<p>温度の設定です。</p>") } });
        // The same in the file's code page still reads so.
        Build("fr1252.chm", 0x040C, { { "t.htm", Page("Temp\xE9rature ancienne", "<p>Ancien r\xE9gulateur</p>") } });
        // A web archive as the only page.
        Build("mht.chm", 0x0409,
            { { "doc.mht",
                "Content-Type: multipart/related; boundary=\"b\"\r\n\r\n--b\r\nContent-Type: text/html; "
                "charset=utf-8\r\nContent-Transfer-Encoding: quoted-printable\r\n\r\n"
                "<html><head><title>Archive</title></head><body><p>Gr=C3=B6=C3=9Fe im Archiv</p></body></html>\r\n"
                "--b--\r\n" } });
        // A page without a title; the contents file that names it is named in GBK by #SYSTEM.
        ChmRecipe chinese;
        chinese.dwLcid = 0x0804;
        chinese.pages = { { "a.htm", Page("", "<p>没有标题的页面</p>") } };
        chinese.strContentsName = "目录.hhc";
        chinese.strContents = SitemapOf({ { "说明", "a.htm" } });
        const std::string strPath = BuildChm(m_dir, chinese, "zh.chm");
        ASSERT_FALSE(strPath.empty());
        ASSERT_TRUE(RewriteChmRecordText(strPath, "/#SYSTEM", "目录.hhc", "\xC4\xBF\xC2\xBC.hhc"));
        Move(strPath, "zh.chm");
    }

    void Build(
        const std::string& strName, std::uint32_t dwLcid, const std::vector<std::pair<std::string, std::string>>& pages)
    {
        ChmRecipe recipe;
        recipe.dwLcid = dwLcid;
        recipe.pages = pages;
        const std::string strPath = BuildChm(m_dir, recipe, strName);
        ASSERT_FALSE(strPath.empty());
        Move(strPath, strName);
    }

    void Move(const std::string& strPath, const std::string& strName)
    {
        std::filesystem::rename(strPath, m_strFolder + "/" + strName);
    }

    TempDir m_dir;
    std::string m_strFolder;
};

TEST_F(ChmTopicSourceTest, TopicsAreReadAsTheViewerShowsThem)
{
    const struct
    {
        const char* file;
        const char* path;
        const char* title;
        const char* text;
    } cases[] = {
        { "fr.chm", "/t.htm", "Température", "Réglage de la température" },
        { "el.chm", "/t.htm", "Θερμοκρασία", "Ρύθμιση της θερμοκρασίας" },
        { "ru.chm", "/t.htm", "Температура", "Настройка температуры" },
        { "ja.chm", "/t.htm", "温度", "温度の設定です。" },
        { "fr1252.chm", "/t.htm", "Température ancienne", "Ancien régulateur" },
        { "mht.chm", "/doc.mht", "Archive", "Größe im Archiv" },
        { "zh.chm", "/a.htm", "说明", "没有标题的页面" },
    };
    CChmTopicSource source;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        std::vector<HelpTopic> topics;
        std::string strFileTitle;
        std::string strError;
        ASSERT_EQ(
            source.ReadTopics(m_strFolder + "/" + c.file, topics, strFileTitle, strError, nullptr), TopicReadStatus::Ok)
            << strError;
        ASSERT_EQ(topics.size(), 1u);
        EXPECT_EQ(topics[0].strPath, c.path);
        EXPECT_EQ(topics[0].strTitle, c.title);
        EXPECT_EQ(topics[0].strText, c.text);
    }
}

TEST_F(ChmTopicSourceTest, WordsWithAccentsAreFoundWithTheirTitleAndSnippet)
{
    CSearchIndex index;
    std::string strError;
    ASSERT_TRUE(index.Open(m_dir.Path("index.db"), m_strFolder, strError)) << strError;
    const RefreshResult result = index.Refresh();
    ASSERT_TRUE(result.bSucceeded) << result.strError;
    const struct
    {
        const char* query;
        const char* file;
        const char* title;
        const char* hit; // as the snippet marks it
    } cases[] = {
        { "réglage", "fr.chm", "Température", "Réglage" },
        { "θερμοκρασίας", "el.chm", "Θερμοκρασία", "θερμοκρασίας" },
        { "настройка", "ru.chm", "Температура", "Настройка" },
        { "設定", "ja.chm", "温度", "設定" },
        { "größe", "mht.chm", "Archive", "Größe" },
        { "标题", "zh.chm", "说明", "标题" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        std::vector<SearchHit> hits;
        ASSERT_TRUE(index.Search(c.query, 10, hits, strError)) << strError;
        ASSERT_EQ(hits.size(), 1u);
        EXPECT_EQ(hits[0].strFile, c.file);
        EXPECT_EQ(hits[0].strTitle, c.title);
        EXPECT_NE(std::find(hits[0].snippet.begin(), hits[0].snippet.end(), SnippetPart { c.hit, true }),
            hits[0].snippet.end());
    }
    // Accents fold: the French pages of both kinds are found without them.
    std::vector<SearchHit> hits;
    ASSERT_TRUE(index.Search("temperature", 10, hits, strError)) << strError;
    std::vector<std::string> files;
    for (const SearchHit& hit : hits)
        files.push_back(hit.strFile);
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string> { "fr.chm", "fr1252.chm" }));
}

} // namespace
