/*
 * Checks the path lookup in a version block, the block length test and the UTF-16 conversion on
 * blocks made in memory. The first tests compare results with known texts and bytes. The later
 * ones damage, cut or randomly change a block and run a fixed set of paths over it through
 * QueryAllInside, which accepts found and not found alike but demands that a found value lies
 * within the bytes given.
 */
#include "TestImages.h"

#include "core/details/VerQueryValue.h"
#include "core/details/VersionInfoLayout.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>

namespace {

const char* const kPaths[] = {
    "\\",
    "\\VarFileInfo\\Translation",
    "\\StringFileInfo\\040704b0\\CompanyName",
    "\\StringFileInfo\\040704b0\\ProductName",
    "\\StringFileInfo\\040904b0\\CompanyName",
    "\\StringFileInfo\\040704b0\\SpecialBuild",
};

// Queries every path on exactly size bytes (a buffer of its own, so that the address
// sanitizer sees any read past it) and checks that what is found lies inside.
void QueryAllInside(const std::uint8_t* pBytes, std::size_t size)
{
    // An empty input still gets one byte of storage, but the lookup is told size 0.
    auto copy = std::make_unique<std::uint8_t[]>(size == 0 ? 1 : size);
    std::copy(pBytes, pBytes + size, copy.get());
    for (const char* path : kPaths) {
        VerValue value;
        if (VerQueryValue(copy.get(), size, path, value)) {
            ASSERT_GE(value.pData, copy.get()) << path;
            ASSERT_LE(value.pData + value.nSize, copy.get() + size) << path;
        }
    }
}

struct PathCase
{
    const char* pszPath;
    bool bFound;
    const char* pszText;
};

void PrintTo(const PathCase& c, std::ostream* os)
{
    *os << c.pszPath;
}

class VerQueryValuePaths : public ::testing::TestWithParam<PathCase>
{
};

TEST_P(VerQueryValuePaths, FindsTextsByPath)
{
    const Bytes block = MakeSampleBlock();
    const PathCase& c = GetParam();
    VerValue value;
    ASSERT_EQ(VerQueryValue(block.data(), block.size(), c.pszPath, value), c.bFound);
    if (c.bFound) {
        EXPECT_TRUE(value.bText);
        EXPECT_EQ(value.strText, c.pszText);
    }
}

// Doubled, missing and trailing backslashes are tolerated, but a key must match in full:
// CompanyNam is not found, nor is anything below a text or below the translations.
INSTANTIATE_TEST_SUITE_P(Paths, VerQueryValuePaths,
    ::testing::Values(PathCase { "\\StringFileInfo\\040704b0\\CompanyName", true, "Prüfwerk GmbH" },
        PathCase { "\\StringFileInfo\\040904b0\\CompanyName", true, "Test Works Ltd" },
        PathCase { "\\StringFileInfo\\040704b0\\ProductName", true, "Prüfer 😀" },
        // Keys match ignoring case, as the system's lookup does.
        PathCase { "\\stringfileinfo\\040704B0\\Productname", true, "Prüfer 😀" },
        PathCase { "StringFileInfo\\040704b0\\InternalName", true, "pruef" },
        PathCase { "\\\\StringFileInfo\\\\040704b0\\InternalName\\", true, "pruef" },
        PathCase { "\\StringFileInfo\\040904b0\\Comments", false, "" },
        PathCase { "\\StringFileInfo\\000004e4\\CompanyName", false, "" },
        PathCase { "\\StringFileInfo\\040704b0\\CompanyNam", false, "" },
        PathCase { "\\StringFileInfo\\040704b0\\CompanyName\\More", false, "" },
        PathCase { "\\VarFileInfo\\Translation\\0", false, "" }));

TEST(VerQueryValue, RootAndTranslationAreBinary)
{
    const Bytes block = MakeSampleBlock();
    VerValue root;
    ASSERT_TRUE(VerQueryValue(block.data(), block.size(), "\\", root));
    EXPECT_FALSE(root.bText);
    ASSERT_EQ(root.nSize, sizeof(VS_FIXEDFILEINFO));
    EXPECT_EQ((root.pData - block.data()) % 4, 0);
    EXPECT_EQ(GetLE(block, std::size_t(root.pData - block.data()), 4), VS_FFI_SIGNATURE);

    VerValue empty;
    ASSERT_TRUE(VerQueryValue(block.data(), block.size(), "", empty));
    EXPECT_EQ(empty.pData, root.pData);

    VerValue translation;
    ASSERT_TRUE(VerQueryValue(block.data(), block.size(), "\\VarFileInfo\\Translation", translation));
    EXPECT_FALSE(translation.bText);
    // Two pairs of language and code page, 2 bytes each: 07 04 B0 04 09 04 B0 04.
    ASSERT_EQ(translation.nSize, 8u);
    const std::size_t at = std::size_t(translation.pData - block.data());
    EXPECT_EQ(GetLE(block, at, 2), 0x0407u);
    EXPECT_EQ(GetLE(block, at + 2, 2), 0x04B0u);
    EXPECT_EQ(GetLE(block, at + 4, 2), 0x0409u);
}

TEST(VerQueryValue, BlockLengthNeedsTheRootKey)
{
    Bytes block = MakeSampleBlock();
    EXPECT_EQ(GetVersionBlockLength(block.data(), block.size()), block.size());
    // The length comes from the root node, so filler behind the block does not count, while a
    // buffer one byte short gives 0.
    Bytes padded = block;
    padded.resize(block.size() + 100, 0xCC);
    EXPECT_EQ(GetVersionBlockLength(padded.data(), padded.size()), block.size());
    EXPECT_EQ(GetVersionBlockLength(block.data(), block.size() - 1), 0u);
    EXPECT_EQ(GetVersionBlockLength(nullptr, 0), 0u);
    block[6] = 'W'; // VS_VERSION_INFO -> WS_VERSION_INFO
    EXPECT_EQ(GetVersionBlockLength(block.data(), block.size()), 0u);
}

TEST(VerQueryValue, TextLengthInBytesOrZero)
{
    Bytes block = MakeSampleBlock();
    // InternalName is only in the German table, so this is the node that the queries below reach.
    // A node starts 6 bytes before its key, with its own length at 0 and its value length at 2.
    const std::size_t node = FindKey(block, "InternalName") - 6;
    // Some tools count bytes instead of characters: the text still ends at its terminator.
    PutLE(block, node + 2, GetLE(block, node + 2, 2) * 2, 2);
    VerValue value;
    ASSERT_TRUE(VerQueryValue(block.data(), block.size(), "\\StringFileInfo\\040704b0\\InternalName", value));
    EXPECT_EQ(value.strText, "pruef");
    // A zero value length means a found but empty text, not a failed lookup.
    PutLE(block, node + 2, 0, 2);
    ASSERT_TRUE(VerQueryValue(block.data(), block.size(), "\\StringFileInfo\\040704b0\\InternalName", value));
    EXPECT_EQ(value.strText, "");
}

TEST(VerQueryValue, Utf16ToUtf8)
{
    // A, a lone high surrogate, B, a lone low surrogate, the pair D83D DE00, then U+00E4 and
    // U+20AC. The pair gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600; each lone half becomes
    // U+FFFD, in UTF-8 EF BF BD.
    const Bytes text = { 'A', 0, 0x00, 0xD8, 'B', 0, 0x00, 0xDC, 0x3D, 0xD8, 0x00, 0xDE, 0xE4, 0x00, 0xAC, 0x20 };
    // The literal is split before B because B is a hex digit and would be read as part of the
    // escape before it.
    EXPECT_EQ(Utf16LeToUtf8(text.data(), text.size() / 2),
        "A\xEF\xBF\xBD"
        "B\xEF\xBF\xBD😀ä€");
    // A high surrogate at the very end has no partner.
    EXPECT_EQ(Utf16LeToUtf8(text.data(), 2), "A\xEF\xBF\xBD");
}

// The damage is a plain function pointer, so the lambdas in the table cannot capture anything.
// pszName becomes part of the test name and may hold only letters, digits and underscores.
struct DamageCase
{
    const char* pszName;
    void (*damage)(Bytes& block);
    const char* pszPath;
};

void PrintTo(const DamageCase& c, std::ostream* os)
{
    *os << c.pszName;
}

class VerQueryValueDamage : public ::testing::TestWithParam<DamageCase>
{
};

TEST_P(VerQueryValueDamage, DamagedNodesAreNotFound)
{
    Bytes block = MakeSampleBlock();
    GetParam().damage(block);
    VerValue value;
    // Only the path of the case must fail. The other paths may still succeed as long as their
    // values lie inside the block.
    EXPECT_FALSE(VerQueryValue(block.data(), block.size(), GetParam().pszPath, value));
    QueryAllInside(block.data(), block.size());
}

// A node's length lies 6 bytes before its key and its value length 4 bytes before.
// TranslationPastNode claims 0x100 value bytes where the list has 8.
INSTANTIATE_TEST_SUITE_P(Cases, VerQueryValueDamage,
    ::testing::Values(DamageCase { "RootLongerThanBlock", [](Bytes& b) { PutLE(b, 0, b.size() + 4, 2); }, "\\" },
        DamageCase { "RootLengthZero", [](Bytes& b) { PutLE(b, 0, 0, 2); }, "\\" },
        DamageCase { "RootFixedPartPastNode", [](Bytes& b) { PutLE(b, 2, 0xFFFF, 2); }, "\\" },
        // A zero length ends the list of children; nothing after it is visited.
        DamageCase { "ChildLengthZero", [](Bytes& b) { PutLE(b, FindKey(b, "StringFileInfo") - 6, 0, 2); },
            "\\VarFileInfo\\Translation" },
        DamageCase { "ChildPastParent", [](Bytes& b) { PutLE(b, FindKey(b, "VarFileInfo") - 6, 0xFFF0, 2); },
            "\\VarFileInfo\\Translation" },
        DamageCase { "TranslationPastNode", [](Bytes& b) { PutLE(b, FindKey(b, "Translation") - 4, 0x100, 2); },
            "\\VarFileInfo\\Translation" },
        DamageCase { "KeyWithoutTerminator",
            [](Bytes& b) {
                // The Translation node is the last one: fill its key and value up to the end.
                const std::size_t key = FindKey(b, "Translation");
                // The bound keeps each 2-byte write inside the block, which PutLE would otherwise
                // lengthen.
                for (std::size_t i = key; i + 1 < b.size(); i += 2)
                    PutLE(b, i, 'x', 2);
            },
            "\\VarFileInfo\\Translation" }),
    [](const ::testing::TestParamInfo<DamageCase>& info) { return std::string(info.param.pszName); });

TEST(VerQueryValue, EveryTruncationStaysInside)
{
    const Bytes block = MakeSampleBlock();
    for (std::size_t size = 0; size <= block.size(); ++size) {
        // The root claims exactly the bytes that are left, so the cut runs through inner nodes.
        Bytes cut(block.begin(), block.begin() + std::ptrdiff_t(size));
        // Below 2 bytes there is no room for the length field, and PutLE would grow the cut.
        if (size >= 2)
            PutLE(cut, 0, size, 2);
        QueryAllInside(cut.data(), cut.size());
    }
}

TEST(VerQueryValue, RandomDamageStaysInside)
{
    const Bytes block = MakeSampleBlock();
    // The fixed seed gives the same sequence in each run, so a failing round can be repeated.
    std::mt19937 random(4711);
    for (int round = 0; round < 5000; ++round) {
        Bytes damaged = block;
        const int changes = 1 + int(random() % 4);
        for (int i = 0; i < changes; ++i)
            damaged[random() % damaged.size()] = static_cast<std::uint8_t>(random());
        QueryAllInside(damaged.data(), damaged.size());
    }
}

} // namespace
