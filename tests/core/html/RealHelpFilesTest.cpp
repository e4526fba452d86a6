// The contents, index and pages of help files that HTML Help Workshop compiled, taken out
// of them with chmlib's extract_chmLib (package libchm-bin).

#include "core/html/CodePage.h"
#include "core/html/PageText.h"
#include "core/html/Sitemap.h"
#include "support/ChildProcess.h"
#include "support/Fixtures.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

// The help file's objects as files below dir; false (the test skips) without the tool.
bool Extract(const std::string& fixture, const TempDir& dir)
{
    const ChildResult result = ChildProcess::Run({ "extract_chmLib", SharedFixture(fixture), dir.Path() });
    return result.exitCode == 0;
}

// Workshop files name no charset: they are in the help file's code page (here English).
std::string ReadText(const TempDir& dir, const std::string& name)
{
    const std::string bytes = ReadWholeFile(dir.Path(name));
    const std::string declared = DeclaredCharset(bytes);
    return DecodeToUtf8(bytes, declared.empty() ? CodePageForLcid(0x0409) : declared);
}

TEST(RealHelpFilesTest, IndexAndPages)
{
    T7_REQUIRE_SHARED_FIXTURE("chm/combined.chm");
    const TempDir dir;
    if (!Extract("chm/combined.chm", dir))
        GTEST_SKIP() << "extract_chmLib is not available";

    const std::vector<SitemapItem> index = ParseSitemap(ReadText(dir, "Index.hhk"));
    ASSERT_EQ(index.size(), 2u);
    EXPECT_EQ(index[0].strName, "Hello");
    ASSERT_EQ(index[0].topics.size(), 1u);
    EXPECT_EQ(index[0].topics[0].strLocal, "Untitled1.htm");
    EXPECT_EQ(index[1].strName, "w2");
    ASSERT_EQ(index[1].topics.size(), 1u);
    EXPECT_EQ(index[1].topics[0].strLocal, "Untitled2.htm");

    const PageText one = ExtractPageText(ReadText(dir, "Untitled1.htm"));
    EXPECT_EQ(one.strTitle, "Untitled");
    EXPECT_EQ(one.strText, "Hello, world");
    const PageText two = ExtractPageText(ReadText(dir, "Untitled2.htm"));
    EXPECT_EQ(two.strTitle, "Two");
    EXPECT_EQ(two.strText, "Two");
}

TEST(RealHelpFilesTest, ContentsWithSiteProperties)
{
    T7_REQUIRE_SHARED_FIXTURE("chm/combined2.chm");
    const TempDir dir;
    if (!Extract("chm/combined2.chm", dir))
        GTEST_SKIP() << "extract_chmLib is not available";

    const std::vector<SitemapItem> contents = ParseSitemap(ReadText(dir, "Table of Contents2.hhc"));
    ASSERT_EQ(contents.size(), 1u);
    EXPECT_EQ(contents[0].strName, "Two");
    ASSERT_EQ(contents[0].topics.size(), 1u);
    EXPECT_EQ(contents[0].topics[0].strTitle, "Two");
    EXPECT_EQ(contents[0].topics[0].strLocal, "Untitled2.htm");
    EXPECT_TRUE(contents[0].children.empty());
}

} // namespace
