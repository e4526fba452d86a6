#include "core/catalogue/CHelpFileProbe.h"

#include "core/catalogue/CHelpCatalogue.h"
#include "core/catalogue/CHelpFolderIndex.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// Batches for two folders come back in the order asked, each name answered as the folder
// index answers it alone: in any case, regular files only, nothing outside the folder.
TEST(CHelpFileProbeTest, AnswersComeInTheOrderAskedAsTheIndexGivesThem)
{
    TempDir dir;
    dir.Write("src/a.chm", "12345");
    dir.Write("src/B_ENG.CHM", "x");
    dir.MakeDir("src/folder.chm");
    dir.Write("CHM/c.chm", "");
    dir.Write("outside.chm", "x");
    const CHelpFolderIndex source(dir.Path("src"));
    const CHelpFolderIndex installed(dir.Path("CHM"));
    const std::vector<std::string> names
        = { "a.chm", "b_eng.chm", "folder.chm", "c.chm", "../outside.chm", "none.chm" };

    CHelpFileProbe probe;
    EXPECT_TRUE(probe.Take().empty()); // nothing asked
    for (int round = 0; round < 3; ++round) {
        probe.Ask(source, names);
        probe.Ask(installed, names);
    }
    EXPECT_EQ(probe.GetWaiting(), 6u);
    for (int batch = 0; batch < 6; ++batch) {
        SCOPED_TRACE(batch);
        const CHelpFolderIndex& folder = batch % 2 == 0 ? source : installed;
        const CHelpFileProbe::Statuses found = probe.Take();
        ASSERT_EQ(found.size(), names.size());
        for (std::size_t i = 0; i < names.size(); ++i) {
            const auto alone = CHelpCatalogue::HelpFileStatusIn(folder.GetFolder(), names[i]);
            ASSERT_EQ(found[i].has_value(), alone.has_value()) << names[i];
            if (alone) {
                EXPECT_EQ(found[i]->size, alone->size) << names[i];
            }
        }
    }
    EXPECT_EQ(probe.GetWaiting(), 0u);
    EXPECT_TRUE(probe.Take().empty());
}

// A probe that goes with batches not taken (a fill dropped half-way) ends its thread
// without touching them again: the folders may go right after it.
TEST(CHelpFileProbeTest, GoingWithBatchesNotTakenEndsItsWork)
{
    TempDir dir;
    for (int i = 0; i < 50; ++i)
        dir.Write("src/f" + std::to_string(i) + ".chm", "x");
    std::vector<std::string> names;
    for (int i = 0; i < 2000; ++i)
        names.push_back("f" + std::to_string(i % 100) + ".chm");
    for (int taken = 0; taken < 3; ++taken) {
        SCOPED_TRACE(taken);
        auto folder = std::make_unique<CHelpFolderIndex>(dir.Path("src"));
        {
            CHelpFileProbe probe;
            for (int batch = 0; batch < 20; ++batch)
                probe.Ask(*folder, names);
            for (int i = 0; i < taken; ++i) {
                const auto found = probe.Take();
                ASSERT_EQ(found.size(), names.size());
                EXPECT_TRUE(found[0].has_value());
                EXPECT_FALSE(found[50].has_value());
            }
        }
        folder.reset();
    }
}
