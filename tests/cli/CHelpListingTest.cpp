/*
 * Writes a small database from a text description, opens it with CADODatabase and builds the text
 * lookup, the catalogue and the listing on it, each from the ones before. The results are read as
 * soon as a CHelpListing is constructed; there is no separate call to start the walk. The tests
 * cover a database that fails part way, a stop flag with the limit on the range, and a long walk
 * whose file checks must agree with single lookups.
 */
#include "CHelpListing.h"

#include "CJet4Writer.h"
#include "core/catalogue/CHelpCatalogue.h"
#include "core/data/CADODatabase.h"
#include "core/data/CTextLookup.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// The suite's engine, until a number of queries has run: then every query fails, as when
// the file is cut short while the program reads it.
class CBreakingEngine final : public IDatabaseEngine
{
public:
    // queriesLeft is the number of Select calls that still succeed; Open is not counted.
    explicit CBreakingEngine(int queriesLeft)
        : m_inner(CreateDatabaseEngine())
        , m_nQueriesLeft(queriesLeft)
    {
    }

    std::uint32_t Open(const std::string& strPath, EngineError& error) override
    {
        return m_inner->Open(strPath, error);
    }
    bool Select(const SelectStatement& statement, EngineResult& result, EngineError& error) override
    {
        // The count is compared before it is lowered: with 30, calls 1 to 30 reach the real engine
        // and call 31 fails. It then stays below zero, so the later calls fail as well.
        if (m_nQueriesLeft-- <= 0) {
            // The test below looks for this text in the listing's report, so the two must match.
            error = JetError(0x80004005, "The database file is cut short.");
            return false;
        }
        return m_inner->Select(statement, result, error);
    }
    void Close() override { m_inner->Close(); }
    bool IsOpen() const override { return m_inner->IsOpen(); }

private:
    std::unique_ptr<IDatabaseEngine> m_inner;
    int m_nQueriesLeft;
};

// Entries 11 to last, each with a row.
std::string WriteCatalogue(const TempDir& dir, int last = 60)
{
    // Rows 90001 and 90002 of T7SYS carry the first and last entry numbers, 11 and last. Entry n
    // has its own row 90000 + n, so the default of 60 gives rows 90011 to 90060, which are 60 - 11
    // + 1 = 50 entries.
    std::string d = "table constSTR\ncolumn ID long\ncolumn Name text 64\ncolumn L0 text 255\ncolumn L1 text 255\n"
                    "row 10100, \"\", \"Deutsch\", \"German\"\nrow 10101, \"\", \"Englisch\", \"English\"\n"
                    "table T7SYS\ncolumn ID long\ncolumn V1 text 255\ncolumn V2 text 255\n"
                    "row 90001, \"11\", \"\"\nrow 90002, \""
        + std::to_string(last) + "\", \"\"\n";
    for (int n = 11; n <= last; ++n)
        d += "row " + std::to_string(90000 + n) + ", \"Entry " + std::to_string(n) + "\", \"E" + std::to_string(n)
            + "\"\n";
    const std::string path = dir.Path("TRVT_T7MGR.mdb");
    std::string error;
    // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and this
    // function returns a path.
    EXPECT_TRUE(jet4::WriteDescription(d, path, error)) << error;
    return path;
}

} // namespace

// A database that breaks in the middle of a listing ends it with the database's report,
// instead of a tail of entries without names.
TEST(CHelpListingTest, ADatabaseThatBreaksDuringTheWalkEndsItWithItsReport)
{
    TempDir dir;
    const std::string path = WriteCatalogue(dir);
    // 1000 queries are enough for the whole walk and prove that the listing is complete without a
    // break; 30 run out in the middle of it.
    for (const int queries : { 1000, 30 }) {
        SCOPED_TRACE(queries);
        CADODatabase database([queries] { return std::make_unique<CBreakingEngine>(queries); });
        ASSERT_TRUE(database.OpenFile(path));
        const CTextLookup texts(database, 1);
        const CHelpCatalogue catalogue(texts);
        const CHelpListing listing(texts, catalogue, ListView::Catalogue, std::string(), dir.Path("CHM"));
        if (queries == 1000) {
            EXPECT_EQ(listing.GetEntryCount(), 50u);
            EXPECT_EQ(listing.GetDatabaseFailure(), "");
            continue;
        }
        EXPECT_NE(listing.GetDatabaseFailure().find("The database file is cut short."), std::string::npos)
            << listing.GetDatabaseFailure();
        // At least one entry must have come before the break, or the loop below would check
        // nothing.
        ASSERT_NE(listing.GetEntryCount(), 0u);
        EXPECT_LT(listing.GetEntryCount(), 50u);
        for (std::size_t i = 0; i < listing.GetEntryCount(); ++i) {
            const HelpListingEntry entry = listing.GetEntry(i);
            // An entry whose lookup failed must not be kept with an empty name.
            EXPECT_EQ(entry.strName, "Entry " + std::to_string(entry.n));
        }
    }
}

// A range beyond the bound is not walked, and a stop flag ends a walk.
TEST(CHelpListingTest, NoWalkBeyondTheBoundAndAStopEndsTheWalk)
{
    TempDir dir;
    const std::string path = WriteCatalogue(dir);
    CADODatabase database;
    ASSERT_TRUE(database.OpenFile(path));
    const CTextLookup texts(database, 1);
    const CHelpCatalogue catalogue(texts);
    // Set before the listing is built, so the walk ends before its first entry.
    const std::atomic<bool> stop { true };
    const CHelpListing stopped(texts, catalogue, ListView::Catalogue, std::string(), dir.Path("CHM"), &stop);
    EXPECT_TRUE(stopped.IsStopped());
    EXPECT_EQ(stopped.GetEntryCount(), 0u);

    // From 11 to 11 + kMaxEntries - 1 there are exactly kMaxEntries numbers, the longest range
    // still walked. One number more is beyond the bound.
    EXPECT_FALSE(CHelpCatalogue::IsBeyondBound(11, 11 + CHelpCatalogue::kMaxEntries - 1));
    EXPECT_EQ(
        CHelpCatalogue::GetLastWalked(11, 11 + CHelpCatalogue::kMaxEntries - 1), 11 + CHelpCatalogue::kMaxEntries - 1);
    EXPECT_TRUE(CHelpCatalogue::IsBeyondBound(11, 11 + CHelpCatalogue::kMaxEntries));
    // For a range beyond the bound the answer is first - 1, here 10, so a loop from 11 to it runs
    // not once.
    EXPECT_EQ(CHelpCatalogue::GetLastWalked(11, 2147483647), 10);
    // An empty range is not beyond the bound.
    EXPECT_FALSE(CHelpCatalogue::IsBeyondBound(11, 10));
}

// A long catalogue is walked in order across its batches of lookups, and a file counts as
// present exactly when it does looked up alone: in any case, regular files only, in a
// folder that is missing or empty as well.
TEST(CHelpListingTest, ALongWalkFindsEachFileAsALookupOfItsOwn)
{
    TempDir dir;
    // Entries 11 to 610, so 600 of them.
    const std::string path = WriteCatalogue(dir, 610);
    dir.Write("src/E11.chm", "x");
    dir.Write("src/e300_ENG.CHM", "x");
    // A folder with a help file's name, which must not count as a file.
    dir.MakeDir("src/E12.chm");
    dir.Write("src/notes.txt", "x");
    dir.Write("CHM/E610_eng.chm", "x");
    dir.MakeDir("empty");
    CADODatabase database;
    ASSERT_TRUE(database.OpenFile(path));
    const CTextLookup texts(database, 1);
    const CHelpCatalogue catalogue(texts);
    struct Case
    {
        const char* name;
        std::string source;
        std::string installed;
    };
    // The first two cases find the same three files: E11.chm and e300_ENG.CHM in the source,
    // E610_eng.chm among the installed ones.
    const Case cases[] = {
        { "files in both", dir.Path("src"), dir.Path("CHM") },
        { "folder named in another case", dir.Path("SRC"), dir.Path("chm") },
        { "missing and empty folders", dir.Path("missing"), dir.Path("empty") },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CHelpListing listing(texts, catalogue, ListView::Catalogue, c.source, c.installed);
        ASSERT_EQ(listing.GetEntryCount(), 600u);
        std::size_t nPresent = 0;
        for (std::size_t i = 0; i < listing.GetEntryCount(); ++i) {
            const HelpListingEntry entry = listing.GetEntry(i);
            EXPECT_EQ(entry.n, static_cast<int>(11 + i));
            EXPECT_EQ(entry.strName, "Entry " + std::to_string(entry.n));
            for (const HelpListingFile& file : entry.files) {
                // Both folders are given, so both states must be set; they are dereferenced below.
                ASSERT_TRUE(file.source && file.installed);
                // The single lookup is the measure: whatever way the listing finds its files, it
                // must give the same answer for each name.
                EXPECT_EQ(file.source->bPresent, CHelpCatalogue::HelpFileExistsIn(c.source, file.strFile))
                    << file.strFile;
                EXPECT_EQ(file.installed->bPresent, CHelpCatalogue::HelpFileExistsIn(c.installed, file.strFile))
                    << file.strFile;
                nPresent += file.source->bPresent + file.installed->bPresent;
            }
        }
        // Guards against the listing and the single lookup being wrong alike, for instance by both
        // finding nothing. The bools add up as 0 or 1, giving 2 + 1 = 3, and 0 for the missing and
        // empty folders.
        EXPECT_EQ(nPresent, c.source == dir.Path("missing") ? 0u : 3u);
    }
}
