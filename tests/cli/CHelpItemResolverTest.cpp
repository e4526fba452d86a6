/*
 * Checks how the text a user types for a help item is turned into an entry number and its
 * variants, or refused with a reason. The fixture writes a small database to a temporary folder,
 * and each test builds text lookup, catalogue and resolver on top of it, in that order. The entry
 * range is chosen so wide that some numbers can be read as an entry and as a key, which is the
 * case the refusals depend on.
 */
#include "CHelpItemResolver.h"

#include "CJet4Writer.h"
#include "core/catalogue/CHelpCatalogue.h"
#include "core/data/CADODatabase.h"
#include "core/data/CTextLookup.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace {

// Entries 11 to 1101, so that 1100 and 1101 are entries and keys at once: 11 (GS),
// 12 (Piping), 13 and 14 with the same name, 15 and 16 with the same base name, 17 named
// by digits alone; the others have no row.
class CHelpItemResolverTest : public ::testing::Test
{
protected:
    // Rows 90001 and 90002 hold the first and last entry number; row 90000 + n holds the name and
    // the base name of entry n. A failed ASSERT here keeps the test body from running on a
    // database that is not there.
    void SetUp() override
    {
        const std::string d = "table T7SYS\ncolumn ID long\ncolumn V1 text 255\ncolumn V2 text 255\n"
                              "row 90001, \"11\", \"\"\nrow 90002, \"1101\", \"\"\n"
                              "row 90011, \"Getting Started\", \"GS\"\n"
                              "row 90012, \"Piping Design\", \"Piping\"\n"
                              "row 90013, \"Twice\", \"T3\"\nrow 90014, \"twice\", \"T4\"\n"
                              "row 90015, \"Five\", \"Same\"\nrow 90016, \"Six\", \"same\"\n"
                              "row 90017, \"Seven\", \"7777\"\n";
        std::string error;
        ASSERT_TRUE(jet4::WriteDescription(d, m_dir.Path("TRVT_T7MGR.mdb"), error)) << error;
        ASSERT_TRUE(m_database.OpenFile(m_dir.Path("TRVT_T7MGR.mdb")));
    }

    // Declared before the database, so it is destroyed after it: the folder outlives the open file
    // in it.
    TempDir m_dir;
    CADODatabase m_database;
};

} // namespace

TEST_F(CHelpItemResolverTest, NumbersPrefixesAndNames)
{
    const CTextLookup texts(m_database, 1);
    const CHelpCatalogue catalogue(texts);
    CHelpItemResolver resolver(catalogue);
    const struct
    {
        const char* text;
        int entry;
        std::vector<int> variants;
        bool isEntry;
    } cases[] = {
        { "12", 12, { 0, 1 }, true }, // in the range; 12 is no key (entry 0 is not in it)
        { "1050", 1050, { 0, 1 }, true }, // 1050 % 100 = 50: no key
        { "1200", 12, { 0 }, false }, // 1200 and 1201 are beyond the range: keys
        { "1201", 12, { 1 }, false },
        { "1299", 12, { 0, 1 }, true }, // a group key stands for the entry
        { "entry:1101", 1101, { 0, 1 }, true },
        { "KEY:1101", 11, { 1 }, false },
        { "gs_ENG.chm", 11, { 1 }, false },
        { "Piping.CHM", 12, { 0 }, false },
        { "piping design", 12, { 0, 1 }, true },
        { "7777.chm", 17, { 0 }, false },
    };
    // A key is entry * 100 + variant: 1201 is entry 12, variant 1, while 1299 takes both variants
    // and so counts as the entry itself. The item keeps the text as typed, although names and
    // prefixes match in any case.
    for (const auto& c : cases) {
        HelpItem item;
        ASSERT_TRUE(resolver.Resolve(c.text, item)) << c.text << ": " << resolver.GetError();
        EXPECT_EQ(item.strText, c.text);
        EXPECT_EQ(item.nEntry, c.entry) << c.text;
        EXPECT_EQ(item.variants, c.variants) << c.text;
        EXPECT_EQ(item.bEntry, c.isEntry) << c.text;
    }
}

TEST_F(CHelpItemResolverTest, UnknownAndAmbiguousItemsAreRefusedWithTheReason)
{
    const CTextLookup texts(m_database, 1);
    const CHelpCatalogue catalogue(texts);
    CHelpItemResolver resolver(catalogue);
    const struct
    {
        const char* text;
        const char* error;
    } cases[] = {
        { "1101", "ambiguous item '1101': entry 1101 or key 1101 (entry 11, variant 1); write entry:1101 or key:1101" },
        { "1100", "ambiguous item '1100': entry 1100 or key 1100 (entry 11, variant 0); write entry:1100 or key:1100" },
        { "5",
            "unknown item '5': no entry number (the catalogue holds entries 11 to 1101), no key of an entry, and no "
            "name of the catalogue" },
        { "110202", "unknown item '110202'" },
        { "entry:1102", "unknown entry 'entry:1102': the catalogue holds entries 11 to 1101" },
        { "entry:x", "bad item 'entry:x': entry:N needs a number" },
        { "key:1202", "unknown key 'key:1202': a key is entry * 100 + 0, 1 or 99" },
        { "key:110200", "unknown key 'key:110200': entry 1102 is not in the catalogue" },
        { "TWICE", "ambiguous item 'TWICE': name of entries 13 and 14; give the entry number (entry:N)" },
        { "same.chm", "ambiguous item 'same.chm': help file of entries 15 and 16; give a key (key:N*100+V)" },
        { "nothing.chm", "unknown item 'nothing.chm': no entry, key, help-file name or entry name of the catalogue" },
        { "", "empty item" },
    };
    for (const auto& c : cases) {
        HelpItem item;
        EXPECT_FALSE(resolver.Resolve(c.text, item)) << c.text;
        // rfind from position 0 succeeds only at the start, so an expected text may be the
        // beginning of a longer message, as for 110202.
        EXPECT_EQ(resolver.GetError().rfind(c.error, 0), 0u) << c.text << ": " << resolver.GetError();
    }
    // Both ends count: 1101 - 11 + 1 = 1091, entries without a row included.
    EXPECT_EQ(resolver.AllEntries().size(), 1091u);
}
