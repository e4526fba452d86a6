// What a help project's [MAP], [ALIAS] and [WINDOWS] sections become in a help file made by
// chmcmd, as the help library reads it back.

#include "core/helpview/CHelpLibrary.h"

#include "support/ChmFixture.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace {

const char kPage[] = "<html><head><title>Page</title></head><body><p>A page.</p></body></html>";

// Serves as both contents and index. Its one entry, Alpha, is what the tests count and look up.
const char kSitemap[] = "<html><body><ul>\r\n"
                        "<li><object type=\"text/sitemap\"><param name=\"Name\" value=\"Alpha\">"
                        "<param name=\"Local\" value=\"a.htm\"></object>\r\n"
                        "</ul></body></html>\r\n";

// Three pages; the window "main" names the title, the contents, the index, a default topic
// and a home topic, none of which [OPTIONS] names.
ChmRecipe ProjectRecipe()
{
    ChmRecipe recipe;
    // The folders sub and Sub differ in case, so the topics found must keep the spelling the
    // project gave them.
    recipe.pages = { { "a.htm", kPage }, { "b.htm", kPage }, { "sub/c.htm", kPage }, { "Sub/Deep/D.htm", kPage } };
    recipe.extraFiles = { { "win.hhc", kSitemap }, { "win.hhk", kSitemap } };
    // Names the window and nothing else, so the title, topics, contents and index can only come
    // from [WINDOWS].
    recipe.strOptions = "Default Window=main\r\n";
    // The first five values of the window are its title, contents, index, default topic and home.
    // The ids test how numbers are read: 0x20 is 32 and stands before 30, so the list is not in
    // order, and 4000000000 is above 2147483647, the largest signed 32-bit value, yet fits an
    // unsigned one.
    recipe.strSections
        = "[WINDOWS]\r\n"
          "main=\"Window Title\",\"win.hhc\",\"win.hhk\",\"b.htm\",\"sub/c.htm\",,,,,0x2520,,0x300e,,,,,,,,0\r\n"
          "\r\n[MAP]\r\n"
          "#define IDH_A 10\r\n"
          "#define IDH_C 0x20\r\n"
          "#define IDH_B 30\r\n"
          "#define IDH_D 4000000000\r\n"
          "\r\n[ALIAS]\r\n"
          "IDH_A=a.htm\r\n"
          "IDH_C=sub/c.htm\r\n"
          "IDH_B=b.htm\r\n"
          "IDH_D=Sub/Deep/D.htm\r\n";
    return recipe;
}

// Each test starts with the project's file open. A test that needs another file calls Open again,
// which moves m_strHost and m_pDetails on to that file.
class HelpProjectTest : public testing::Test
{
protected:
    // A fatal failure here keeps the test body from running, so the bodies may use m_pDetails
    // without a null check.
    void SetUp() override { ASSERT_TRUE(Open(ProjectRecipe(), "project.chm")); }

    // Compiles the recipe and opens the file; its details after.
    bool Open(const ChmRecipe& recipe, const std::string& strName)
    {
        const std::string file = BuildChm(m_dir, recipe, strName);
        std::string strError;
        // A failed build gives an empty path and skips the opening, in which case the message
        // below has no error text.
        const bool bOpened = !file.empty() && m_library.OpenFile(file, m_strHost, strError);
        // EXPECT and not ASSERT, because ASSERT returns without a value and does not compile in a
        // function that returns bool.
        EXPECT_TRUE(bOpened) << strError;
        m_pDetails = bOpened ? m_library.Details(m_strHost) : nullptr;
        return m_pDetails != nullptr;
    }

    // Declared before the library, so the library is destroyed first, while the directory object
    // still exists.
    TempDir m_dir;
    CHelpLibrary m_library { "" };
    std::string m_strHost;
    const HelpFileDetails* m_pDetails = nullptr;
};

} // namespace

TEST_F(HelpProjectTest, ContextIdsShowTheirTopics)
{
    // chmcmd stores each name as a path of the folder it compiled in.
    const std::pair<std::uint32_t, const char*> cases[] = {
        { 10, "/a.htm" },
        { 0x20, "/sub/c.htm" },
        { 30, "/b.htm" },
        { 4000000000u, "/Sub/Deep/D.htm" },
    };
    for (const auto& [nId, pszTopic] : cases) {
        std::string topic;
        std::string strError;
        EXPECT_EQ(m_library.FindContextTopic(m_strHost, nId, topic, strError), ChmStatus::Ok) << nId << strError;
        EXPECT_EQ(topic, pszTopic) << nId;
    }
}

TEST_F(HelpProjectTest, AnIdTheFileLacksIsNotFoundAndNamed)
{
    // One id below all mapped ones, one between 10 and 30, and one above 4000000000.
    for (const std::uint32_t nId : { 0u, 11u, 0xFFFFFFFFu }) {
        // Starts filled to prove that a failed search clears it and leaves no earlier topic
        // behind.
        std::string topic = "stale";
        std::string strError;
        EXPECT_EQ(m_library.FindContextTopic(m_strHost, nId, topic, strError), ChmStatus::NotFound);
        EXPECT_EQ(topic, "");
        // The id is printed unsigned: the last one must read "context id 4294967295", not -1.
        EXPECT_NE(strError.find("context id " + std::to_string(nId)), std::string::npos) << strError;
        EXPECT_NE(strError.find("project.chm"), std::string::npos) << strError;
    }
    std::string topic;
    std::string strError;
    // Id 10 is mapped in the open file, so the answer shows that an unknown host is reported as
    // such and not as a missing id.
    EXPECT_EQ(m_library.FindContextTopic("nohost", 10, topic, strError), ChmStatus::NotHelpFile);
}

TEST_F(HelpProjectTest, TheDefaultWindowFillsWhatSystemLeavesOut)
{
    const HelpFileDetails* details = m_pDetails;
    EXPECT_EQ(details->strTitle, "Window Title");
    EXPECT_EQ(details->strDefaultTopic, "/b.htm");
    EXPECT_EQ(details->strHomeTopic, "/sub/c.htm");
    EXPECT_EQ(details->strContentsFile, "/win.hhc");
    EXPECT_EQ(details->strIndexFile, "/win.hhk");
    ASSERT_EQ(m_library.ReadContents(m_strHost).size(), 1u);
    // at() throws on an empty index, which fails the test instead of reading past the end.
    EXPECT_EQ(m_library.ReadIndex(m_strHost).at(0).strName, "Alpha");
}

TEST_F(HelpProjectTest, SystemWinsWhereItNamesSomething)
{
    ChmRecipe recipe = ProjectRecipe();
    recipe.strTitle = "System Title";
    recipe.strDefaultTopic = "a.htm";
    // The project's file is still open in the same library; from here on the details are those of
    // named.chm. The window still supplies the home topic and the contents, which [OPTIONS] does
    // not name.
    ASSERT_TRUE(Open(recipe, "named.chm"));
    EXPECT_EQ(m_pDetails->strTitle, "System Title");
    EXPECT_EQ(m_pDetails->strDefaultTopic, "/a.htm");
    EXPECT_EQ(m_pDetails->strHomeTopic, "/sub/c.htm");
    EXPECT_EQ(m_pDetails->strContentsFile, "/win.hhc");
}

TEST_F(HelpProjectTest, WithoutAWindowHomeIsTheDefaultTopic)
{
    ASSERT_TRUE(Open(SimpleChmRecipe(), "simple.chm"));
    EXPECT_EQ(m_pDetails->strDefaultTopic, "/index.htm");
    // No window gives a home here, so the details repeat the default topic.
    EXPECT_EQ(m_pDetails->strHomeTopic, "/index.htm");
    // A file without context ids finds none.
    std::string topic;
    std::string strError;
    EXPECT_EQ(m_library.FindContextTopic(m_strHost, 1, topic, strError), ChmStatus::NotFound);
}

TEST(HelpErrorPages, LinkToTheFirstPageEscaped)
{
    // The address holds an ampersand and quotes. Unescaped, the first quote would end the href
    // attribute and cut the link to a.chm/x.htm?a=1&b=.
    const std::string page = ErrorPage("Id", "none", "First <page>", "t7help://a.chm/x.htm?a=1&b=\"2\"");
    EXPECT_NE(
        page.find("<a href=\"t7help://a.chm/x.htm?a=1&amp;b=&quot;2&quot;\">First &lt;page&gt;</a>"), std::string::npos)
        << page;
    // Without a link text and address the page must have no anchor at all.
    EXPECT_EQ(ErrorPage("Id", "none").find("<a "), std::string::npos);
}
