/*
 * Checks where the entries of a help file's contents and index lead. SitemapLinkTarget splits one
 * link into file, path and fragment, or gives nothing for links that leave the help system;
 * ContentsTarget, ContentsFirstPage and IndexTopics are then tested on small item trees built by
 * hand.
 */
#include "core/helpview/SitemapTopics.h"

#include <gtest/gtest.h>

namespace {

// Builds an item without children; tests that need a tree fill in children afterwards.
SitemapItem Item(const std::string& name, const std::vector<std::pair<std::string, std::string>>& topics)
{
    SitemapItem item;
    item.strName = name;
    for (const auto& [title, local] : topics)
        item.topics.push_back({ title, local });
    return item;
}

} // namespace

TEST(SitemapTopicsTest, LocalsLeadToTopicsOfThisFileOrAnotherOneOrNowhere)
{
    // An empty file means the current help file. In the second row backslashes count as slashes,
    // sub\.. cancels out and ./ is dropped, which leaves /dir/page.htm and the fragment a. Escapes
    // are decoded, a query is cut off, a .. above the root is ignored, and of C:\Help\Other.CHM
    // only the file name stays.
    const struct
    {
        const char* local;
        bool leads;
        const char* file;
        const char* path;
        const char* fragment;
    } cases[] = {
        { "page.htm", true, "", "/page.htm", "" },
        { "sub\\..\\dir/./page.htm#a", true, "", "/dir/page.htm", "a" },
        { "/a%20b.htm?x=1#top", true, "", "/a b.htm", "top" },
        { "#only", true, "", "/", "only" },
        { "other.chm::/p.htm", true, "other.chm", "/p.htm", "" },
        { "ms-its:C:\\Help\\Other.CHM::p.htm#f", true, "Other.CHM", "/p.htm", "f" },
        { "mk:@MSITStore:other.chm::/../p.htm", true, "other.chm", "/p.htm", "" },
        { "http://example.com/", false, "", "", "" },
        { "mailto:a@b.c", false, "", "", "" },
        { "javascript:alert(1)", false, "", "", "" },
        { "//server/page.htm", false, "", "", "" },
        { "", false, "", "", "" },
    };
    for (const auto& c : cases) {
        const auto target = SitemapLinkTarget(c.local);
        ASSERT_EQ(target.has_value(), c.leads) << c.local;
        if (!target)
            continue;
        EXPECT_EQ(target->strFile, c.file) << c.local;
        EXPECT_EQ(target->strPath, c.path) << c.local;
        EXPECT_EQ(target->strFragment, c.fragment) << c.local;
    }
}

TEST(SitemapTopicsTest, AContentsEntryLeadsToItsFirstTopicOnly)
{
    EXPECT_FALSE(ContentsTarget(Item("Book", {})));
    // The first topic decides alone: it is a web address, so the usable page.htm after it is not
    // tried.
    EXPECT_FALSE(ContentsTarget(Item("Web", { { "Web", "http://example.com/" }, { "Page", "page.htm" } })));
    const auto target = ContentsTarget(Item("Two", { { "A", "a.htm" }, { "B", "b.htm" } }));
    ASSERT_TRUE(target);
    EXPECT_EQ(target->strPath, "/a.htm");
}

TEST(SitemapTopicsTest, ABookWithoutAPageOfItsOwnLeadsToTheFirstPageBelowIt)
{
    SitemapItem book = Item("Book", {});
    SitemapItem chapter = Item("Chapter", {});
    chapter.children = { Item("Web", { { "Web", "http://example.com/" } }), Item("Deep", { { "Deep", "deep.htm" } }) };
    // The search goes depth first in list order: Empty has nothing, Web inside chapter leads
    // outside, and Deep is found before Later is reached.
    book.children = { Item("Empty", {}), chapter, Item("Later", { { "Later", "later.htm" } }) };
    auto target = ContentsFirstPage(book);
    ASSERT_TRUE(target);
    EXPECT_EQ(target->strPath, "/deep.htm");
    // Its own page comes first.
    book.topics = { { "Own", "own.htm" } };
    target = ContentsFirstPage(book);
    ASSERT_TRUE(target);
    EXPECT_EQ(target->strPath, "/own.htm");
    // Nothing below it leads anywhere; below the depth the tab shows, nothing is looked at.
    EXPECT_FALSE(ContentsFirstPage(Item("Alone", {})));
    // The second argument is the depth at which the item counts as standing. At the limit its
    // children are no longer looked at; one level higher they still are, so the two checks pin the
    // limit from both sides.
    EXPECT_FALSE(ContentsFirstPage(chapter, kContentsShownDepth));
    EXPECT_TRUE(ContentsFirstPage(chapter, kContentsShownDepth - 1));
}

TEST(SitemapTopicsTest, AKeywordLeadsToEachTopicThatLeadsSomewhereTitledByItsNameOrTheKeyword)
{
    // Three topics go in and two come out: the mail address is dropped, and the one without a
    // title takes the keyword "flow" as its title.
    const std::vector<IndexTopic> topics = IndexTopics(
        Item("flow", { { "Pump curves", "pumps.htm" }, { "Mail", "mailto:a@b.c" }, { "", "valves.htm#v" } }));
    ASSERT_EQ(topics.size(), 2u);
    EXPECT_EQ(topics[0].strTitle, "Pump curves");
    EXPECT_EQ(topics[0].target.strPath, "/pumps.htm");
    EXPECT_EQ(topics[1].strTitle, "flow");
    EXPECT_EQ(topics[1].target.strPath, "/valves.htm");
    EXPECT_EQ(topics[1].target.strFragment, "v");
    EXPECT_TRUE(IndexTopics(Item("see also", {})).empty());
}
