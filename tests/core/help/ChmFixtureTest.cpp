/*
 * Tests the test support itself: BuildChm makes a help file, ReadChmLayout finds its parts, and
 * MakeDamagedChm derives the broken variants that other tests rely on. A variant that came out
 * undamaged would let those tests pass without testing anything.
 */
#include "support/ChmFixture.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

// The fixture's own layout reader finds the parts the damaged variants overwrite.
TEST(ChmFixture, BuildsAHelpFileWhoseLayoutIsFound)
{
    TempDir dir;
    const std::string strChm = BuildChm(dir, SimpleChmRecipe());
    ASSERT_FALSE(strChm.empty());
    const std::string bytes = ReadWholeFile(strChm);
    ASSERT_EQ(bytes.compare(0, 4, "ITSF"), 0);
    const ChmLayout layout = ReadChmLayout(bytes);
    EXPECT_GT(layout.nDirectorySize, 0u);
    EXPECT_GT(layout.nCompressedSize, 0u);
    // The compressed part must end within the file, or damage aimed at it would miss.
    EXPECT_LE(layout.nCompressedOffset + layout.nCompressedSize, bytes.size());
    // The directory stores names uncompressed.
    for (const char* name :
        { "/index.htm", "/sub/second.htm", "/style.css", "/images/dot.gif", "/toc.hhc", "/index.hhk" })
        EXPECT_NE(bytes.find(name), std::string::npos) << name;
}

// New damage kinds are covered as soon as AllChmDamages returns them; those with a known shape get
// an extra check.
TEST(ChmFixture, MakesEveryDamagedVariant)
{
    TempDir dir;
    const std::string strChm = BuildChm(dir, SimpleChmRecipe());
    ASSERT_FALSE(strChm.empty());
    const std::string good = ReadWholeFile(strChm);
    for (ChmDamage damage : AllChmDamages()) {
        SCOPED_TRACE(ChmDamageName(damage));
        const std::string strPath = MakeDamagedChm(dir, strChm, damage, std::string(ChmDamageName(damage)) + ".chm");
        ASSERT_FALSE(strPath.empty());
        // This variant is a folder, so there are no bytes to read or compare.
        if (damage == ChmDamage::Directory) {
            EXPECT_TRUE(std::filesystem::is_directory(strPath));
            continue;
        }
        const std::string bytes = ReadWholeFile(strPath);
        EXPECT_NE(bytes, good);
        if (damage == ChmDamage::ZeroBytes) {
            EXPECT_TRUE(bytes.empty());
        }
        if (damage == ChmDamage::Truncated) {
            EXPECT_LT(bytes.size(), good.size());
        }
    }
}
