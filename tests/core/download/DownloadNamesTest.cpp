#include "core/download/DownloadNames.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

TEST(DownloadNamesTest, ObjectFileNameIsTheLastComponent)
{
    const struct
    {
        const char* object;
        const char* name;
    } cases[] = {
        {"/help/t7.chm", "t7.chm"},
        {"/help/t7.chm?x=1", "t7.chm?x=1"},
        {"/dir/", ""},
        {"/", "/"},
        {"a\\b.chm", "b.chm"},
        {"plain", "plain"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetObjectFileName(c.object), c.name) << c.object;
}

TEST(DownloadNamesTest, HelpFileNameTakesTheLowerCasedEndingOfTheVariant)
{
    EXPECT_EQ(DownloadHelpFileName("T7Base", 0), "T7Base.chm");
    EXPECT_EQ(DownloadHelpFileName("T7Base", 1), "T7Base_eng.chm");
    EXPECT_EQ(DownloadHelpFileName("T7Base", 2), "T7Base_fra.chm");
    EXPECT_EQ(DownloadHelpFileName("T7Base", 99), "T7Base_eng.chm"); // a group key
    EXPECT_EQ(DownloadHelpFileName("", 0), ".chm");
}

TEST(DownloadNamesTest, NamesThatLeaveTheFolderAreRefused)
{
    for (const char* good : {"t7.chm", ".chm", "a.b_eng.chm", "index.txt"})
        EXPECT_TRUE(IsSafeHelpFileName(good)) << good;
    for (const char* bad : {"", ".", "..", "../t7.chm", "sub/t7.chm", "..\\t7.chm", "sub\\t7.chm", "/etc/passwd",
             "a..chm"})
        EXPECT_FALSE(IsSafeHelpFileName(bad)) << bad;
}

TEST(DownloadNamesTest, FirstLineEndsAtTheLineEndWithoutIt)
{
    TempDir dir;
    const struct
    {
        const char* content;
        const char* line;
    } cases[] = {
        {"http://host/help\nsecond\n", "http://host/help"},
        {"http://host/help\r\nsecond", "http://host/help"},
        {"http://host/help", "http://host/help"},
        {"  spaced \t\n", "  spaced \t"}, // not trimmed
        {"", ""},
        {"\n", ""},
        {"cr\ronly\n", "cr\ronly"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReadFirstLine(dir.Write("index.txt", c.content)), c.line) << c.content;
    EXPECT_EQ(ReadFirstLine(dir.Path("missing.txt")), "");
    EXPECT_EQ(ReadFirstLine(dir.Write("huge.txt", std::string(100000, 'x'))), "");
}
