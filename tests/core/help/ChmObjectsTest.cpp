/*
 * Checks IsChmPage and FindChmObject on small lists made by hand, with no help file or helper
 * involved.
 */
#include "core/help/ChmObjects.h"

#include <gtest/gtest.h>

namespace {

// The size is a filler, since these checks depend on the path alone.
std::vector<ChmObject> Objects(std::initializer_list<const char*> paths)
{
    std::vector<ChmObject> objects;
    for (const char* path : paths)
        objects.push_back({ path, 1 });
    return objects;
}

TEST(ChmObjectsTest, PagesAreHtmAndHtmlInAnyCase)
{
    for (const char* page : { "/a.htm", "/b/C.HTML", "/x.Htm" })
        EXPECT_TRUE(IsChmPage(page)) << page;
    for (const char* other : { "/toc.hhc", "/a.htm.bak", "/htm", "/style.css", "" })
        EXPECT_FALSE(IsChmPage(other)) << other;
}

// Listings come in the help file's own order: the choice among several must not depend on it.
TEST(ChmObjectsTest, TheFirstInPathOrderIsFoundWhateverTheListingOrder)
{
    // Suffixes match in any case, so "/b.HHC" comes before "/m.hhc" and "/z.hhc" in both orders.
    // "/hhc" has no dot and does not match, and no match gives an empty string.
    const struct
    {
        std::vector<ChmObject> objects;
        const char* suffix;
        const char* found;
    } cases[] = {
        { Objects({ "/z.hhc", "/a.htm", "/b.HHC", "/m.hhc" }), ".hhc", "/b.HHC" },
        { Objects({ "/m.hhc", "/b.HHC", "/z.hhc" }), ".hhc", "/b.HHC" },
        { Objects({ "/toc.hhc", "/Index.hhk" }), ".hhk", "/Index.hhk" },
        { Objects({ "/a.htm", "/hhc" }), ".hhc", "" },
        { {}, ".hhc", "" },
    };
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(FindChmObject(cases[i].objects, cases[i].suffix), cases[i].found) << "case " << i;
}

} // namespace
