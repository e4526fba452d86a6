#include "ui/app/CT7HelperDlg.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

TEST(CT7HelperDlgDownloadTest, IndexLineCountsOnlyWhenLongerThanTenCharacters)
{
    TempDir dir;
    CT7HelperDlg dlg;
    const std::string fallback = dlg.GetSystemText(8002, 1);
    const struct
    {
        const char* content;
        std::string base;
    } cases[] = {
        { "http://a/b\nrest\n", fallback }, // 10 characters
        { "http://a/bc\nrest\n", "http://a/bc" }, // 11 characters
        { "http://host/help/\r\n", "http://host/help/" }, // the slash stays: "//" at the seam
        { "", fallback },
    };
    for (const auto& c : cases)
        EXPECT_EQ(dlg.ReadDownloadBase(dir.Write("index.txt", c.content)), c.base) << c.content;
    EXPECT_EQ(dlg.ReadDownloadBase(dir.Path("missing.txt")), fallback);
}
