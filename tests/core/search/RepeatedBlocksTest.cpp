// The text most pages of a help file repeat, told from each page's own: a table of files,
// each page given as its blocks, and the blocks that stay and go for each page.

#include "core/search/RepeatedBlocks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Blocks = std::vector<std::string>;

// Joins the blocks with single spaces and records where each block after the first starts: {
// "nav", "a" } gives "nav a" with blockStarts { 4 }. The first block has no entry. An empty first
// block would leave no trace, as the text is still empty when the second comes.
HelpTopic Topic(const Blocks& blocks)
{
    HelpTopic topic;
    topic.strPath = "/p.htm";
    topic.strTitle = "p";
    for (const std::string& block : blocks) {
        if (!topic.strText.empty()) {
            topic.strText += ' ';
            topic.blockStarts.push_back(topic.strText.size());
        }
        topic.strText += block;
    }
    return topic;
}

// The blocks of a topic's text as its starts cut it.
Blocks BlocksOf(const HelpTopic& topic)
{
    Blocks blocks;
    std::size_t start = 0;
    for (const std::size_t next : topic.blockStarts) {
        // next - 1 leaves out the joining space: for "nav a" and start 4 this is substr(0, 3),
        // "nav". A start of 0 would wrap around, so starts must be at least 1 and rise.
        blocks.push_back(topic.strText.substr(start, next - 1 - start));
        start = next;
    }
    // An empty text gives no blocks at all, which is how a page that kept nothing compares equal
    // to {}.
    if (start < topic.strText.size())
        blocks.push_back(topic.strText.substr(start));
    return blocks;
}

// n pages: the nav bar, the page's own paragraph, the footer.
std::vector<Blocks> PagesWithBars(int n)
{
    std::vector<Blocks> pages;
    for (int i = 0; i < n; ++i)
        pages.push_back({ "Home | Previous | Next", "Page " + std::to_string(i) + " explains pumps.",
            "Copyright 2024 Trovent GmbH" });
    return pages;
}

} // namespace

// The cases pin two limits. A block on 3 of 6 pages is taken and one on 3 of 7 stays, so half of
// the pages can be enough; yet one on 2 of 3 or 2 of 2 stays, so the share alone does not decide.
// Pages are counted, not occurrences: "x" stands three times on one page of six, which would reach
// half if each occurrence counted.
TEST(RepeatedBlocks, TakesWhatMostPagesRepeatAndLeavesEachPagesOwn)
{
    const struct
    {
        const char* name;
        std::vector<Blocks> pages;
        std::vector<Blocks> own; // per page, what stays
        // The blocks taken from a page are joined with a space in page order; the string is empty
        // where none was taken.
        std::vector<std::string> repeated; // per page, what was taken
    } cases[] = {
        { "a nav bar and a footer on every page", PagesWithBars(3),
            { { "Page 0 explains pumps." }, { "Page 1 explains pumps." }, { "Page 2 explains pumps." } },
            { "Home | Previous | Next Copyright 2024 Trovent GmbH",
                "Home | Previous | Next Copyright 2024 Trovent GmbH",
                "Home | Previous | Next Copyright 2024 Trovent GmbH" } },
        { "on half of the pages is repeated",
            { { "nav", "a" }, { "nav", "b" }, { "nav", "c" }, { "d" }, { "e" }, { "f" } },
            { { "a" }, { "b" }, { "c" }, { "d" }, { "e" }, { "f" } }, { "nav", "nav", "nav", "", "", "" } },
        { "on fewer than half is the pages' own",
            { { "nav", "a" }, { "nav", "b" }, { "nav", "c" }, { "d" }, { "e" }, { "f" }, { "g" } },
            { { "nav", "a" }, { "nav", "b" }, { "nav", "c" }, { "d" }, { "e" }, { "f" }, { "g" } },
            { "", "", "", "", "", "", "" } },
        { "two pages of three sharing a paragraph keep it", { { "shared", "a" }, { "shared", "b" }, { "c" } },
            { { "shared", "a" }, { "shared", "b" }, { "c" } }, { "", "", "" } },
        { "a small file repeats nothing", { { "nav", "a" }, { "nav", "b" } }, { { "nav", "a" }, { "nav", "b" } },
            { "", "" } },
        { "a block twice on one page counts once",
            { { "x", "x", "x", "a" }, { "b" }, { "c" }, { "d" }, { "e" }, { "f" } },
            { { "x", "x", "x", "a" }, { "b" }, { "c" }, { "d" }, { "e" }, { "f" } }, { "", "", "", "", "", "" } },
        { "the same words in a longer block are not the block",
            { { "Home | Next", "a" }, { "Home | Next | Index", "b" }, { "Home | Next", "c" }, { "Home | Next", "d" },
                { "e" }, { "f" } },
            { { "a" }, { "Home | Next | Index", "b" }, { "c" }, { "d" }, { "e" }, { "f" } },
            { "Home | Next", "", "Home | Next", "Home | Next", "", "" } },
        { "a page of repeated text alone keeps none", { { "nav" }, { "nav", "a" }, { "nav", "b" } },
            { {}, { "a" }, { "b" } }, { "nav", "nav", "nav" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<HelpTopic> topics;
        for (const Blocks& page : c.pages)
            topics.push_back(Topic(page));
        const std::vector<std::string> repeated = TakeRepeatedBlocks(topics);
        EXPECT_EQ(repeated, c.repeated);
        // Fatal, because the loop below indexes c.own by topic.
        ASSERT_EQ(topics.size(), c.own.size());
        for (std::size_t i = 0; i < topics.size(); ++i)
            EXPECT_EQ(BlocksOf(topics[i]), c.own[i]) << "page " << i;
    }
}

// In "nav own 0" the second block starts at 4. The 2 after it goes backwards, the second 4 repeats
// and 100 lies past the 9 characters, so the text is still cut into "nav" and "own 0".
TEST(RepeatedBlocks, StartsThatMakeNoSenseCutNothingWrong)
{
    std::vector<HelpTopic> topics;
    for (int i = 0; i < 4; ++i) {
        HelpTopic topic = Topic({ "nav", "own " + std::to_string(i) });
        // Out of order, repeated, past the end: only the one that fits cuts.
        topic.blockStarts = { 4, 2, 4, 100 };
        topics.push_back(std::move(topic));
    }
    const std::vector<std::string> repeated = TakeRepeatedBlocks(topics);
    EXPECT_EQ(repeated, std::vector<std::string>(4, "nav"));
    EXPECT_EQ(topics[3].strText, "own 3");
    // A single block is left, and a first block has no start.
    EXPECT_TRUE(topics[3].blockStarts.empty());
}
