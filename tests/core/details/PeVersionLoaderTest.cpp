/*
 * Checks that a version block is found in PE files by way of the section table and the three
 * levels of the resource directory. Some files are made from resource scripts with the MinGW
 * tools, built once and shared through WindresFiles; others come from MakePeImage, whose PeLayout
 * tells where to write damage. GetVersionField is compared selector by selector, and
 * LoadVersionBlock must report ENODATA when no block can be reached. Truncated and randomly
 * changed images are run through loading and formatting to bring out reads outside the file.
 */
#include "TestImages.h"

#include "core/details/CVersionInfoReader.h"
#include "core/details/VersionBlockLoader.h"
#include "core/details/VersionField.h"
#include "support/Fixtures.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <map>
#include <memory>
#include <random>

namespace {

// The unnamed namespace lets this function stand beside its namesake in the ELF tests.
std::string NoBlockText(const std::string& path)
{
    return "Error: " + std::to_string(ENODATA) + "  - " + path;
}

// --- PE files made by the MinGW resource compiler and linker ---------------------------

const char* const kGermanRc = R"(LANGUAGE 0x07, 0x01
1 VERSIONINFO
FILEVERSION 2,9,73,0
PRODUCTVERSION 2,9,0,1
FILEFLAGSMASK 0x3F
FILEFLAGS 0x0B
FILEOS 0x40004
FILETYPE 0x2
FILESUBTYPE 0x0
BEGIN
  BLOCK "StringFileInfo"
  BEGIN
    BLOCK "040904b0"
    BEGIN
      VALUE "CompanyName", "Test Works Ltd"
      VALUE "ProductName", "Checker"
    END
    BLOCK "040704b0"
    BEGIN
      VALUE "Comments", "Für Prüfzwecke"
      VALUE "CompanyName", "Prüfwerk GmbH"
      VALUE "FileDescription", "Prüfbibliothek"
      VALUE "FileVersion", "2.9.73.0"
      VALUE "InternalName", "pruef"
      VALUE "LegalCopyright", "© 2017 Prüfwerk"
      VALUE "LegalTrademarks", "Prüfwerk™"
      VALUE "OriginalFilename", "pruef.dll"
      VALUE "PrivateBuild", "Privat"
      VALUE "ProductName", "Prüfer 😀"
      VALUE "ProductVersion", "2.9"
      VALUE "SpecialBuild", "Sonder"
    END
  END
  BLOCK "VarFileInfo"
  BEGIN
    VALUE "Translation", 0x407, 1200, 0x409, 1200
  END
END
)";

// The scripts write the code page in decimal while the table name has it in hex: 1252 is 04e4, so
// the pair 0x409, 1252 leads to table 040904e4. In the German script, 1200 is 04b0 in the same
// way. The flags 0x3F set six bits, so that six flag names have to be listed.
const char* const kDosRc = R"(1 VERSIONINFO
FILEVERSION 1,2,3,4
PRODUCTVERSION 5,6,7,8
FILEFLAGSMASK 0x3F
FILEFLAGS 0x3F
FILEOS 0x10004
FILETYPE 0x3
FILESUBTYPE 0x9
BEGIN
  BLOCK "StringFileInfo"
  BEGIN
    BLOCK "040904e4"
    BEGIN
      VALUE "CompanyName", "Dos Works"
      VALUE "ProductName", "Dos Tool"
    END
  END
  BLOCK "VarFileInfo"
  BEGIN
    VALUE "Translation", 0x409, 1252
  END
END
)";

// No translation table: the texts are looked up under 000004e4.
const char* const kPlainRc = R"(1 VERSIONINFO
FILEVERSION 0,0,0,1
PRODUCTVERSION 0,0,0,1
FILEFLAGSMASK 0x3F
FILEFLAGS 0x0
FILEOS 0x4
FILETYPE 0x7
FILESUBTYPE 0xB
BEGIN
  BLOCK "StringFileInfo"
  BEGIN
    BLOCK "000004e4"
    BEGIN
      VALUE "CompanyName", "Plain Co"
      VALUE "ProductName", "Plain"
    END
  END
END
)";

// Two names in two languages each, after another resource type: the reader takes name 1
// in language 0407, the lowest of each level.
const char* const kMultiRc = R"(3 RCDATA { "data" }
LANGUAGE 0x09, 0x01
2 VERSIONINFO
FILEVERSION 2,9,0,0
BEGIN
END
LANGUAGE 0x09, 0x01
1 VERSIONINFO
FILEVERSION 1,9,0,0
BEGIN
END
LANGUAGE 0x07, 0x01
2 VERSIONINFO
FILEVERSION 2,7,0,0
BEGIN
END
LANGUAGE 0x07, 0x01
1 VERSIONINFO
FILEVERSION 1,7,0,0
BEGIN
  BLOCK "StringFileInfo"
  BEGIN
    BLOCK "000004e4"
    BEGIN
      VALUE "CompanyName", "Erste"
    END
  END
END
)";

// The file has resources, but none of the version type, so the search must fail inside the
// resource directory and not for want of one.
const char* const kNoVersionRc = R"(3 RCDATA { "no version here" }
)";

struct RcFixture
{
    // Name for the build and first part of the key in m_paths; it may occur again with another
    // kind if FixtureKey tells the two apart.
    const char* pszName;
    const char* pszRc;
    PeKind kind;
};

const RcFixture kRcFixtures[] = {
    { "german", kGermanRc, PeKind::Dll64 },
    { "german", kGermanRc, PeKind::Dll32 },
    { "dos", kDosRc, PeKind::Exe64 },
    { "plain", kPlainRc, PeKind::Dll64 },
    { "multi", kMultiRc, PeKind::Dll64 },
    { "noversion", kNoVersionRc, PeKind::Dll64 },
};

// Just Dll32 gets a suffix: "german" stays "german" for Dll64 and becomes "german32" for Dll32.
// Exe64 and Dll64 under one name would share a key, and the later file would replace the earlier
// one in the map.
std::string FixtureKey(const char* name, PeKind kind)
{
    return std::string(name) + (kind == PeKind::Dll32 ? "32" : "");
}

// The files are made once for all cases of a process.
class WindresFiles
{
public:
    // The static object is built on the first call, so a run that needs none of these files does
    // not start the tools.
    static WindresFiles& Get()
    {
        static WindresFiles files;
        return files;
    }

    // Initialized before the constructor body, which relies on it to decide whether to build
    // anything.
    bool m_bTools = HasMingwTools();
    // Shared by the builds of all fixtures and shown by the macro below when a file is missing.
    std::string m_strLog;
    // Holds the files that were built, under the key from FixtureKey. A missing key means that the
    // build failed, or that the tools are not there.
    std::map<std::string, std::string> m_paths;

private:
    WindresFiles()
    {
        if (!m_bTools)
            return;
        for (const RcFixture& fixture : kRcFixtures) {
            // A failed build leaves its key out and the loop goes on, so one bad script fails just
            // the tests that ask for its file.
            if (auto path = BuildPeFromRc(fixture.pszName, fixture.pszRc, fixture.kind, m_strLog))
                m_paths[FixtureKey(fixture.pszName, fixture.kind)] = *path;
        }
    }
};

// Missing tools skip the test, while tools that are there but gave no file fail it with the log.
// Both ways return from the enclosing function, so the macro belongs directly in a test body or
// another function returning void. It expands to several statements and declares the variable
// named by its second argument, so it cannot stand as the single statement of an if.
#define T7_REQUIRE_WINDRES_FILE(key, path)                                                                             \
    if (!WindresFiles::Get().m_bTools)                                                                                 \
        GTEST_SKIP() << "the MinGW resource compiler and linker (binutils-mingw-w64-x86-64) or cpp are missing";       \
    ASSERT_TRUE(WindresFiles::Get().m_paths.count(key)) << WindresFiles::Get().m_strLog;                               \
    const std::string path = WindresFiles::Get().m_paths.at(key)

struct FieldCase
{
    // A key of m_paths such as "german32", not a file name.
    const char* pszFile;
    int nSelector;
    const char* pszText; // "" + NoBlockText when nullptr
};

void PrintTo(const FieldCase& c, std::ostream* os)
{
    *os << c.pszFile << ", selector " << c.nSelector;
}

// GoogleTest accepts letters, digits and underscores here and wants each name once per
// instantiation. File "german" with selector 3 becomes "german_3", so a file and selector may not
// be listed twice in one suite.
std::string FieldCaseName(const ::testing::TestParamInfo<FieldCase>& info)
{
    return std::string(info.param.pszFile) + "_" + std::to_string(info.param.nSelector);
}

class PeVersionField : public ::testing::TestWithParam<FieldCase>
{
};

TEST_P(PeVersionField, FieldText)
{
    const FieldCase& c = GetParam();
    T7_REQUIRE_WINDRES_FILE(c.pszFile, path);
    // The date of selector 7 depends on the time zone and the locale; with both fixed, a zero date
    // reads "01/01/01 00:00:00" on any machine.
    ScopedEnv zone("TZ", "UTC0");
    ScopedEnv locale("LC_ALL", "C");
    // The error text contains the path, which is known only at run time, so the table marks such
    // cases with a null pointer.
    EXPECT_EQ(GetVersionField(path, c.nSelector), c.pszText ? std::string(c.pszText) : NoBlockText(path));
}

std::vector<FieldCase> GermanCases(const char* file)
{
    // The position in this array is the selector: entry 1 is the file version, entry 7 the date,
    // entry 16 the product name. The 19 entries match the loop bound of 18 below, and a change to
    // one needs a change to the other. The first and last entries are empty texts, which selectors
    // 0 and 18 give for a file that has a version block.
    const char* const texts[] = {
        "",
        "2.9.73.0",
        "2.9.0.1",
        "000b, VS_FF_DEBUG,VS_FF_PRERELEASE,VS_FF_PRIVATEBUILD,",
        "40004, VOS_NT_WINDOWS32,",
        "0002, VFT_DLL",
        "0000 Unknown",
        "01/01/01 00:00:00", // the resource compiler writes no date: 1601-01-01
        "Für Prüfzwecke",
        "Prüfwerk GmbH",
        "Prüfbibliothek",
        "pruef",
        "© 2017 Prüfwerk",
        "Prüfwerk™",
        "pruef.dll",
        "Privat",
        "Prüfer 😀",
        "Sonder",
        "",
    };
    std::vector<FieldCase> cases;
    // Just the pointers are stored, so the file key has to outlive the cases; the callers pass
    // literals.
    for (int selector = 0; selector <= 18; ++selector)
        cases.push_back({ file, selector, texts[selector] });
    return cases;
}

INSTANTIATE_TEST_SUITE_P(German64, PeVersionField, ::testing::ValuesIn(GermanCases("german")), FieldCaseName);
// The same texts are expected of the 32-bit file, whose optional header is laid out differently.
INSTANTIATE_TEST_SUITE_P(German32, PeVersionField, ::testing::ValuesIn(GermanCases("german32")), FieldCaseName);
INSTANTIATE_TEST_SUITE_P(Others, PeVersionField,
    ::testing::Values(FieldCase { "dos", 1, "1.2.3.4" }, FieldCase { "dos", 2, "5.6.7.8" },
        FieldCase { "dos", 3,
            "003f, VS_FF_DEBUG,VS_FF_INFOINFERRED,VS_FF_PATCHED,VS_FF_PRERELEASE,VS_FF_PRIVATEBUILD,"
            "VS_FF_SPECIALBUILD," },
        FieldCase { "dos", 4, "10004, VOS_DOS_WINDOWS32," }, FieldCase { "dos", 5, "0003, VFT_DRV" },
        FieldCase { "dos", 6, "0009 VFT2_DRV_SOUND" }, FieldCase { "dos", 9, "Dos Works" },
        FieldCase { "dos", 16, "Dos Tool" }, FieldCase { "dos", 8, "" }, FieldCase { "plain", 1, "0.0.0.1" },
        FieldCase { "plain", 4, "0004, " }, FieldCase { "plain", 5, "0007, VFT_STATIC_LIB" },
        FieldCase { "plain", 6, "000b " }, FieldCase { "plain", 9, "Plain Co" }, FieldCase { "plain", 16, "Plain" },
        FieldCase { "multi", 1, "1.7.0.0" }, FieldCase { "multi", 9, "Erste" }, FieldCase { "noversion", 0, nullptr },
        FieldCase { "noversion", 1, nullptr }),
    FieldCaseName);

TEST(PeVersionLoader, TranslationsOfAResourceCompilerFile)
{
    T7_REQUIRE_WINDRES_FILE("german", path);
    CVersionInfoReader reader;
    ASSERT_TRUE(reader.ReadVersion(path));
    EXPECT_EQ(reader.GetTranslationCount(), 2u);
    // The script lists 0x407, 1200 before the English pair, and the first pair is the one
    // reported.
    EXPECT_EQ(reader.GetLanguage(), 0x0407);
    EXPECT_EQ(reader.GetCodePage(), 0x04B0);
}

TEST(PeVersionLoader, RealWorldLauncher)
{
    T7_REQUIRE_SHARED_FIXTURE("pe/launcher-w64.exe");
    const std::string path = SharedFixture("pe/launcher-w64.exe");
    CVersionInfoReader reader;
    ASSERT_TRUE(reader.ReadVersion(path));
    EXPECT_EQ(reader.GetLanguage(), 0x0409);
    EXPECT_EQ(reader.GetCodePage(), 0x04B0);
    ScopedEnv zone("TZ", "UTC0");
    ScopedEnv locale("LC_ALL", "C");
    EXPECT_EQ(GetVersionField(path, 1), "1.1.0.14");
    EXPECT_EQ(GetVersionField(path, 2), "1.1.0.14");
    // The fixed part needs no string table, so selectors 1 to 6 work although the texts below stay
    // empty. With no flag set, the number and its separator remain.
    EXPECT_EQ(GetVersionField(path, 3), "0000, ");
    EXPECT_EQ(GetVersionField(path, 4), "40004, VOS_NT_WINDOWS32,");
    EXPECT_EQ(GetVersionField(path, 5), "0001, VFT_APP");
    EXPECT_EQ(GetVersionField(path, 6), "0000 Unknown");
    // The translation names table 040904b0; the file only has 080904b0.
    for (int selector = 8; selector <= 17; ++selector)
        EXPECT_EQ(GetVersionField(path, selector), "") << "selector " << selector;
}

// --- PE images made here, whole and damaged -------------------------------------------

TEST(PeVersionLoader, MadeImagesOfBothKinds)
{
    TempDir dir;
    // The data directories start at byte 96 of the PE32 optional header and at byte 112 in PE32+,
    // so both ways to the resources are tried.
    for (bool pe32Plus : { false, true }) {
        const std::string path = dir.Path(pe32Plus ? "image64.dll" : "image32.dll");
        WriteBytes(path, MakePeImage(MakeSampleBlock(), pe32Plus));
        EXPECT_EQ(GetVersionField(path, 1), "2.9.73.0") << path;
        EXPECT_EQ(GetVersionField(path, 9), "Prüfwerk GmbH") << path;
    }
}

// One change to a good image and whether the block should still load. The constructor lets the
// third value default to false, so that the cases which must fail can leave it out.
struct PeDamage
{
    using Damage = void (*)(Bytes& image, const PeLayout& layout);
    PeDamage(const char* name, Damage damage, bool loads = false)
        : pszName(name)
        , damage(damage)
        , bLoads(loads)
    {
    }

    // Also becomes the name of the test, so it has to be unique and made of letters, digits or
    // underscores.
    const char* pszName;
    Damage damage;
    bool bLoads; // the damage leaves everything the reader needs inside the file
};

void PrintTo(const PeDamage& c, std::ostream* os)
{
    *os << c.pszName;
}

class PeVersionLoaderDamage : public ::testing::TestWithParam<PeDamage>
{
};

TEST_P(PeVersionLoaderDamage, NoBlockAndNoReadOutside)
{
    TempDir dir;
    for (bool pe32Plus : { false, true }) {
        PeLayout layout;
        // The layout is filled anew for each kind, because the fields behind the optional header
        // move with its size.
        Bytes image = MakePeImage(MakeSampleBlock(), pe32Plus, &layout);
        GetParam().damage(image, layout);
        const std::string path = dir.Path("damaged.dll");
        WriteBytes(path, image);
        Bytes block;
        int error = 0;
        // Loading must succeed exactly when the case says so; the selector text below checks the
        // same result through the full path.
        EXPECT_EQ(LoadVersionBlock(path, block, error), GetParam().bLoads) << (pe32Plus ? "PE32+" : "PE32");
        EXPECT_EQ(GetVersionField(path, 1), GetParam().bLoads ? "2.9.73.0" : NoBlockText(path));
    }
}

void Put32(Bytes& image, std::size_t offset, std::uint32_t value)
{
    PutLE(image, offset, value, 4);
}

// In a section header, +16 is the raw size and +20 the file position. In a resource entry, the top
// bit of the first word marks a name and that of the second a subdirectory: 0x80000000 leads back
// to the root, 0x80000030 to the third level again, and 0x18 lacks the bit. The counts are the
// last 4 bytes of a directory header, hence nLevel2Entry - 4. DataPastSectionEnd starts the data 8
// bytes before the end of the section, so most of the block would lie outside.
INSTANTIATE_TEST_SUITE_P(Cases, PeVersionLoaderDamage,
    ::testing::Values(
        PeDamage { "PeOffsetPastEnd", [](Bytes& i, const PeLayout& l) { Put32(i, l.nPeOffsetField, 0x7FFFFFF0); } },
        PeDamage { "PeOffsetAtMax", [](Bytes& i, const PeLayout& l) { Put32(i, l.nPeOffsetField, 0xFFFFFFFF); } },
        PeDamage { "NoPeSignature", [](Bytes& i, const PeLayout& l) { i[l.nSignature] = 'X'; } },
        PeDamage { "UnknownMagic", [](Bytes& i, const PeLayout& l) { PutLE(i, l.nMagic, 0x107, 2); } },
        PeDamage { "TwoDirectories", [](Bytes& i, const PeLayout& l) { Put32(i, l.nDirectoryCount, 2); } },
        PeDamage { "OptionalHeaderCut", [](Bytes& i, const PeLayout& l) { PutLE(i, l.nOptionalSize, 96, 2); } },
        PeDamage { "NoResourceRva", [](Bytes& i, const PeLayout& l) { Put32(i, l.nResourceRva, 0); } },
        PeDamage { "ResourceRvaInNoSection", [](Bytes& i, const PeLayout& l) { Put32(i, l.nResourceRva, 0x9000); } },
        PeDamage { "SectionCountPastEnd", [](Bytes& i, const PeLayout& l) { PutLE(i, l.nSectionCount, 0xFFFF, 2); } },
        PeDamage { "NoSections", [](Bytes& i, const PeLayout& l) { PutLE(i, l.nSectionCount, 0, 2); } },
        PeDamage { "SectionDataPastEnd", [](Bytes& i, const PeLayout& l) { Put32(i, l.nSection + 20, 0x7FFFFFFF); } },
        PeDamage { "SectionRawSizeZero", [](Bytes& i, const PeLayout& l) { Put32(i, l.nSection + 16, 0); } },
        // A section that claims more than the file holds: what is needed is still there.
        PeDamage { "SectionRawSizeMax",
            [](Bytes& i, const PeLayout& l) {
                // With the virtual size at 0, the raw size is the extent left for the section, and
                // it runs far past the end of the file. The case loads because the directory and
                // the block themselves are still inside.
                Put32(i, l.nSection + 8, 0);
                Put32(i, l.nSection + 16, 0xFFFFFFFF);
            },
            true },
        PeDamage { "Level1CountsMax", [](Bytes& i, const PeLayout& l) { Put32(i, l.nResources + 12, 0xFFFFFFFF); } },
        PeDamage { "Level1OtherType", [](Bytes& i, const PeLayout& l) { Put32(i, l.nLevel1Entry, 3); } },
        PeDamage { "Level1NamedEntry", [](Bytes& i, const PeLayout& l) { Put32(i, l.nLevel1Entry, 0x80000010); } },
        PeDamage { "Level1NotDirectory", [](Bytes& i, const PeLayout& l) { Put32(i, l.nLevel1Entry + 4, 0x18); } },
        PeDamage { "Level1PastSection", [](Bytes& i, const PeLayout& l) { Put32(i, l.nLevel1Entry + 4, 0xFFFFFFF0); } },
        PeDamage { "Level2LoopsToRoot", [](Bytes& i, const PeLayout& l) { Put32(i, l.nLevel2Entry + 4, 0x80000000); } },
        PeDamage { "Level2Empty", [](Bytes& i, const PeLayout& l) { Put32(i, l.nLevel2Entry - 4, 0); } },
        PeDamage {
            "Level3LoopsToItself", [](Bytes& i, const PeLayout& l) { Put32(i, l.nLevel3Entry + 4, 0x80000030); } },
        PeDamage {
            "DataEntryPastSection", [](Bytes& i, const PeLayout& l) { Put32(i, l.nLevel3Entry + 4, 0x7FFFFFF0); } },
        PeDamage { "DataRvaInNoSection", [](Bytes& i, const PeLayout& l) { Put32(i, l.nDataEntry, 0x50000); } },
        PeDamage { "DataRvaAtMax", [](Bytes& i, const PeLayout& l) { Put32(i, l.nDataEntry, 0xFFFFFFFF); } },
        PeDamage { "DataSizeZero", [](Bytes& i, const PeLayout& l) { Put32(i, l.nDataEntry + 4, 0); } },
        PeDamage { "DataSizeMax", [](Bytes& i, const PeLayout& l) { Put32(i, l.nDataEntry + 4, 0xFFFFFFFF); } },
        PeDamage { "DataPastSectionEnd",
            [](Bytes& i,
                const PeLayout&
                    l) { Put32(i, l.nDataEntry, 0x1000 + std::uint32_t(GetLE(i, l.nSection + 8, 4)) - 8); } },
        PeDamage { "DataSizeBelowBlock",
            [](Bytes& i,
                const PeLayout& l) { Put32(i, l.nDataEntry + 4, std::uint32_t(GetLE(i, l.nDataEntry + 4, 4)) - 4); } },
        PeDamage { "BlockLengthZero", [](Bytes& i, const PeLayout& l) { PutLE(i, l.nBlock, 0, 2); } },
        PeDamage { "BlockLengthPastData",
            [](Bytes& i, const PeLayout& l) { PutLE(i, l.nBlock, GetLE(i, l.nDataEntry + 4, 4) + 8, 2); } },
        PeDamage { "BlockWithoutRootKey", [](Bytes& i, const PeLayout& l) { i[l.nBlock + 6] = 'W'; } }),
    [](const ::testing::TestParamInfo<PeDamage>& info) { return std::string(info.param.pszName); });

TEST(PeVersionLoader, EveryTruncation)
{
    MemoryFile file;
    const std::string& path = file.Path();
    PeLayout layout;
    const Bytes block = MakeSampleBlock();
    const Bytes image = MakePeImage(block, true, &layout);
    // Unlike the ELF image, this one has its headers and directory before the block, so a cut
    // behind the block loses nothing needed. The section's raw size then exceeds what the file
    // holds, and that alone must not make the load fail.
    for (std::size_t size = 0; size < image.size(); ++size) {
        file.Write(image.data(), size);
        Bytes loaded;
        int error = 0;
        // The zero padding after the block may go; anything before it may not.
        ASSERT_EQ(LoadVersionBlock(path, loaded, error), size >= layout.nBlock + block.size()) << size;
        // The error keeps its initial 0 after a successful load, so this looks at the failed
        // sizes.
        if (error != 0) {
            ASSERT_EQ(error, ENODATA) << size;
        }
    }
}

// Loads and formats every field; with the address sanitizer this finds any read outside.
void LoadAndFormat(const std::string& path)
{
    Bytes block;
    int error = 0;
    if (LoadVersionBlock(path, block, error)) {
        // The length field of a block has 16 bits, so a longer result could not have come from it.
        ASSERT_LE(block.size(), 0xFFFFu);
        CVersionInfoReader reader;
        // A block can be loaded and still be refused here, for instance when the fixed part is
        // damaged, so a false result is no failure.
        if (reader.ReadVersionBlock(block.data(), block.size())) {
            for (int selector = 0; selector <= 18; ++selector)
                FormatVersionField(reader, selector);
        }
    } else {
        // The file can be opened, so any damage has to be reported as missing data and not as
        // another error.
        ASSERT_EQ(error, ENODATA);
    }
}

void RandomDamage(const Bytes& image, unsigned seed, int rounds)
{
    MemoryFile file;
    std::mt19937 random(seed);
    for (int round = 0; round < rounds; ++round) {
        Bytes damaged = image;
        // One to four changes per round. Two may hit the same byte, and a byte may get the value
        // it already had, so a round can leave the image working.
        const int changes = 1 + int(random() % 4);
        for (int i = 0; i < changes; ++i) {
            const std::size_t at = random() % damaged.size();
            // Half the changes write the extreme values that length checks tend to miss.
            switch (random() % 4) {
            case 0:
                damaged[at] = 0xFF;
                break;
            case 1:
                damaged[at] = 0x00;
                break;
            default:
                damaged[at] = static_cast<std::uint8_t>(random());
            }
        }
        file.Write(damaged);
        // An ASSERT inside LoadAndFormat leaves just that function. This wrapper passes the
        // failure on, stops the loop and names the round, which together with the seed is enough
        // to repeat it.
        ASSERT_NO_FATAL_FAILURE(LoadAndFormat(file.Path())) << "round " << round;
    }
}

TEST(PeVersionLoader, RandomDamageOfMadeImages)
{
    // A fatal failure inside this call does not end the test, so the 32-bit image is still tried
    // after it.
    RandomDamage(MakePeImage(MakeSampleBlock(), true), 11, 2000);
    RandomDamage(MakePeImage(MakeSampleBlock(), false), 12, 2000);
}

TEST(PeVersionLoader, RandomDamageOfAResourceCompilerFile)
{
    T7_REQUIRE_WINDRES_FILE("german", path);
    const std::string content = ReadWholeFile(path);
    // The bytes are copied and the damage goes to a separate MemoryFile, so the shared file stays
    // whole for the other tests.
    RandomDamage(Bytes(content.begin(), content.end()), 13, 2000);
}

} // namespace
