/*
 * Checks how a key splits into a number and a variant by dividing by 100, how file names are built
 * from them, and which names are refused because they could lead out of the folder.
 */
#include "core/catalogue/HelpKeys.h"

#include <gtest/gtest.h>

TEST(HelpKeys, KeysSplitByTruncatingDivision)
{
    const struct
    {
        int key, n, v;
        bool group;
    } cases[] = {
        { 500, 5, 0, false },
        { 701, 7, 1, false },
        { 799, 7, 99, true },
        { 99, 0, 99, true },
        { 0, 0, 0, false },
        { -101, -1, -1, false },
        { -199, -1, -99, false },
    };
    for (const auto& c : cases) {
        // No expected value is -7, so an output that was left unset would be noticed.
        int n = -7, v = -7;
        SplitHelpKey(c.key, n, v);
        EXPECT_EQ(n, c.n) << c.key;
        EXPECT_EQ(v, c.v) << c.key;
        // Only a remainder of +99 makes a group key: 799 is one, while -199 gives -1 and -99 and
        // is not.
        EXPECT_EQ(IsGroupKey(c.key), c.group) << c.key;
        if (c.key >= 0) {
            EXPECT_EQ(MakeHelpKey(n, v), c.key);
        }
    }
}

TEST(HelpKeys, FileNamesTakeTheLowerCasedEnding)
{
    EXPECT_EQ(GetVariantSuffix(0), ".CHM");
    EXPECT_EQ(GetVariantSuffix(2), "_FRA.CHM");
    EXPECT_EQ(GetVariantSuffix(1), "_ENG.CHM");
    EXPECT_EQ(GetVariantSuffix(99), "_ENG.CHM");
    EXPECT_EQ(MakeHelpFileName("ABC", 0), "ABC.chm");
    EXPECT_EQ(MakeHelpFileName("ABC", 1), "ABC_eng.chm");
    EXPECT_EQ(MakeHelpFileName("ABC", 99), "ABC_eng.chm"); // a group key names variant 1
    EXPECT_EQ(MakeHelpFileName("", 0), ".chm");
    EXPECT_EQ(JoinPath("/media/cd/", "a.chm"), "/media/cd//a.chm");
}

TEST(HelpKeys, NamesThatLeaveTheFolderAreUnsafe)
{
    EXPECT_TRUE(IsSafeFileName("T7I10T11.chm"));
    EXPECT_TRUE(IsSafeFileName(".chm"));
    for (const char* name : { "../x.chm", "sub/x.chm", "..", "a\\b.chm", "/etc/passwd.chm" })
        EXPECT_FALSE(IsSafeFileName(name)) << name;
    // The length of 7 keeps the embedded zero byte, which would otherwise cut the name to "a".
    EXPECT_FALSE(IsSafeFileName(std::string("a\0b.chm", 7)));
}
