/*
 * Exercises the platform layer's file functions on a real Linux file system: tests build files,
 * folders, links and pipes, call one or more functions and compare the outcome with what stat,
 * fcntl or std::filesystem report. Some functions match names ignoring case, such as ResolvePath,
 * CopyFile and DeleteFile, while StatusOf takes the path as written. Failures are told by the
 * return value, with the reason in LastError, which has to be read before another call can change
 * it. The umask, the working folder and the platform overrides belong to the whole process, so a
 * test that changes one sets it back for the tests after it.
 */
#include "platform/Platform.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

// Takes the write bit from everyone. Root may write such a file all the same, and removing or
// renaming over a name asks for permission on the folder only, so a refusal the tests expect must
// come from the platform looking at the mode, not from the kernel.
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
    // Each part of the path is matched by itself: db finds DB, BMP finds bmp and mv.bmp finds
    // MV.BMP. The result carries the names as the disk spells them.
    EXPECT_EQ(platform::ResolvePath(dir.Path("db/BMP/mv.bmp")), dir.Path("DB/bmp/MV.BMP"));
    // Doubled separators are kept as written.
    EXPECT_EQ(platform::ResolvePath(dir.Path("DB//bmp/mv.bmp")), dir.Path("DB//bmp/MV.BMP"));
    // Nothing matches: the path comes back unchanged.
    EXPECT_EQ(platform::ResolvePath(dir.Path("DB/none.mdb")), dir.Path("DB/none.mdb"));
}

// Needs a file system that tells case apart, since a.chm and A.CHM must exist side by side.
TEST(Platform, ExactNameWinsOverCaseVariant)
{
    TempDir dir;
    dir.Write("a.chm", "lower");
    dir.Write("A.CHM", "upper");
    EXPECT_EQ(platform::ResolvePath(dir.Path("A.CHM")), dir.Path("A.CHM"));
    EXPECT_EQ(platform::ResolvePath(dir.Path("a.chm")), dir.Path("a.chm"));
    // No file has this exact name and both match it ignoring case. In byte order 'A' (0x41) comes
    // before 'a' (0x61), so A.CHM is the one chosen, whatever order the folder lists them in.
    EXPECT_EQ(platform::ResolvePath(dir.Path("A.chm")), dir.Path("A.CHM")); // first in name order
}

TEST(Platform, CurrentFolderIsTheWorkingFolder)
{
    TempDir dir;
    const fs::path before = fs::current_path();
    fs::current_path(dir.Path());
    const std::string folder = platform::CurrentFolder();
    // Set back before the comparison, because the working folder is shared by the whole process
    // and the temporary one does not outlive this test.
    fs::current_path(before);
    // The temporary folder may itself be reached through a link, while the system reports the
    // working folder with links resolved, so the expected side is made canonical.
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
    // Nobody writes to this pipe: a plain blocking open for reading would hang the test here
    // instead of failing it.
    EXPECT_FALSE(platform::FileCanBeOpened(dir.Path("pipe.chm")));
    EXPECT_FALSE(platform::FileCanBeOpened(dir.Path("missing.chm")));
    EXPECT_FALSE(platform::FileCanBeOpened(""));

    // PathExists asks only whether something has the name, so the folder that FileCanBeOpened
    // refused above counts here.
    EXPECT_TRUE(platform::PathExists(dir.Path("FOLDER.CHM")));
    EXPECT_FALSE(platform::PathExists(dir.Path("missing")));
}

TEST(Platform, ReadableFileStatusDescribesWhatFileCanBeOpenedAccepts)
{
    TempDir dir;
    dir.Write("file.chm", "12345");
    dir.MakeDir("folder.chm");

    const auto status = platform::ReadableFileStatus(dir.Path("FILE.CHM"));
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(status->kind, platform::FileStatus::Kind::Regular);
    EXPECT_EQ(status->size, 5u);
    // StatusOf does not ignore case, so it is given the name as it is on the disk, while the
    // status it is compared with was found through FILE.CHM.
    EXPECT_EQ(status->modifiedSeconds, platform::StatusOf(dir.Path("file.chm"))->modifiedSeconds);
    EXPECT_FALSE(platform::ReadableFileStatus(dir.Path("folder.chm")).has_value());
    EXPECT_FALSE(platform::ReadableFileStatus(dir.Path("missing.chm")).has_value());
    EXPECT_FALSE(platform::ReadableFileStatus("").has_value());
}

// The one look of a listed name answers as the open does, for every kind of name: a file
// of one's own with and without its owner's read permission, another kind of file, a link,
// a name in another case, a name that is not there.
TEST(Platform, ListedFileStatusAnswersAsReadableFileStatus)
{
    TempDir dir;
    dir.Write("file.chm", "12345");
    ::chmod(dir.Write("unreadable.chm", "x").c_str(), 0);
    ::chmod(dir.Write("write-only.chm", "x").c_str(), 0200);
    dir.MakeDir("folder.chm");
    ::mkfifo(dir.Path("pipe.chm").c_str(), 0644);
    fs::create_symlink(dir.Path("file.chm"), dir.Path("link.chm"));
    fs::create_symlink(dir.Path("missing.chm"), dir.Path("dangling.chm"));
    for (const char* name : { "file.chm", "unreadable.chm", "write-only.chm", "folder.chm", "pipe.chm", "link.chm",
             "dangling.chm", "FILE.CHM", "missing.chm" }) {
        SCOPED_TRACE(name);
        const auto opened = platform::ReadableFileStatus(dir.Path(name));
        const auto listed = platform::ListedFileStatus(dir.Path(name));
        // The two answers are compared with each other, not with a fixed one, because the right
        // answer depends on who runs the test: root can open the files without read permission,
        // their owner cannot. The equality also lets the block below dereference both after
        // testing one.
        ASSERT_EQ(listed.has_value(), opened.has_value());
        if (opened) {
            EXPECT_EQ(listed->size, opened->size);
            EXPECT_EQ(listed->modifiedSeconds, opened->modifiedSeconds);
        }
    }
    EXPECT_FALSE(platform::ListedFileStatus("").has_value());
}

TEST(Platform, ReadOnlyAttributeIsTheOwnerWriteBit)
{
    TempDir dir;
    const std::string file = dir.Write("f.chm", "x");
    MakeReadOnly(file);
    EXPECT_TRUE(platform::IsReadOnly(file));
    // Asked through a name in another case: the change must reach f.chm, which the next two lines
    // look at under its real name.
    platform::ClearReadOnlyAttribute(dir.Path("F.CHM"));
    EXPECT_FALSE(platform::IsReadOnly(file));
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::owner_write, fs::perms::owner_write);
    platform::ClearReadOnlyAttribute(dir.Path("missing")); // ignored
}

// Behaves as mkdir does: the second call fails because the name is taken, and a/b fails because
// its parent a is not there and is not made on the way.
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
    // This copied bit is also what the next step builds on: it makes dst the read-only target that
    // refuses other.chm.
    EXPECT_TRUE(platform::IsReadOnly(dst)); // like a copy from a CD
    EXPECT_EQ(fs::last_write_time(dst), fs::last_write_time(src));

    // A read-only target cannot be replaced.
    const std::string other = dir.Write("src/other.chm", "other");
    // A rename over dst would succeed whatever its mode, since only the folder's permission counts
    // for it. CopyFile therefore has to look at the target's write bit itself and answer EACCES.
    EXPECT_FALSE(platform::CopyFile(other, dst, false));
    EXPECT_EQ(errno, EACCES);
    EXPECT_EQ(ReadWholeFile(dst), "new content");

    // failIfExists refuses an existing target.
    const std::string third = dir.Write("dst/third.chm", "keep");
    EXPECT_FALSE(platform::CopyFile(other, third, true));
    EXPECT_EQ(ReadWholeFile(third), "keep");
}

// Three ways to fail: a source that is missing, a source that is a folder, and a target folder
// that does not exist. In the first two a file already stands at the target and must come through
// unchanged.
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
    // The iterator also returns names that begin with a dot, so a temporary file left beside
    // help.chm would make the count 2.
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
    // POSIX would let the owner of the folder unlink this file. The refusal follows the Windows
    // rule for read-only files; RemoveFile, tested further down, does not apply it.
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

    // The pattern has to cover the whole name, so x.chm.bak is out, and folder.chm is out for
    // being a folder. The names come back in byte order, capitals first.
    EXPECT_EQ(platform::ListMatching(dir.Path(), "*.CHM"), (std::vector<std::string> { "A.CHM", "b.chm", "c.Chm" }));
    // A question mark stands for exactly one character, and notes.txt has five before the dot.
    EXPECT_EQ(platform::ListMatching(dir.Path(), "?.txt"), std::vector<std::string> {});
    EXPECT_TRUE(platform::ListMatching(dir.Path("missing"), "*.CHM").empty());
}

TEST(Platform, OpticalMediaComeFromTheMountTable)
{
    TempDir dir;
    // Rows in the form of /proc/self/mountinfo, where the file system type and the source follow a
    // lone "-". Optional fields such as shared:20 stand before it in some rows and are absent in
    // others, so the separator has to be searched for. A space in a path is written as \040. The
    // third disc has the type "auto", so the type alone cannot decide, and the second has the
    // source /dev/loop3, so neither can the source name.
    const std::string table = dir.Write("mountinfo",
        "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/vda rw\n"
        "40 22 11:0 / /media/cdrom0 ro,nosuid shared:20 - iso9660 /dev/sr0 ro\n"
        "41 22 0:50 / /mnt/USB\\040STICK rw - vfat /dev/sdb1 rw\n"
        "42 22 11:1 / /media/My\\040Disc ro - udf /dev/loop3 ro\n"
        "43 22 11:2 / /media/dvd ro master:3 - auto /dev/scd1 ro\n"
        "garbage line\n");
    platform::OverrideMountTable(table);
    // Expected in table order, each with a closing slash and with \040 turned back into a space.
    // The ext4 and vfat rows are no discs, and the line that cannot be parsed is passed over
    // without ending the scan.
    EXPECT_EQ(platform::OpticalMediaRoots(),
        (std::vector<std::string> { "/media/cdrom0/", "/media/My Disc/", "/media/dvd/" }));

    std::string many;
    for (int i = 0; i < 30; ++i)
        many += std::to_string(100 + i) + " 22 11:0 / /media/cd" + std::to_string(i) + " ro - iso9660 /dev/sr"
            + std::to_string(i) + " ro\n";
    platform::OverrideMountTable(dir.Write("many", many));
    // D is the 4th letter and Y the 25th, so 25 - 4 + 1 = 22 roots come back and 8 of the 30 discs
    // are left out.
    EXPECT_EQ(platform::OpticalMediaRoots().size(), 22u); // the letters D to Y

    // A mount table that cannot be read means no discs, not an error.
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

    // An empty optional string and a bare std::nullopt mean different things here: the first
    // overrides the root with "there is none", the second, further down, drops the override and
    // brings back /var/lib. The type must stay written out.
    platform::OverrideCommonDataRoot(std::optional<std::string> {});
    EXPECT_FALSE(platform::CommonDataRoot().has_value());
    platform::OverrideCommonDataRoot(std::optional<std::string> { "/srv/data" });
    EXPECT_EQ(platform::CommonDataRoot(), "/srv/data");
    platform::OverrideCommonDataRoot(std::nullopt);
    EXPECT_EQ(platform::CommonDataRoot(), "/var/lib");
}

// The link in this test points at a file with mode 0444. Clearing the bit through the link would
// change a file elsewhere, so the platform must look at the name itself and leave a link alone.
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
    // With mode 0 the file cannot be opened even by its owner, unless that is root, so clearing
    // the bit must not depend on opening the file first.
    platform::ClearReadOnlyAttribute(unreadable);
    platform::ClearReadOnlyAttribute(link);
    EXPECT_FALSE(platform::IsReadOnly(plain));
    EXPECT_FALSE(platform::IsReadOnly(unreadable));
    struct stat st
    {
    };
    ASSERT_EQ(::stat(outside.c_str(), &st), 0);
    // The mask drops the file type from st_mode and keeps the permission bits with setuid, setgid
    // and sticky.
    EXPECT_EQ(st.st_mode & 07777, 0444u);

    // The link itself goes, and a copy replaces it; the file it points at stays as it was.
    EXPECT_TRUE(platform::CopyFile(plain, link, false));
    // The copy went through although the file behind the link is read-only: the read-only rule is
    // applied to what stands at the name, and a link there can be replaced.
    EXPECT_FALSE(fs::is_symlink(link));
    EXPECT_EQ(ReadWholeFile(outside), "x");
    fs::remove(link);
    // The copy has put a plain file at this name, so the link is made again for DeleteFile, which
    // must likewise ignore the mode of the file behind it.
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
    // Moves both times of a file into the past. AT_SYMLINK_NOFOLLOW ages a link itself and not the
    // file it points at. A failed ASSERT inside returns from the lambda only; the test is marked
    // failed but goes on.
    const auto age = [](const std::string& path, int seconds) {
        const timespec times[2] = { { ::time(nullptr) - seconds, 0 }, { ::time(nullptr) - seconds, 0 } };
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
    };
    const std::string outside = dir.Write("outside.chm", "x");
    age(outside, 3600);
    // A name counts when it is ".t7copy-" and exactly six letters or digits: abc has three,
    // abcdefg seven, and ab.d_f has six characters but two of the wrong sort. The fresh1 row has a
    // good name but is only 10 seconds old, so its copy may still be running. The last three rows
    // have good names and are old enough, so only their kind or owner keeps them.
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
    // Only root can give a file to another user, so without root that row is skipped and is not
    // expected in the folder either.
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
        // Done last, because creating or writing the entry gives it a fresh modification time.
        age(path, e.ageSeconds);
        if (!e.removed)
            expected.emplace_back(e.name);
    }
    // The table is not in name order, and the vectors are compared element by element.
    std::sort(expected.begin(), expected.end());

    // Two rows are marked as removed, and the count must agree with them. The listing below then
    // shows that they were the right two.
    EXPECT_EQ(platform::RemoveLeftoverCopies(inst), 2u);
    EXPECT_EQ(FolderEntries(inst), expected);
    EXPECT_EQ(ReadWholeFile(outside), "x");
    EXPECT_EQ(platform::RemoveLeftoverCopies(dir.Path("none")), 0u);
}

TEST(Platform, StatusTellsKindSizeAndTimesOfThePathAsWritten)
{
    TempDir dir;
    const std::string file = dir.Write("Help.chm", "12345");
    dir.MakeDir("folder");
    ASSERT_EQ(::symlink(file.c_str(), dir.Path("link").c_str()), 0);
    ASSERT_EQ(::mkfifo(dir.Path("pipe").c_str(), 0600), 0);
    // UTIME_OMIT leaves the access time as it is; only the modification time is set. The odd
    // nanoseconds show that the fraction is carried through whole, which needs a file system that
    // stores times to the nanosecond.
    const struct timespec times[2] = { { 0, UTIME_OMIT }, { 1234567890, 987654321 } };
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);

    struct stat st
    {
    };
    // Taken after utimensat, which itself moves the change time; an earlier stat would give an
    // older st_ctim than StatusOf sees.
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    const auto status = platform::StatusOf(file);
    ASSERT_TRUE(status);
    EXPECT_EQ(status->kind, platform::FileStatus::Kind::Regular);
    EXPECT_EQ(status->size, 5u);
    EXPECT_EQ(status->modifiedSeconds, 1234567890);
    EXPECT_EQ(status->modifiedNanoseconds, 987654321);
    EXPECT_EQ(status->changedSeconds, st.st_ctim.tv_sec);
    EXPECT_EQ(status->changedNanoseconds, st.st_ctim.tv_nsec);
    EXPECT_EQ(status->inode, st.st_ino);
    EXPECT_EQ(status->device, st.st_dev);
    EXPECT_EQ(status->permissions, st.st_mode & 07777);

    // One name looked at in two ways: followed is what StatusOf should tell, itself what
    // LinkStatusOf should. They differ only for the link, which is Regular when followed and Link
    // when not.
    struct Case
    {
        const char* name;
        platform::FileStatus::Kind followed;
        platform::FileStatus::Kind itself;
    };
    using Kind = platform::FileStatus::Kind;
    const Case cases[] = {
        { "folder", Kind::Folder, Kind::Folder },
        { "link", Kind::Regular, Kind::Link },
        { "pipe", Kind::Pipe, Kind::Pipe },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(platform::StatusOf(dir.Path(c.name)));
        EXPECT_EQ(platform::StatusOf(dir.Path(c.name))->kind, c.followed);
        EXPECT_EQ(platform::LinkStatusOf(dir.Path(c.name))->kind, c.itself);
    }
    EXPECT_EQ(platform::StatusOf("/dev/null")->kind, Kind::Device);

    // Names are not matched ignoring case here, and a missing file says why.
    EXPECT_FALSE(platform::StatusOf(dir.Path("HELP.CHM")));
    EXPECT_EQ(platform::LastError(), ENOENT);
    EXPECT_TRUE(platform::IsFolder(dir.Path("folder")));
    EXPECT_FALSE(platform::IsFolder(file));
    EXPECT_FALSE(platform::IsFolder(dir.Path("none")));
}

TEST(Platform, ExecutableFilesAreRegularFilesWithExecutePermission)
{
    TempDir dir;
    const std::string program = dir.Write("program", "#!/bin/sh\n");
    const std::string text = dir.Write("text", "x");
    ::chmod(program.c_str(), 0755);
    ::chmod(dir.MakeDir("folder").c_str(), 0755);
    EXPECT_TRUE(platform::IsExecutableFile(program));
    EXPECT_FALSE(platform::IsExecutableFile(text));
    // The folder has mode 0755, so it carries execute permission too; it is refused for its kind.
    EXPECT_FALSE(platform::IsExecutableFile(dir.Path("folder")));
    EXPECT_FALSE(platform::IsExecutableFile(dir.Path("none")));
}

TEST(Platform, RealAndAbsolutePaths)
{
    TempDir dir;
    const std::string file = dir.Write("a/file", "x");
    ASSERT_EQ(::symlink(dir.Path("a").c_str(), dir.Path("b").c_str()), 0);
    // Worked through as the system would: b is a link to a, ".." from there is the temporary
    // folder, and a/file leads to the file.
    EXPECT_EQ(fs::path(platform::RealPath(dir.Path("b/../a/file"))), fs::canonical(file));
    EXPECT_EQ(platform::RealPath(dir.Path("none")), "");

    EXPECT_EQ(platform::AbsolutePath(""), "");
    // Worked out from the text alone: "." is dropped and "y/.." cancels out. Nothing at the path
    // has to exist, unlike with RealPath, which gives an empty string for a missing file.
    EXPECT_EQ(platform::AbsolutePath("/x/./y/../z"), "/x/z");
    const fs::path before = fs::current_path();
    fs::current_path(dir.Path());
    const std::string absolute = platform::AbsolutePath("a/./file");
    fs::current_path(before);
    EXPECT_EQ(fs::path(absolute), fs::canonical(dir.Path()) / "a" / "file");
}

TEST(Platform, ReadFileTakesRegularFilesOnlyAndStopsAtTheLimit)
{
    TempDir dir;
    const std::string big(200 * 1024, 'x');
    const std::string file = dir.Write("file", big);
    dir.MakeDir("folder");
    ASSERT_EQ(::mkfifo(dir.Path("pipe").c_str(), 0600), 0);

    std::string bytes;
    ASSERT_TRUE(platform::ReadFile(file, bytes));
    EXPECT_EQ(bytes, big);
    // The limit cuts the file short without making the read fail: four of the 204800 bytes arrive
    // and the result is still true.
    ASSERT_TRUE(platform::ReadFile(file, bytes, 4));
    EXPECT_EQ(bytes, "xxxx");
    // An empty file succeeds with no bytes, so a caller must use the return value, not the length,
    // to tell it from a failure.
    ASSERT_TRUE(platform::ReadFile(dir.Write("empty", ""), bytes));
    EXPECT_EQ(bytes, "");

    // A pipe with no writer must not block, and a folder or a missing file gives nothing.
    for (const std::string& path : { dir.Path("pipe"), dir.Path("folder"), dir.Path("none"), std::string() }) {
        SCOPED_TRACE(path);
        // Filled beforehand to show that a failed read empties the buffer and does not leave the
        // bytes of an earlier file in it.
        bytes = "old";
        EXPECT_FALSE(platform::ReadFile(path, bytes));
        EXPECT_EQ(bytes, "");
    }
}

TEST(Platform, ReadFileAtChecksEveryByteArrives)
{
    TempDir dir;
    const std::string file = dir.Write("file", "0123456789");
    std::uint64_t size = 0;
    const int fd = platform::OpenFileForReading(file, size);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(size, 10u);
    char buffer[4] = {};
    // Offset 6 plus 4 bytes ends exactly at the size of 10, the last position where a full read
    // fits.
    ASSERT_TRUE(platform::ReadFileAt(fd, 6, buffer, 4));
    EXPECT_EQ(std::string(buffer, 4), "6789");
    // From offset 8 only 2 of the 4 bytes exist. A short read counts as a failure with EIO, so the
    // caller never takes a partly filled buffer for a whole one.
    EXPECT_FALSE(platform::ReadFileAt(fd, 8, buffer, 4));
    EXPECT_EQ(platform::LastError(), EIO);
    platform::CloseFile(fd);

    // The system lets a folder be opened for reading, so EISDIR, like EINVAL for the device below,
    // comes from a check of the kind after or before the open.
    EXPECT_EQ(platform::OpenFileForReading(dir.MakeDir("folder"), size), -1);
    EXPECT_EQ(platform::LastError(), EISDIR);
    EXPECT_EQ(platform::OpenFileForReading("/dev/null", size), -1);
    EXPECT_EQ(platform::LastError(), EINVAL);
    EXPECT_EQ(platform::OpenFileForReading(dir.Path("none"), size), -1);
    EXPECT_EQ(platform::LastError(), ENOENT);
}

TEST(Platform, WriteFileReplacingKeepsModeAndLeavesNoTemporaryFile)
{
    TempDir dir;
    std::string error;
    const std::string target = dir.Path("out/file.bin");
    dir.MakeDir("out");

    // A new file follows the umask.
    const mode_t mask = ::umask(022);
    // The length is given because the content holds a zero byte; taken as a C string it would end
    // after "a".
    ASSERT_TRUE(platform::WriteFileReplacing(target, std::string("a\0b", 3), error)) << error;
    ::umask(mask);
    EXPECT_EQ(ReadWholeFile(target), std::string("a\0b", 3));
    // The usual 0666 for a new file, less the umask 022, gives 0644.
    EXPECT_EQ(platform::StatusOf(target)->permissions, 0644u);

    // A replaced file keeps its permission bits; a link at the path is replaced, not followed.
    ::chmod(target.c_str(), 0600);
    ASSERT_TRUE(platform::WriteFileReplacing(target, "second", error)) << error;
    EXPECT_EQ(ReadWholeFile(target), "second");
    // The new content comes in a new file, so the old file's 0600 has to be carried over to it; by
    // the umask alone the mode would differ.
    EXPECT_EQ(platform::StatusOf(target)->permissions, 0600u);
    const std::string elsewhere = dir.Write("elsewhere", "keep");
    ASSERT_EQ(::symlink(elsewhere.c_str(), dir.Path("out/link").c_str()), 0);
    ASSERT_TRUE(platform::WriteFileReplacing(dir.Path("out/link"), "new", error)) << error;
    EXPECT_EQ(ReadWholeFile(elsewhere), "keep");
    EXPECT_EQ(platform::LinkStatusOf(dir.Path("out/link"))->kind, platform::FileStatus::Kind::Regular);
    EXPECT_EQ(FolderEntries(dir.Path("out")), (std::vector<std::string> { "file.bin", "link" }));

    // A folder in the way or a missing folder: the error names the target, nothing is left.
    dir.MakeDir("out/folder");
    EXPECT_FALSE(platform::WriteFileReplacing(dir.Path("out/folder"), "x", error));
    EXPECT_NE(error.find(dir.Path("out/folder")), std::string::npos);
    EXPECT_EQ(platform::LastError(), EISDIR);
    // With no folder to hold it, the temporary file cannot be made, so here the error speaks of
    // that file.
    EXPECT_FALSE(platform::WriteFileReplacing(dir.Path("missing/file"), "x", error));
    EXPECT_NE(error.find("temporary file"), std::string::npos);
    EXPECT_EQ(FolderEntries(dir.Path("out")), (std::vector<std::string> { "file.bin", "folder", "link" }));

    // A read-only file is not replaced, as Windows refuses to (root could write it).
    const std::string locked = dir.Write("out/locked", "old");
    ::chmod(locked.c_str(), 0444);
    EXPECT_FALSE(platform::WriteFileReplacing(locked, "new", error));
    EXPECT_EQ(platform::LastError(), EACCES);
    EXPECT_NE(error.find(locked), std::string::npos);
    EXPECT_EQ(ReadWholeFile(locked), "old");
    EXPECT_EQ(FolderEntries(dir.Path("out")), (std::vector<std::string> { "file.bin", "folder", "link", "locked" }));
}

TEST(Platform, SocketsAndDiscardedOutput)
{
    int pair[2] = { -1, -1 };
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
    EXPECT_TRUE(platform::IsSocketDescriptor(pair[0]));
    int pipeFds[2] = { -1, -1 };
    ASSERT_EQ(::pipe2(pipeFds, O_CLOEXEC), 0);
    EXPECT_FALSE(platform::IsSocketDescriptor(pipeFds[0]));

    // What goes to a discarded descriptor never reaches the pipe it was.
    platform::DiscardDescriptorOutput(pipeFds[1]);
    // The descriptor number stays open and takes the byte, so code that still writes to it sees no
    // error and gets no SIGPIPE.
    EXPECT_EQ(::write(pipeFds[1], "x", 1), 1);
    // Without O_NONBLOCK the read below would wait for ever if the write end of the pipe were
    // still open somewhere; with it, that case gives -1 and the test fails at once.
    const int flags = ::fcntl(pipeFds[0], F_GETFL);
    ::fcntl(pipeFds[0], F_SETFL, flags | O_NONBLOCK);
    char c = 0;
    EXPECT_EQ(::read(pipeFds[0], &c, 1), 0); // the write end is closed: no data, end of file
    // pipeFds[1] no longer leads to the pipe but is still an open descriptor, so it is closed with
    // the others.
    for (const int fd : { pair[0], pair[1], pipeFds[0], pipeFds[1] })
        ::close(fd);
}

TEST(Platform, ExecutablePathIgnoresTheProgramPathOverride)
{
    const std::string real = platform::ExecutablePath();
    ASSERT_FALSE(real.empty());
    // On Linux /proc/self/exe is a link to the running program, which gives a second source for
    // the path. The override set next changes what ProgramPath tells, and must not reach
    // ExecutablePath.
    EXPECT_EQ(fs::path(real), fs::canonical("/proc/self/exe"));
    platform::OverrideProgramPath("/opt/suite/T7Helper");
    EXPECT_EQ(platform::ExecutablePath(), real);
    platform::OverrideProgramPath(std::nullopt);
}

TEST(Platform, MakeDirectoryTakesThePermissionsAsked)
{
    TempDir dir;
    // Fixed for the two calls so that the modes checked below do not depend on the umask of
    // whoever runs the test: 0700 loses nothing to 022, and the default comes out as 0755.
    const mode_t old = ::umask(022);
    EXPECT_TRUE(platform::MakeDirectory(dir.Path("private"), 0700));
    EXPECT_TRUE(platform::MakeDirectory(dir.Path("shared")));
    ::umask(old);
    EXPECT_EQ(platform::StatusOf(dir.Path("private"))->permissions, 0700u);
    EXPECT_EQ(platform::StatusOf(dir.Path("shared"))->permissions, 0755u);
}

// Every mode of OpenFile against what may lie at the name: a refused link must stay
// untouched, and nothing may block on a FIFO that has no other end.
TEST(Platform, OpenFileRefusesLinksWhenAskedAndNeverBlocks)
{
    using platform::OpenMode;
    TempDir dir;
    const std::string file = dir.Write("file", "abc");
    const std::string outside = dir.Write("outside", "keep");
    ASSERT_EQ(::symlink(outside.c_str(), dir.Path("link").c_str()), 0);
    ASSERT_EQ(::symlink(dir.Path("nowhere").c_str(), dir.Path("dangling").c_str()), 0);
    ASSERT_EQ(::mkfifo(dir.Path("pipe").c_str(), 0600), 0);

    struct Case
    {
        std::string name;
        OpenMode mode;
        bool refuseLinks;
        int error; // 0: the open succeeds
    };
    // A refused link gives ELOOP, as open does with O_NOFOLLOW. CreateNew gives EEXIST instead,
    // because any name already there stops it, even a link that leads nowhere. A pipe with no
    // other end opens at once for reading, and for writing fails with ENXIO, as a non-blocking
    // open does.
    const Case cases[] = {
        { "file", OpenMode::Read, true, 0 },
        { "file", OpenMode::Write, true, 0 },
        { "file", OpenMode::ReadWriteOrCreate, false, 0 },
        { "file", OpenMode::CreateNew, true, EEXIST },
        { "file", OpenMode::ReadWrite, true, 0 },
        { "none", OpenMode::Read, false, ENOENT },
        { "none", OpenMode::ReadWrite, false, ENOENT },
        { "none", OpenMode::Write, true, ENOENT },
        { "link", OpenMode::Read, false, 0 },
        { "link", OpenMode::Read, true, ELOOP },
        { "link", OpenMode::Write, true, ELOOP },
        { "link", OpenMode::ReadWrite, true, ELOOP },
        { "link", OpenMode::ReadWriteOrCreate, true, ELOOP },
        { "link", OpenMode::CreateNew, true, EEXIST },
        // Made new, never through a link whose target is missing.
        { "dangling", OpenMode::CreateNew, true, EEXIST },
        { "dangling", OpenMode::ReadWriteOrCreate, true, ELOOP },
        { "pipe", OpenMode::Read, true, 0 },
        { "pipe", OpenMode::Write, true, ENXIO },
        { "", OpenMode::Read, false, ENOENT },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + " mode " + std::to_string(static_cast<int>(c.mode)));
        // Cleared so that an error left by the case before cannot pass for the one expected here.
        errno = 0;
        const platform::FileHandle handle
            = platform::OpenFile(c.name.empty() ? std::string() : dir.Path(c.name), c.mode, c.refuseLinks);
        EXPECT_EQ(handle.IsOpen(), c.error == 0);
        // A successful open must also be marked close-on-exec, so that a program started later
        // does not inherit the descriptor.
        if (c.error != 0)
            EXPECT_EQ(platform::LastError(), c.error);
        else
            EXPECT_NE(::fcntl(handle.Get(), F_GETFD) & FD_CLOEXEC, 0);
    }
    // Opening the dangling link must not have created the file it names, and the modes that do not
    // create must not have left a file called none.
    EXPECT_FALSE(fs::exists(dir.Path("nowhere")));
    EXPECT_FALSE(fs::exists(dir.Path("none")));
    std::string bytes;
    ASSERT_TRUE(platform::ReadFile(outside, bytes));
    EXPECT_EQ(bytes, "keep");

    // A file written in these modes can be read back through the same descriptor, as the
    // check before a placement does.
    const platform::FileHandle made = platform::OpenFile(dir.Path("made"), OpenMode::CreateNew, true);
    const platform::FileHandle both = platform::OpenFile(file, OpenMode::ReadWrite, true);
    ASSERT_TRUE(made.IsOpen() && both.IsOpen());
    EXPECT_TRUE(platform::WriteAll(made.Get(), "xy", 2));
    char read[2] = {};
    // WriteAll has moved the offset to 2. pread takes its own offset, so the bytes come back from
    // the start without a seek.
    EXPECT_EQ(::pread(made.Get(), read, 2, 0), 2);
    EXPECT_EQ(std::string(read, 2), "xy");
    // Still "ab" from the first content "abc": none of the modes tried on this file in the table
    // cuts it to nothing on opening.
    EXPECT_EQ(::pread(both.Get(), read, 2, 0), 2);
    EXPECT_EQ(std::string(read, 2), "ab");
}

TEST(Platform, NewFilesFollowTheUmaskAndLinksCountNames)
{
    TempDir dir;
    const mode_t old = ::umask(022);
    platform::FileHandle made = platform::OpenFile(dir.Path("new"), platform::OpenMode::CreateNew, true);
    platform::FileHandle lock
        = platform::OpenFile(dir.Path("lock"), platform::OpenMode::ReadWriteOrCreate, false, 0600);
    ::umask(old);
    ASSERT_TRUE(made.IsOpen());
    ASSERT_TRUE(lock.IsOpen());
    auto status = platform::StatusOfOpenFile(made.Get());
    ASSERT_TRUE(status);
    EXPECT_EQ(status->kind, platform::FileStatus::Kind::Regular);
    EXPECT_EQ(status->permissions, 0644u);
    EXPECT_EQ(status->links, 1u);
    EXPECT_EQ(platform::StatusOfOpenFile(lock.Get())->permissions, 0600u);

    // The open file is the one the name shows, until the name is given to another.
    ASSERT_EQ(::link(dir.Path("new").c_str(), dir.Path("second").c_str()), 0);
    status = platform::StatusOfOpenFile(made.Get());
    const auto named = platform::LinkStatusOf(dir.Path("new"));
    ASSERT_TRUE(status && named);
    // The second hard link raises the count on the open descriptor too, since the count belongs to
    // the file and not to a name.
    EXPECT_EQ(status->links, 2u);
    EXPECT_EQ(status->device, named->device);
    EXPECT_EQ(status->inode, named->inode);
    ASSERT_TRUE(platform::RenameFile(dir.Path("lock"), dir.Path("new")));
    // The name now leads to the lock file's inode. The first file is still open and still named
    // second, so its inode number cannot have been given to another file and the comparison holds.
    EXPECT_NE(platform::LinkStatusOf(dir.Path("new"))->inode, status->inode);
    EXPECT_FALSE(platform::StatusOfOpenFile(-1));
    EXPECT_EQ(platform::LastError(), EBADF);
}

TEST(Platform, DescriptorsWriteSeekCutReadAndSync)
{
    TempDir dir;
    platform::FileHandle out = platform::OpenFile(dir.Path("f"), platform::OpenMode::CreateNew, true);
    ASSERT_TRUE(out.IsOpen());
    const std::string big(300 * 1024, 'b');
    ASSERT_TRUE(platform::WriteAll(out.Get(), big.data(), big.size()));
    EXPECT_EQ(platform::CurrentOffset(out.Get()), big.size());
    platform::StartWriteOut(out.Get(), 0, big.size());
    // Cutting a file does not move the offset. Without this seek the next write would land at
    // 307200, leaving a hole and a size of 307202; with it "xy" follows the four bytes kept, and
    // the size is 6.
    ASSERT_TRUE(platform::SeekTo(out.Get(), 4));
    ASSERT_TRUE(platform::SetFileLength(out.Get(), 4));
    ASSERT_TRUE(platform::WriteAll(out.Get(), "xy", 2));
    // 2 to the power of 63 is one more than a signed 64-bit file offset can hold and would turn
    // negative when converted, so both calls must refuse it.
    EXPECT_FALSE(platform::SeekTo(out.Get(), std::uint64_t(1) << 63));
    EXPECT_FALSE(platform::SetFileLength(out.Get(), std::uint64_t(1) << 63));
    EXPECT_EQ(platform::LastError(), EINVAL);
    EXPECT_TRUE(platform::SyncFile(out.Get()));
    EXPECT_EQ(platform::StatusOfOpenFile(out.Get())->size, 6u);
    const auto space = platform::SpaceOfOpenFile(out.Get());
    ASSERT_TRUE(space);
    EXPECT_GT(space->total, 0u);
    EXPECT_LE(space->available, space->total);
    EXPECT_TRUE(out.Close());
    EXPECT_FALSE(out.IsOpen());
    EXPECT_TRUE(out.Close()); // a second close does nothing

    const platform::FileHandle in = platform::OpenFile(dir.Path("f"), platform::OpenMode::Read, true);
    char buffer[16] = {};
    EXPECT_EQ(platform::ReadSome(in.Get(), buffer, sizeof buffer), 6);
    EXPECT_EQ(std::string(buffer, 6), "bbbbxy");
    EXPECT_EQ(platform::ReadSome(in.Get(), buffer, sizeof buffer), 0);
    // The handle was opened for reading only, so the write fails with EBADF, the same error a
    // closed descriptor gives.
    EXPECT_FALSE(platform::WriteAll(in.Get(), "z", 1));
    EXPECT_EQ(platform::LastError(), EBADF);
    EXPECT_EQ(platform::ReadSome(-1, buffer, sizeof buffer), -1);
}

TEST(Platform, FileHandlesCloseOnceAndMoveOwnership)
{
    TempDir dir;
    const std::string file = dir.Write("f", "x");
    int fd = -1;
    {
        platform::FileHandle first = platform::OpenFile(file, platform::OpenMode::Read, false);
        // The bare number is kept because first gives up the descriptor below, and it is the only
        // way to ask about it once the handles are gone.
        fd = first.Get();
        ASSERT_GE(fd, 0);
        platform::FileHandle second = std::move(first);
        EXPECT_FALSE(first.IsOpen()); // NOLINT(bugprone-use-after-move): moved-from state is defined
        EXPECT_EQ(second.Get(), fd);
        platform::FileHandle third;
        third = std::move(second);
        EXPECT_EQ(third.Get(), fd);
        EXPECT_NE(::fcntl(fd, F_GETFD), -1);
    }
    // F_GETFD gives -1 for a number that is not open. This holds only while nothing opens another
    // file after the block, as the system hands out the lowest free number again.
    EXPECT_EQ(::fcntl(fd, F_GETFD), -1); // closed when its last owner went

    platform::FileHandle kept = platform::OpenFile(file, platform::OpenMode::Read, false);
    // Release gives the descriptor to the caller without closing it, so the test has to close it
    // itself at the end.
    const int raw = kept.Release();
    EXPECT_FALSE(kept.IsOpen());
    EXPECT_NE(::fcntl(raw, F_GETFD), -1);
    ::close(raw);
}

TEST(Platform, FileLocksExcludeOtherOpensUntilUnlocked)
{
    TempDir dir;
    const std::string path = dir.Path("index.lock");
    const auto a = platform::OpenFile(path, platform::OpenMode::ReadWriteOrCreate, false, 0600);
    const auto b = platform::OpenFile(path, platform::OpenMode::ReadWriteOrCreate, false, 0600);
    ASSERT_TRUE(a.IsOpen() && b.IsOpen());
    EXPECT_TRUE(platform::TryLockFile(a.Get()));
    // Both handles belong to one process, so the lock must go with each separate open, as flock
    // does. Record locks set with fcntl belong to the process and would let this second one
    // through.
    EXPECT_FALSE(platform::TryLockFile(b.Get()));
    EXPECT_EQ(platform::LastError(), EWOULDBLOCK);
    platform::UnlockFile(a.Get());
    EXPECT_TRUE(platform::TryLockFile(b.Get()));
}

TEST(Platform, RemoveFileTakesTheNameOnlyAndRenameReplaces)
{
    TempDir dir;
    const std::string target = dir.Write("target", "keep");
    ASSERT_EQ(::symlink(target.c_str(), dir.Path("link").c_str()), 0);
    ::chmod(dir.Write("readonly", "r").c_str(), 0444);

    EXPECT_TRUE(platform::RemoveFile(dir.Path("link")));
    EXPECT_TRUE(fs::exists(target));
    // The write bit is not looked at here, unlike in DeleteFile: the name goes although the file
    // is read-only.
    EXPECT_TRUE(platform::RemoveFile(dir.Path("readonly")));
    EXPECT_FALSE(platform::RemoveFile(dir.Path("readonly")));
    EXPECT_EQ(platform::LastError(), ENOENT);
    EXPECT_FALSE(platform::RemoveFile(dir.MakeDir("folder")));
    EXPECT_TRUE(fs::is_directory(dir.Path("folder")));

    dir.Write("part", "new");
    ASSERT_TRUE(platform::RenameFile(dir.Path("part"), target));
    std::string bytes;
    ASSERT_TRUE(platform::ReadFile(target, bytes));
    EXPECT_EQ(bytes, "new");
    EXPECT_FALSE(fs::exists(dir.Path("part")));
    // The first rename used up the name part, so there is nothing to move and the call must fail.
    EXPECT_FALSE(platform::RenameFile(dir.Path("part"), target));
}

TEST(Platform, ListFolderNamesTellsAnEmptyFolderFromNone)
{
    TempDir dir;
    dir.MakeDir("Empty");
    const std::string file = dir.Write("file", "x");
    // An optional that holds an empty list, which is not equal to an empty optional. The first is
    // the answer for a folder with nothing in it, the second for a missing folder or a name that
    // is a file.
    const std::optional<std::vector<std::string>> nothing = std::vector<std::string> {};
    EXPECT_EQ(platform::ListFolderNames(dir.Path("Empty")), nothing);
    EXPECT_EQ(platform::ListFolderNames(dir.Path("empty")), nothing); // names matched ignoring case
    EXPECT_FALSE(platform::ListFolderNames(dir.Path("none")));
    EXPECT_FALSE(platform::ListFolderNames(file));
}
