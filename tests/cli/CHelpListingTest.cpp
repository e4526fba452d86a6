#include "CHelpListing.h"

#include "CJet4Writer.h"
#include "core/catalogue/CHelpCatalogue.h"
#include "core/data/CADODatabase.h"
#include "core/data/CTextCatalogue.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace {

// Entries 11 to 60, each with a row.
std::string WriteCatalogue(const TempDir& dir)
{
    std::string d = "table constSTR\ncolumn ID long\ncolumn Name text 64\ncolumn L0 text 255\ncolumn L1 text 255\n"
                    "row 10100, \"\", \"Deutsch\", \"German\"\nrow 10101, \"\", \"Englisch\", \"English\"\n"
                    "table T7SYS\ncolumn ID long\ncolumn V1 text 255\ncolumn V2 text 255\n"
                    "row 90001, \"11\", \"\"\nrow 90002, \"60\", \"\"\n";
    for (int n = 11; n <= 60; ++n)
        d += "row " + std::to_string(90000 + n) + ", \"Entry " + std::to_string(n) + "\", \"E" + std::to_string(n)
            + "\"\n";
    const std::string path = dir.Path("TRVT_T7MGR.mdb");
    std::string error;
    EXPECT_TRUE(jet4::WriteDescription(d, path, error)) << error;
    return path;
}

} // namespace

// A range beyond the bound is not walked, and a stop flag ends a walk.
TEST(CHelpListingTest, NoWalkBeyondTheBoundAndAStopEndsTheWalk)
{
    TempDir dir;
    const std::string path = WriteCatalogue(dir);
    CADODatabase database;
    ASSERT_TRUE(database.OpenFile(path));
    const CTextCatalogue texts(database, 1);
    const CHelpCatalogue catalogue(texts);
    const std::atomic<bool> stop { true };
    const CHelpListing stopped(texts, catalogue, ListView::Catalogue, std::string(), dir.Path("CHM"), &stop);
    EXPECT_TRUE(stopped.IsStopped());
    EXPECT_TRUE(stopped.GetEntries().empty());

    EXPECT_FALSE(CHelpCatalogue::IsBeyondBound(11, 11 + CHelpCatalogue::kMaxEntries - 1));
    EXPECT_EQ(CHelpCatalogue::GetLastWalked(11, 11 + CHelpCatalogue::kMaxEntries - 1), 11 + CHelpCatalogue::kMaxEntries - 1);
    EXPECT_TRUE(CHelpCatalogue::IsBeyondBound(11, 11 + CHelpCatalogue::kMaxEntries));
    EXPECT_EQ(CHelpCatalogue::GetLastWalked(11, 2147483647), 10);
    EXPECT_FALSE(CHelpCatalogue::IsBeyondBound(11, 10));
}
