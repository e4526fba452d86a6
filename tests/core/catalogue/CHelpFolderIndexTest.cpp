#include "core/catalogue/CHelpFolderIndex.h"

#include "core/catalogue/CHelpCatalogue.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

// What the folder index says of each name, as sizes (-1: absent).
std::vector<long long> Sizes(const CHelpFolderIndex& index, const std::vector<std::string>& names)
{
    std::vector<long long> sizes;
    for (const std::string& name : names) {
        const auto status = index.HelpFileStatus(name);
        EXPECT_EQ(index.HelpFileExists(name), status.has_value()) << name;
        sizes.push_back(status ? static_cast<long long>(status->size) : -1);
    }
    return sizes;
}

std::vector<long long> SizesOnDisk(const std::string& folder, const std::vector<std::string>& names)
{
    std::vector<long long> sizes;
    for (const std::string& name : names) {
        const auto status = CHelpCatalogue::HelpFileStatusIn(folder, name);
        sizes.push_back(status ? static_cast<long long>(status->size) : -1);
    }
    return sizes;
}

const std::vector<std::string> kNames
    = { "a.chm", "b_eng.chm", "B_ENG.CHM", "c.chm", "folder.chm", "../outside.chm", "a..b.chm", "none.chm", "" };

// The index answers as the disk answers each name alone: in any case, regular files only,
// nothing outside the folder; the folder itself may be named in another case.
TEST(CHelpFolderIndexTest, AnswersAsTheDiskAnswersEachName)
{
    TempDir dir;
    dir.Write("Src/a.chm", "12345");
    dir.Write("Src/B_ENG.CHM", "xy");
    dir.Write("Src/c.CHM", "");
    dir.Write("Src/C.chm", "abc"); // two entries for one name: the first in name order
    dir.MakeDir("Src/folder.chm");
    dir.Write("Src/a..b.chm", "x");
    dir.Write("outside.chm", "x");
    for (const char* folder : { "Src", "src", "SRC" }) {
        SCOPED_TRACE(folder);
        const CHelpFolderIndex index(dir.Path(folder));
        EXPECT_TRUE(index.IsListed());
        EXPECT_FALSE(index.IsMissing());
        EXPECT_EQ(index.GetFolder(), dir.Path(folder));
        EXPECT_EQ(Sizes(index, kNames), SizesOnDisk(dir.Path(folder), kNames));
        EXPECT_EQ(Sizes(index, kNames), (std::vector<long long> { 5, 2, 2, 3, -1, -1, -1, -1, -1 }));
        EXPECT_EQ(index.EntryOf("b_eng.chm"), "B_ENG.CHM");
        EXPECT_EQ(index.EntryOf("c.chm"), "C.chm");
        EXPECT_EQ(index.EntryOf("c.CHM"), "c.CHM");
    }
}

// A folder that is not there, or is a file, holds nothing: the index does not ask the disk
// for each name, so that a walk costs one look. Files that appear later are not seen.
TEST(CHelpFolderIndexTest, AFolderThatIsNotThereHoldsNothing)
{
    TempDir dir;
    dir.Write("file", "x");
    for (const char* folder : { "CHM", "file", "gone/CHM" }) {
        SCOPED_TRACE(folder);
        const CHelpFolderIndex index(dir.Path(folder));
        EXPECT_FALSE(index.IsListed());
        EXPECT_TRUE(index.IsMissing());
        if (std::string(folder) == "CHM")
            dir.Write("CHM/a.chm", "12345");
        EXPECT_EQ(Sizes(index, kNames), std::vector<long long>(kNames.size(), -1));
        EXPECT_EQ(index.EntryOf("a.chm"), std::nullopt);
    }
    EXPECT_TRUE(CHelpCatalogue::HelpFileExistsIn(dir.Path("CHM"), "a.chm"));
    EXPECT_FALSE(CHelpFolderIndex(dir.Path("CHM")).IsMissing());
}

} // namespace
