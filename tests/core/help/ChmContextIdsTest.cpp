/*
 * Checks how context ids lead to topics: ParseChmContextIds joins a #IVB record with #STRINGS into
 * ids and names, FindChmContextName looks an id up, and MatchChmTopicName finds the object a
 * stored name means. The records are built by hand, so that counts, offsets and terminators can be
 * wrong on purpose. The tables run in a loop in which SCOPED_TRACE names the failing case.
 */
#include "core/help/ChmContextIds.h"

#include "ChmRecordBytes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace chmrecord;

// #IVB with a byte count that matches its pairs.
std::string Ivb(const std::vector<std::pair<std::uint32_t, std::uint32_t>>& pairs)
{
    // The record starts with the size of the pairs in bytes, not their number: three pairs give
    // 24.
    std::string bytes = Le(static_cast<std::uint32_t>(pairs.size() * 8), 4);
    for (const auto& [nId, nOffset] : pairs)
        bytes += Le(nId, 4) + Le(nOffset, 4);
    return bytes;
}

// The constants below are byte offsets into this string and must change with it. The leading NUL
// puts the first name at 1; its 19 characters and a NUL put the second at 21, and 9 more and a NUL
// put the third at 31.
const std::string kNames = std::string(1, '\0') + Text("/home/me/proj/a.htm") + Text("sub\\B.htm") + Text("c.htm#part");
constexpr std::uint32_t kA = 1;
constexpr std::uint32_t kB = 21;
constexpr std::uint32_t kC = 31;

std::vector<ChmObject> Objects(const std::vector<std::string>& paths)
{
    std::vector<ChmObject> objects;
    // Each object gets the same second value, so "/folder/" differs from a topic only by its
    // trailing slash.
    for (const auto& path : paths)
        objects.push_back(ChmObject { path, 10 });
    return objects;
}

} // namespace

TEST(ChmContextIdsTest, Records)
{
    using Ids = std::vector<std::pair<std::uint32_t, std::string>>;
    struct Case
    {
        const char* pszName;
        std::string ivb;
        std::string strings;
        Ids expected;
    };
    // The parser has to take whole pairs only, limited by both the count and the bytes present. A
    // count of 800 with 12 bytes behind it gives one pair, and so does a count of 12, since 12 / 8
    // is 1. A bad offset costs the name but keeps the id. The "\0abc" string needs its explicit
    // length 4, or it would end at the leading NUL.
    const Case cases[] = {
        { "pairs in order", Ivb({ { 10, kA }, { 30, kC }, { 20, kB } }), kNames,
            { { 10, "/home/me/proj/a.htm" }, { 30, "c.htm#part" }, { 20, "sub\\B.htm" } } },
        { "nothing", {}, {}, {} },
        { "a count only", Le(0, 4), kNames, {} },
        { "a cut count", Le(8, 3), kNames, {} },
        { "a count beyond the record", Le(800, 4) + Le(7, 4) + Le(kA, 4) + Le(8, 4), kNames,
            { { 7, "/home/me/proj/a.htm" } } },
        { "a pair cut short is left out", Le(16, 4) + Le(7, 4) + Le(kA, 4) + Le(8, 4) + Le(kB, 2), kNames,
            { { 7, "/home/me/proj/a.htm" } } },
        { "a count that is no multiple of a pair", Le(12, 4) + Le(7, 4) + Le(kA, 4) + Le(8, 4), kNames,
            { { 7, "/home/me/proj/a.htm" } } },
        { "offsets beyond #STRINGS give no name", Ivb({ { 1, 5000 }, { 2, 0xFFFFFFFF }, { 3, kB } }), kNames,
            { { 1, "" }, { 2, "" }, { 3, "sub\\B.htm" } } },
        { "no #STRINGS", Ivb({ { 1, kA } }), {}, { { 1, "" } } },
        { "a name without its NUL ends with the record", Ivb({ { 1, 1 } }), std::string("\0abc", 4), { { 1, "abc" } } },
        { "the largest id", Ivb({ { 0xFFFFFFFF, kB } }), kNames, { { 0xFFFFFFFF, "sub\\B.htm" } } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszName);
        Ids got;
        for (const ChmContextId& id : ParseChmContextIds(c.ivb, c.strings))
            got.emplace_back(id.nId, id.strName);
        EXPECT_EQ(got, c.expected);
    }
}

TEST(ChmContextIdsTest, TheFirstNameOfAnIdCounts)
{
    // Id 5 comes twice, with kB before kC, so a lookup that let later pairs replace earlier ones
    // would give "c.htm#part".
    const auto ids = ParseChmContextIds(Ivb({ { 5, kB }, { 9, kA }, { 5, kC } }), kNames);
    EXPECT_EQ(FindChmContextName(ids, 5), "sub\\B.htm");
    EXPECT_EQ(FindChmContextName(ids, 9), "/home/me/proj/a.htm");
    EXPECT_FALSE(FindChmContextName(ids, 6).has_value());
    EXPECT_FALSE(FindChmContextName({}, 0).has_value());
}

TEST(ChmContextIdsTest, NamesMatchTheLongestRunOfLastStepsThatIsATopic)
{
    // Both "/Sub/b.htm" and "/b.htm" exist, so "/home/me/proj/sub/b.htm" shows that two matching
    // steps beat one. The result has the object's spelling, not the stored one.
    const auto objects
        = Objects({ "/a.htm", "/Sub/b.htm", "/b.htm", "/sub/deep/c.htm", "/c.htm", "/x#y.htm", "/folder/" });
    struct Case
    {
        const char* pszName;
        const char* pszStored;
        const char* pszPath; // nullptr: no match
        const char* pszFragment;
    };
    const Case cases[] = {
        { "as stored", "/a.htm", "/a.htm", "" },
        { "relative", "a.htm", "/a.htm", "" },
        { "an absolute path of the compiling machine", "/home/me/proj/sub/b.htm", "/Sub/b.htm", "" },
        { "a Windows path", "C:\\Proj\\SUB\\B.HTM", "/Sub/b.htm", "" },
        { "the longest run wins over a shorter one", "/build/sub/deep/c.htm", "/sub/deep/c.htm", "" },
        { "a shorter run when the longer names nothing", "/build/other/c.htm", "/c.htm", "" },
        { "an anchor", "sub\\b.htm#Part2", "/Sub/b.htm", "Part2" },
        { "an anchor after an absolute path", "/home/me/proj/a.htm#x", "/a.htm", "x" },
        { "a '#' that is part of the name", "/p/x#y.htm", "/x#y.htm", "" },
        { "repeated and dot steps", "sub//.\\b.htm", "/Sub/b.htm", "" },
        { "no such topic", "/home/me/proj/none.htm", nullptr, "" },
        { "a folder is no topic", "/p/folder/", nullptr, "" },
        { "empty", "", nullptr, "" },
        { "only slashes", "//\\", nullptr, "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszName);
        const auto match = MatchChmTopicName(c.pszStored, objects);
        // The continue keeps the lines below from dereferencing an empty match.
        if (!c.pszPath) {
            EXPECT_FALSE(match.has_value());
            continue;
        }
        ASSERT_TRUE(match.has_value());
        EXPECT_EQ(match->strPath, c.pszPath);
        EXPECT_EQ(match->strFragment, c.pszFragment);
    }
}
