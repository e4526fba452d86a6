#include "platform/Platform.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

void MakeReadOnly(const std::string& path)
{
    ::chmod(path.c_str(), 0444);
}

} // namespace

TEST(Platform, NamesResolveExactlyFirstThenIgnoringCase)
{
    TempDir dir;
    dir.Write("DB/TRVT_T7MGR.mdb", "x");
    dir.Write("DB/bmp/MV.BMP", "x");

    EXPECT_EQ(platform::ResolvePath(dir.Path("DB/TRVT_T7MGR.mdb")), dir.Path("DB/TRVT_T7MGR.mdb"));
    EXPECT_EQ(platform::ResolvePath(dir.Path("DB/TRVT_T7MGR.MDB")), dir.Path("DB/TRVT_T7MGR.mdb"));
    EXPECT_EQ(platform::ResolvePath(dir.Path("db/BMP/mv.bmp")), dir.Path("DB/bmp/MV.BMP"));
    // Doubled separators are kept as written.
    EXPECT_EQ(platform::ResolvePath(dir.Path("DB//bmp/mv.bmp")), dir.Path("DB//bmp/MV.BMP"));
    // Nothing matches: the path comes back unchanged.
    EXPECT_EQ(platform::ResolvePath(dir.Path("DB/none.mdb")), dir.Path("DB/none.mdb"));
}

TEST(Platform, ExactNameWinsOverCaseVariant)
{
    TempDir dir;
    dir.Write("a.chm", "lower");
    dir.Write("A.CHM", "upper");
    EXPECT_EQ(platform::ResolvePath(dir.Path("A.CHM")), dir.Path("A.CHM"));
    EXPECT_EQ(platform::ResolvePath(dir.Path("a.chm")), dir.Path("a.chm"));
    EXPECT_EQ(platform::ResolvePath(dir.Path("A.chm")), dir.Path("A.CHM")); // first in name order
}

TEST(Platform, CurrentFolderIsTheWorkingFolder)
{
    TempDir dir;
    const fs::path before = fs::current_path();
    fs::current_path(dir.Path());
    const std::string folder = platform::CurrentFolder();
    fs::current_path(before);
    EXPECT_EQ(fs::path(folder), fs::canonical(dir.Path()));
}

TEST(Platform, FileCanBeOpenedOnlyForRegularFiles)
{
    TempDir dir;
    dir.Write("file.chm", "x");
    dir.MakeDir("folder.chm");
    ::mkfifo(dir.Path("pipe.chm").c_str(), 0644);

    EXPECT_TRUE(platform::FileCanBeOpened(dir.Path("file.chm")));
    EXPECT_TRUE(platform::FileCanBeOpened(dir.Path("FILE.CHM")));
    EXPECT_FALSE(platform::FileCanBeOpened(dir.Path("folder.chm")));
    EXPECT_FALSE(platform::FileCanBeOpened(dir.Path("pipe.chm")));
    EXPECT_FALSE(platform::FileCanBeOpened(dir.Path("missing.chm")));
    EXPECT_FALSE(platform::FileCanBeOpened(""));

    EXPECT_TRUE(platform::PathExists(dir.Path("FOLDER.CHM")));
    EXPECT_FALSE(platform::PathExists(dir.Path("missing")));
}

TEST(Platform, ReadOnlyAttributeIsTheOwnerWriteBit)
{
    TempDir dir;
    const std::string file = dir.Write("f.chm", "x");
    MakeReadOnly(file);
    EXPECT_TRUE(platform::IsReadOnly(file));
    platform::ClearReadOnlyAttribute(dir.Path("F.CHM"));
    EXPECT_FALSE(platform::IsReadOnly(file));
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::owner_write, fs::perms::owner_write);
    platform::ClearReadOnlyAttribute(dir.Path("missing")); // ignored
}

TEST(Platform, MakeDirectoryCreatesOneLevel)
{
    TempDir dir;
    EXPECT_TRUE(platform::MakeDirectory(dir.Path("CHM")));
    EXPECT_FALSE(platform::MakeDirectory(dir.Path("CHM")));
    EXPECT_FALSE(platform::MakeDirectory(dir.Path("a/b")));
    EXPECT_TRUE(fs::is_directory(dir.Path("CHM")));
}

TEST(Platform, CopyReplacesTargetAndTakesOverAttributes)
{
    TempDir dir;
    const std::string src = dir.Write("src/help.chm", "new content");
    const std::string dst = dir.Write("dst/help.chm", "old");
    MakeReadOnly(src);

    ASSERT_TRUE(platform::CopyFile(src, dst, false));
    EXPECT_EQ(ReadWholeFile(dst), "new content");
    EXPECT_TRUE(platform::IsReadOnly(dst)); // like a copy from a CD
    EXPECT_EQ(fs::last_write_time(dst), fs::last_write_time(src));

    // A read-only target cannot be replaced.
    const std::string other = dir.Write("src/other.chm", "other");
    EXPECT_FALSE(platform::CopyFile(other, dst, false));
    EXPECT_EQ(errno, EACCES);
    EXPECT_EQ(ReadWholeFile(dst), "new content");

    // failIfExists refuses an existing target.
    const std::string third = dir.Write("dst/third.chm", "keep");
    EXPECT_FALSE(platform::CopyFile(other, third, true));
    EXPECT_EQ(ReadWholeFile(third), "keep");
}

TEST(Platform, FailedCopyLeavesTargetAndNoTemporaryFile)
{
    TempDir dir;
    const std::string dst = dir.Write("dst/help.chm", "installed");
    dir.MakeDir("src/folder.chm");

    EXPECT_FALSE(platform::CopyFile(dir.Path("src/missing.chm"), dst, false));
    EXPECT_FALSE(platform::CopyFile(dir.Path("src/folder.chm"), dst, false));
    EXPECT_FALSE(platform::CopyFile(dir.Write("src/a.chm", "a"), dir.Path("nofolder/a.chm"), false));
    EXPECT_EQ(ReadWholeFile(dst), "installed");
    int entries = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir.Path("dst")))
        ++entries;
    EXPECT_EQ(entries, 1);
}

TEST(Platform, CopyOntoCaseVariantReplacesTheExistingFile)
{
    TempDir dir;
    const std::string src = dir.Write("src/b5.chm", "new");
    dir.Write("dst/B5.CHM", "old");
    ASSERT_TRUE(platform::CopyFile(src, dir.Path("dst/b5.chm"), false));
    EXPECT_EQ(ReadWholeFile(dir.Path("dst/B5.CHM")), "new");
    EXPECT_EQ(platform::ListMatching(dir.Path("dst"), "*"), std::vector<std::string> { "B5.CHM" });
}

TEST(Platform, DeleteRefusesReadOnlyFilesAndFolders)
{
    TempDir dir;
    const std::string file = dir.Write("a.chm", "x");
    const std::string locked = dir.Write("b.chm", "x");
    dir.MakeDir("c.chm");
    MakeReadOnly(locked);

    EXPECT_TRUE(platform::DeleteFile(dir.Path("A.CHM")));
    EXPECT_FALSE(fs::exists(file));
    EXPECT_FALSE(platform::DeleteFile(locked));
    EXPECT_TRUE(fs::exists(locked));
    EXPECT_FALSE(platform::DeleteFile(dir.Path("c.chm")));
    EXPECT_FALSE(platform::DeleteFile(dir.Path("missing.chm")));
}

TEST(Platform, ListMatchingIgnoresCaseAndSkipsFolders)
{
    TempDir dir;
    dir.Write("b.chm", "");
    dir.Write("A.CHM", "");
    dir.Write("c.Chm", "");
    dir.Write("notes.txt", "");
    dir.Write("x.chm.bak", "");
    dir.MakeDir("folder.chm");

    EXPECT_EQ(platform::ListMatching(dir.Path(), "*.CHM"), (std::vector<std::string> { "A.CHM", "b.chm", "c.Chm" }));
    EXPECT_EQ(platform::ListMatching(dir.Path(), "?.txt"), std::vector<std::string> {});
    EXPECT_TRUE(platform::ListMatching(dir.Path("missing"), "*.CHM").empty());
}

TEST(Platform, OpticalMediaComeFromTheMountTable)
{
    TempDir dir;
    const std::string table = dir.Write("mountinfo",
        "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/vda rw\n"
        "40 22 11:0 / /media/cdrom0 ro,nosuid shared:20 - iso9660 /dev/sr0 ro\n"
        "41 22 0:50 / /mnt/USB\\040STICK rw - vfat /dev/sdb1 rw\n"
        "42 22 11:1 / /media/My\\040Disc ro - udf /dev/loop3 ro\n"
        "43 22 11:2 / /media/dvd ro master:3 - auto /dev/scd1 ro\n"
        "garbage line\n");
    platform::OverrideMountTable(table);
    EXPECT_EQ(platform::OpticalMediaRoots(),
        (std::vector<std::string> { "/media/cdrom0/", "/media/My Disc/", "/media/dvd/" }));

    std::string many;
    for (int i = 0; i < 30; ++i)
        many += std::to_string(100 + i) + " 22 11:0 / /media/cd" + std::to_string(i) + " ro - iso9660 /dev/sr"
            + std::to_string(i) + " ro\n";
    platform::OverrideMountTable(dir.Write("many", many));
    EXPECT_EQ(platform::OpticalMediaRoots().size(), 22u); // the letters D to Y

    platform::OverrideMountTable(dir.Path("missing"));
    EXPECT_TRUE(platform::OpticalMediaRoots().empty());
    platform::OverrideMountTable("");
}

TEST(Platform, ProgramPathAndCommonRootCanBeReplaced)
{
    EXPECT_FALSE(platform::ProgramPath().empty());
    platform::OverrideProgramPath("/opt/suite/T7Helper");
    EXPECT_EQ(platform::ProgramPath(), "/opt/suite/T7Helper");
    platform::OverrideProgramPath(std::nullopt);
    EXPECT_NE(platform::ProgramPath(), "/opt/suite/T7Helper");

    platform::OverrideCommonDataRoot(std::optional<std::string> {});
    EXPECT_FALSE(platform::CommonDataRoot().has_value());
    platform::OverrideCommonDataRoot(std::optional<std::string> { "/srv/data" });
    EXPECT_EQ(platform::CommonDataRoot(), "/srv/data");
    platform::OverrideCommonDataRoot(std::nullopt);
    EXPECT_EQ(platform::CommonDataRoot(), "/var/lib");
}

TEST(Platform, ReadOnlyBitIsClearedOnAPlainFileOnlyNeverThroughALink)
{
    TempDir dir;
    const std::string plain = dir.Write("plain.chm", "x");
    MakeReadOnly(plain);
    const std::string outside = dir.Write("elsewhere/T7HELP.IDX", "x");
    MakeReadOnly(outside);
    const std::string link = dir.Path("T7HELP.IDX");
    fs::create_symlink(outside, link);

    const std::string unreadable = dir.Write("unreadable.chm", "x");
    ::chmod(unreadable.c_str(), 0);

    platform::ClearReadOnlyAttribute(plain);
    platform::ClearReadOnlyAttribute(unreadable);
    platform::ClearReadOnlyAttribute(link);
    EXPECT_FALSE(platform::IsReadOnly(plain));
    EXPECT_FALSE(platform::IsReadOnly(unreadable));
    struct stat st
    {
    };
    ASSERT_EQ(::stat(outside.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0444u);

    // The link itself goes, and a copy replaces it; the file it points at stays as it was.
    EXPECT_TRUE(platform::CopyFile(plain, link, false));
    EXPECT_FALSE(fs::is_symlink(link));
    EXPECT_EQ(ReadWholeFile(outside), "x");
    fs::remove(link);
    fs::create_symlink(outside, link);
    EXPECT_TRUE(platform::DeleteFile(link));
    EXPECT_TRUE(fs::exists(outside));
}

// What a copy killed for good leaves behind goes at the next start, and nothing else:
// only regular files of the user's own, named exactly as a copy names them, and old.
TEST(Platform, LeftoverCopiesAreRemovedAndNothingElse)
{
    TempDir dir;
    const std::string inst = dir.MakeDir("CHM");
    const auto age = [](const std::string& path, int seconds) {
        const timespec times[2] = { { ::time(nullptr) - seconds, 0 }, { ::time(nullptr) - seconds, 0 } };
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
    };
    const std::string outside = dir.Write("outside.chm", "x");
    age(outside, 3600);
    const struct
    {
        const char* name;
        const char* kind; // "file", "link", "folder", "other" (another user's)
        int ageSeconds;
        bool removed;
    } entries[] = {
        { ".t7copy-a1B2c3", "file", 3600, true },
        { ".t7copy-ZZZZZZ", "file", 3600, true },
        { ".t7copy-fresh1", "file", 10, false },
        { ".t7copy-abc", "file", 3600, false },
        { ".t7copy-abcdefg", "file", 3600, false },
        { ".t7copy-ab.d_f", "file", 3600, false },
        { "x.t7copy-abcdef", "file", 3600, false },
        { "GS.chm", "file", 3600, false },
        { ".t7copy-link01", "link", 3600, false },
        { ".t7copy-fold01", "folder", 3600, false },
        { ".t7copy-other1", "other", 3600, false },
    };
    const bool root = ::geteuid() == 0;
    std::vector<std::string> expected;
    for (const auto& e : entries) {
        const std::string path = inst + "/" + e.name;
        const std::string kind = e.kind;
        if (kind == "other" && !root)
            continue;
        if (kind == "link")
            fs::create_symlink(outside, path);
        else if (kind == "folder")
            fs::create_directory(path);
        else
            dir.Write(std::string("CHM/") + e.name, "leftover");
        if (kind == "other") {
            ASSERT_EQ(::chown(path.c_str(), 4242, 4242), 0);
        }
        age(path, e.ageSeconds);
        if (!e.removed)
            expected.push_back(e.name);
    }
    std::sort(expected.begin(), expected.end());

    EXPECT_EQ(platform::RemoveLeftoverCopies(inst), 2u);
    EXPECT_EQ(FolderEntries(inst), expected);
    EXPECT_EQ(ReadWholeFile(outside), "x");
    EXPECT_EQ(platform::RemoveLeftoverCopies(dir.Path("none")), 0u);
}
