/*
 * Pins down two string helpers with tables of input and result: GetObjectFileName cuts a request
 * object down to its last component, and ReadFirstLine takes one line from a file.
 */
#include "core/download/DownloadNames.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

TEST(DownloadNamesTest, ObjectFileNameIsTheLastComponent)
{
    // A backslash separates like a slash, a query stays in the name, and a lone / comes back as
    // itself whereas /dir/ gives an empty name.
    const struct
    {
        const char* object;
        const char* name;
    } cases[] = {
        { "/help/t7.chm", "t7.chm" },
        { "/help/t7.chm?x=1", "t7.chm?x=1" },
        { "/dir/", "" },
        { "/", "/" },
        { "a\\b.chm", "b.chm" },
        { "plain", "plain" },
        { "", "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetObjectFileName(c.object), c.name) << c.object;
}

TEST(DownloadNamesTest, FirstLineEndsAtTheLineEndWithoutIt)
{
    TempDir dir;
    const struct
    {
        const char* content;
        const char* line;
    } cases[] = {
        { "http://host/help\nsecond\n", "http://host/help" },
        { "http://host/help\r\nsecond", "http://host/help" },
        { "http://host/help", "http://host/help" },
        { "  spaced \t\n", "  spaced \t" }, // not trimmed
        { "", "" },
        { "\n", "" },
        { "cr\ronly\n", "cr\ronly" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReadFirstLine(dir.Write("index.txt", c.content)), c.line) << c.content;
    EXPECT_EQ(ReadFirstLine(dir.Path("missing.txt")), "");
    // 100000 characters without a line end give an empty result, like a missing file, rather than
    // a cut-off line.
    EXPECT_EQ(ReadFirstLine(dir.Write("huge.txt", std::string(100000, 'x'))), "");
}
