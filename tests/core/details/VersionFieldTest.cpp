/*
 * Checks the texts that numbered selectors give for a version block: version numbers, flags,
 * types, the file date and the named strings. Fixed fields are tested one at a time on a block
 * read from memory, and dates directly from a 64-bit file time. The GetVersionField tests go
 * through real files, for the selectors of a good file and for the error text of bad ones. Tests
 * that expect a readable date set TZ and LC_ALL first, since the result depends on both.
 */
#include "TestImages.h"

#include "core/details/CVersionInfoReader.h"
#include "core/details/VersionField.h"
#include "support/TempDir.h"
#include "versionblock/CVersionBlockWriter.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <clocale>
#include <locale>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// File time of a UTC date: 100 ns units since 1601-01-01.
std::uint64_t FileTime(int year, int month, int day, int hour, int minute, int second)
{
    // 11644473600 is the number of seconds from 1601 to 1970. For 2017-03-05 08:04:07 the sum is
    // 1488701047 + 11644473600 = 13133174647, and times 10000000 it is 131331746470000000.
    return std::uint64_t(UtcTime(year, month, day, hour, minute, second) + 11644473600) * 10000000;
}

// pField is a pointer to member, so a case sets one field of the fixed part and leaves the others
// as the writer made them.
struct FixedCase
{
    int nSelector;
    std::uint32_t VS_FIXEDFILEINFO::*pField;
    std::uint32_t nValue;
    const char* pszText;
};

void PrintTo(const FixedCase& c, std::ostream* os)
{
    *os << "selector " << c.nSelector << ", value " << std::hex << c.nValue;
}

class FormatVersionFieldFixed : public ::testing::TestWithParam<FixedCase>
{
};

TEST_P(FormatVersionFieldFixed, NamesTheValue)
{
    const FixedCase& c = GetParam();
    CVersionBlockWriter writer;
    writer.FixedInfo().*c.pField = c.nValue;
    const Bytes block = writer.Build();
    CVersionInfoReader reader;
    ASSERT_TRUE(reader.ReadVersionBlock(block.data(), block.size()));
    EXPECT_EQ(FormatVersionField(reader, c.nSelector), c.pszText);
}

constexpr auto kFlags = &VS_FIXEDFILEINFO::dwFileFlags;
constexpr auto kOS = &VS_FIXEDFILEINFO::dwFileOS;
constexpr auto kType = &VS_FIXEDFILEINFO::dwFileType;
constexpr auto kSubtype = &VS_FIXEDFILEINFO::dwFileSubtype;

// Numbers are in hex with at least four digits. Flags are named bit by bit, so 0x0B = 1 + 2 + 8
// gives three names, while 0x10040 has no named bit. An OS name needs all of its bits: 0x50004
// contains both 0x10004 and 0x40004, but 0x40000 alone gives no name. Type and subtype are
// compared as whole numbers, so type 3 is VFT_DRV and not a mix of 1 and 2.
INSTANTIATE_TEST_SUITE_P(Values, FormatVersionFieldFixed,
    ::testing::Values(FixedCase { 1, &VS_FIXEDFILEINFO::dwFileVersionMS, 0x00020009, "2.9.0.0" },
        FixedCase { 1, &VS_FIXEDFILEINFO::dwFileVersionLS, 0x00490000, "0.0.73.0" },
        FixedCase { 2, &VS_FIXEDFILEINFO::dwProductVersionMS, 0xFFFF0001, "65535.1.0.0" },
        FixedCase { 2, &VS_FIXEDFILEINFO::dwProductVersionLS, 0x0003FFFF, "0.0.3.65535" },
        FixedCase { 3, kFlags, 0x00, "0000, " },
        FixedCase { 3, kFlags, 0x0B, "000b, VS_FF_DEBUG,VS_FF_PRERELEASE,VS_FF_PRIVATEBUILD," },
        FixedCase { 3, kFlags, 0x3F,
            "003f, VS_FF_DEBUG,VS_FF_INFOINFERRED,VS_FF_PATCHED,VS_FF_PRERELEASE,VS_FF_PRIVATEBUILD,"
            "VS_FF_SPECIALBUILD," },
        FixedCase { 3, kFlags, 0x10040, "10040, " }, FixedCase { 4, kOS, 0x40004, "40004, VOS_NT_WINDOWS32," },
        FixedCase { 4, kOS, 0x10004, "10004, VOS_DOS_WINDOWS32," }, FixedCase { 4, kOS, 0x00004, "0004, " },
        FixedCase { 4, kOS, 0x50004, "50004, VOS_DOS_WINDOWS32,VOS_NT_WINDOWS32," },
        FixedCase { 4, kOS, 0x40000, "40000, " }, FixedCase { 5, kType, 0, "0000, Unknown" },
        FixedCase { 5, kType, 1, "0001, VFT_APP" }, FixedCase { 5, kType, 2, "0002, VFT_DLL" },
        FixedCase { 5, kType, 3, "0003, VFT_DRV" }, FixedCase { 5, kType, 4, "0004, VFT_FONT" },
        FixedCase { 5, kType, 5, "0005, VFT_VXD" }, FixedCase { 5, kType, 6, "0006, " },
        FixedCase { 5, kType, 7, "0007, VFT_STATIC_LIB" }, FixedCase { 6, kSubtype, 0, "0000 Unknown" },
        FixedCase { 6, kSubtype, 1, "0001 VFT2_DRV_PRINTER" }, FixedCase { 6, kSubtype, 2, "0002 VFT2_DRV_KEYBOARD" },
        FixedCase { 6, kSubtype, 3, "0003 VFT2_DRV_LANGUAGE" }, FixedCase { 6, kSubtype, 4, "0004 VFT2_DRV_DISPLAY" },
        FixedCase { 6, kSubtype, 5, "0005 VFT2_DRV_MOUSE" }, FixedCase { 6, kSubtype, 6, "0006 VFT2_DRV_NETWORK" },
        FixedCase { 6, kSubtype, 7, "0007 VFT2_DRV_SYSTEM" }, FixedCase { 6, kSubtype, 8, "0008 VFT2_DRV_INSTALLABLE" },
        FixedCase { 6, kSubtype, 9, "0009 VFT2_DRV_SOUND" }, FixedCase { 6, kSubtype, 10, "000a VFT2_DRV_COMM" },
        FixedCase { 6, kSubtype, 11, "000b " }),
    [](const ::testing::TestParamInfo<FixedCase>& info) {
        // Selectors repeat in the table, so the index is what makes a name unique, as in
        // Selector1_0.
        return "Selector" + std::to_string(info.param.nSelector) + "_" + std::to_string(info.index);
    });

TEST(FormatFileDate, LocalTimeInTheUserLocale)
{
    ScopedEnv locale("LC_ALL", "C");
    const std::uint64_t time = FileTime(2017, 3, 5, 8, 4, 7);
    {
        // The inner scope puts TZ back before the next zone is set, so the two objects do not
        // overlap.
        ScopedEnv zone("TZ", "UTC0");
        EXPECT_EQ(FormatFileDate(time), "03/05/17 08:04:07");
        EXPECT_EQ(FormatFileDate(0), "01/01/01 00:00:00"); // 1601
        EXPECT_EQ(FormatFileDate(FileTime(9999, 12, 31, 23, 59, 59)), "12/31/99 23:59:59");
    }
    // A negative offset in a POSIX zone text lies east of Greenwich, so CET-1 is UTC+1. Summer
    // time starts on the last Sunday of March, so on 5 March only one hour is added: 08:04:07
    // becomes 09:04:07.
    ScopedEnv zone("TZ", "CET-1CEST,M3.5.0,M10.5.0/3");
    EXPECT_EQ(FormatFileDate(time), "03/05/17 09:04:07");
}

TEST(FormatFileDate, OutOfRangeIsInvalid)
{
    ScopedEnv zone("TZ", "UTC0");
    // This is the first second after the last year that is accepted. The two values below have the
    // top bit set and would be negative as signed numbers.
    EXPECT_EQ(FormatFileDate(FileTime(10000, 1, 1, 0, 0, 0)), "Invalid DateTime");
    EXPECT_EQ(FormatFileDate(0xFFFFFFFFFFFFFFFFull), "Invalid DateTime");
    EXPECT_EQ(FormatFileDate(0x8000000000000000ull), "Invalid DateTime");
}

TEST(FormatFileDate, UnknownLocaleFallsBackToC)
{
    ScopedEnv zone("TZ", "UTC0");
    ScopedEnv locale("LC_ALL", "xx_NOWHERE.UTF-8");
    EXPECT_EQ(FormatFileDate(FileTime(2017, 3, 5, 8, 4, 7)), "03/05/17 08:04:07");
}

TEST(FormatFileDate, GermanLocaleWhenInstalled)
{
    try {
        std::locale probe("de_DE.UTF-8");
    } catch (const std::runtime_error&) {
        GTEST_SKIP() << "locale de_DE.UTF-8 is not installed";
    }
    ScopedEnv zone("TZ", "UTC0");
    ScopedEnv locale("LC_ALL", "de_DE.UTF-8");
    EXPECT_EQ(FormatFileDate(FileTime(2017, 3, 5, 8, 4, 7)), "05.03.2017 08:04:07");
}

TEST(GetVersionField, AllSelectorsOfAFile)
{
    TempDir dir;
    CVersionBlockWriter writer;
    VS_FIXEDFILEINFO& fixed = writer.FixedInfo();
    fixed.dwFileVersionMS = 0x00020009;
    fixed.dwFileVersionLS = 0x00490000;
    fixed.dwProductVersionMS = 0x00030000;
    fixed.dwProductVersionLS = 0x00000001;
    fixed.dwFileFlags = 0x0B;
    fixed.dwFileOS = 0x40004;
    fixed.dwFileType = 2;
    fixed.dwFileSubtype = 0;
    const std::uint64_t date = FileTime(2017, 3, 5, 9, 4, 7);
    // The date is stored as two 32-bit halves with the high one in MS; the second cast keeps the
    // low 32 bits.
    fixed.dwFileDateMS = std::uint32_t(date >> 32);
    fixed.dwFileDateLS = std::uint32_t(date);
    const char* const keys[] = { "Comments", "CompanyName", "FileDescription", "InternalName", "LegalCopyright",
        "LegalTrademarks", "OriginalFilename", "PrivateBuild", "ProductName", "SpecialBuild" };
    for (const char* key : keys)
        writer.AddString("040704b0", key, std::string("de:") + key);
    writer.AddTranslation(0x0407, 0x04B0);
    const std::string path = dir.Path("sample.elf");
    WriteBytes(path, MakeElfImage(writer.Build(), true, false));

    ScopedEnv zone("TZ", "UTC0");
    ScopedEnv locale("LC_ALL", "C");
    // The index is the selector: 1 to 7 come from the fixed part and 8 to 17 are the named
    // strings. 0 and 18 lie just outside and give an empty text.
    const char* const expected[] = {
        "",
        "2.9.73.0",
        "3.0.0.1",
        "000b, VS_FF_DEBUG,VS_FF_PRERELEASE,VS_FF_PRIVATEBUILD,",
        "40004, VOS_NT_WINDOWS32,",
        "0002, VFT_DLL",
        "0000 Unknown",
        "03/05/17 09:04:07",
        "de:Comments",
        "de:CompanyName",
        "de:FileDescription",
        "de:InternalName",
        "de:LegalCopyright",
        "de:LegalTrademarks",
        "de:OriginalFilename",
        "de:PrivateBuild",
        "de:ProductName",
        "de:SpecialBuild",
        "",
    };
    for (int selector = 0; selector <= 18; ++selector)
        EXPECT_EQ(GetVersionField(path, selector), expected[selector]) << "selector " << selector;
    EXPECT_EQ(GetVersionField(path, -1), "");
    EXPECT_EQ(GetVersionField(path, 1000), "");
}

// make prepares the folder and returns the path to query, which is also expected in the error
// text.
struct ErrorCase
{
    const char* pszName;
    std::string (*make)(const TempDir& dir);
    int nError;
};

void PrintTo(const ErrorCase& c, std::ostream* os)
{
    *os << c.pszName;
}

class GetVersionFieldErrors : public ::testing::TestWithParam<ErrorCase>
{
};

TEST_P(GetVersionFieldErrors, ErrorTextWithErrnoAndPath)
{
    TempDir dir;
    const std::string path = GetParam().make(dir);
    // The error does not depend on the selector: even 0, which gives an empty text for a good
    // file, reports it. Two spaces follow the number, so ENOENT begins with "Error: 2  - ".
    for (int selector : { 0, 1, 9 }) {
        EXPECT_EQ(GetVersionField(path, selector), "Error: " + std::to_string(GetParam().nError) + "  - " + path);
    }
}

INSTANTIATE_TEST_SUITE_P(Files, GetVersionFieldErrors,
    ::testing::Values(ErrorCase { "Missing", [](const TempDir& d) { return d.Path("missing.exe"); }, ENOENT },
        ErrorCase { "MissingFolder", [](const TempDir& d) { return d.Path("no/such/folder/x.exe"); }, ENOENT },
        ErrorCase { "Folder", [](const TempDir& d) { return d.MakeDir("folder.exe"); }, EISDIR },
        // Files that open but hold no version block give ENODATA.
        ErrorCase { "Empty", [](const TempDir& d) { return d.Write("empty.exe", ""); }, ENODATA },
        ErrorCase { "Text", [](const TempDir& d) { return d.Write("notes.txt", "MZ is not enough\n"); }, ENODATA },
        ErrorCase { "ElfWithoutSection",
            [](const TempDir& d) {
                // The block itself is intact and only the section name differs, so the case shows
                // that the reader goes by the name.
                WriteBytes(d.Path("other.elf"), MakeElfImage(MakeSampleBlock(), true, false, nullptr, ".data"));
                return d.Path("other.elf");
            },
            ENODATA }),
    [](const ::testing::TestParamInfo<ErrorCase>& info) { return std::string(info.param.pszName); });

TEST(GetVersionField, UnreadableFileGivesEacces)
{
    // Permission bits do not stop root, so the open would succeed.
    if (::geteuid() == 0)
        GTEST_SKIP() << "root reads every file";
    TempDir dir;
    const std::string path = dir.Path("locked.dll");
    // The image is a valid one, so that the missing permission is the sole reason for an error.
    WriteBytes(path, MakePeImage(MakeSampleBlock(), true));
    ::chmod(path.c_str(), 0);
    EXPECT_EQ(GetVersionField(path, 1), "Error: " + std::to_string(EACCES) + "  - " + path);
}

TEST(GetVersionField, NamedPipeDoesNotBlock)
{
    TempDir dir;
    const std::string path = dir.Path("pipe");
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    // Opening a pipe for reading normally waits for a writer. None ever comes here, so a reader
    // that waits would hang the test instead of failing it.
    EXPECT_EQ(GetVersionField(path, 1), "Error: " + std::to_string(EINVAL) + "  - " + path);
}

} // namespace
