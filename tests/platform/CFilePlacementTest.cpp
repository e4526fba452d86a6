// CFilePlacement: a finished temporary file takes its target's name only after its data is on
// the disk and its check let it, and the folder is flushed after the rename. Whatever stops
// it (the check, what stands at the target, a failed rename), the target keeps the file it
// had and the temporary file is gone.

#include "platform/CFilePlacement.h"

#include "CloningFileSystems.h"
#include "support/RecordingPlacementProbe.h"
#include "support/ScopedTmpfs.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <linux/magic.h>

namespace fs = std::filesystem;

namespace {

// A finished temporary file beside its target, open as a writer leaves it.
platform::FileHandle Finished(const std::string& temp, const std::string& content)
{
    std::ofstream(temp, std::ios::binary | std::ios::trunc) << content;
    return platform::OpenFile(temp, platform::OpenMode::ReadWrite, true);
}

// What a check read of the file it was given, through its descriptor.
std::string ReadThrough(int fd)
{
    std::string bytes;
    char buffer[256];
    for (off_t offset = 0;;) {
        const ssize_t n = ::pread(fd, buffer, sizeof buffer, offset);
        if (n <= 0)
            return bytes;
        bytes.append(buffer, static_cast<std::size_t>(n));
        offset += n;
    }
}

enum class Before { Nothing, File, ReadOnlyFile, Folder, Link };

struct PlaceCase
{
    const char* name;
    Before before;
    bool exclusive;
    std::optional<int> check; // the check's answer; none: no check
    int renameFault; // the errno the rename fails with, 0: none
    int expected;
    // The steps after the check: "placed" (flushed, renamed, folder flushed), "flushed" (the
    // target refused it after the flush), "rename" (the rename failed), "none" (refused).
    const char* steps;
};

const PlaceCase kPlaceCases[] = {
    { "new target", Before::Nothing, false, std::nullopt, 0, 0, "placed" },
    { "existing target", Before::File, false, std::nullopt, 0, 0, "placed" },
    { "link at the target", Before::Link, false, std::nullopt, 0, 0, "placed" },
    { "read-only target", Before::ReadOnlyFile, false, std::nullopt, 0, EACCES, "flushed" },
    { "folder at the target", Before::Folder, false, std::nullopt, 0, EISDIR, "flushed" },
    { "exclusive, target there", Before::File, true, std::nullopt, 0, EEXIST, "flushed" },
    { "exclusive, new target", Before::Nothing, true, std::nullopt, 0, 0, "placed" },
    { "check lets it", Before::File, false, 0, 0, 0, "placed" },
    { "check refuses", Before::File, false, EBADMSG, 0, EBADMSG, "none" },
    { "check refuses a new target", Before::Nothing, false, EBADMSG, 0, EBADMSG, "none" },
    { "failed rename", Before::File, false, std::nullopt, EIO, EIO, "rename" },
    { "failed rename, new target", Before::Nothing, false, 0, EXDEV, EXDEV, "rename" },
};

class CFilePlacementPlace : public testing::TestWithParam<PlaceCase>
{
};

TEST_P(CFilePlacementPlace, TheTargetIsNewOnlyWhenPlacedAndNoTemporaryFileStays)
{
    const PlaceCase& c = GetParam();
    TempDir dir;
    const std::string folder = dir.MakeDir("CHM");
    const std::string target = dir.Path("CHM/T7I10T10.chm");
    const std::string elsewhere = dir.Write("elsewhere.chm", "linked");
    switch (c.before) {
    case Before::Nothing:
        break;
    case Before::File:
    case Before::ReadOnlyFile:
        dir.Write("CHM/T7I10T10.chm", "old");
        if (c.before == Before::ReadOnlyFile)
            ::chmod(target.c_str(), 0444);
        break;
    case Before::Folder:
        fs::create_directory(target);
        break;
    case Before::Link:
        fs::create_symlink(elsewhere, target);
        break;
    }
    const std::string temp = dir.Path("CHM/.t7copy-abcdef");
    platform::FileHandle file = Finished(temp, "new content");
    ASSERT_TRUE(file.IsOpen());

    RecordingPlacementProbe probe;
    if (c.renameFault != 0)
        probe.FailRenameTo(target, c.renameFault);
    std::vector<std::string> seen; // what the check was given: the bytes, the two names
    platform::PlacementCheck check;
    if (c.check) {
        check = [&seen, &c](int fd, const platform::PlacementTarget& placed) {
            seen = { ReadThrough(fd), placed.strTemp, placed.strTarget };
            return *c.check;
        };
    }
    CFilePlacement::Options options;
    options.bExclusive = c.exclusive;

    EXPECT_EQ(CFilePlacement::PlaceFile(std::move(file), temp, target, check, options), c.expected);

    if (c.check) {
        EXPECT_EQ(seen, (std::vector<std::string> { "new content", temp, target }));
    }
    const std::string steps = c.steps;
    std::vector<std::string> expectedSteps;
    if (steps != "none")
        expectedSteps.push_back("file");
    if (steps == "placed" || steps == "rename")
        expectedSteps.push_back("rename " + target);
    if (steps == "placed")
        expectedSteps.push_back("folder " + folder);
    EXPECT_EQ(probe.Steps(), expectedSteps);

    EXPECT_FALSE(fs::exists(temp));
    EXPECT_EQ(ReadWholeFile(elsewhere), "linked") << "a link is replaced, never written through";
    if (c.expected == 0) {
        EXPECT_EQ(ReadWholeFile(target), "new content");
        EXPECT_FALSE(fs::is_symlink(target));
        return;
    }
    switch (c.before) {
    case Before::Nothing:
        EXPECT_FALSE(fs::exists(fs::symlink_status(target)));
        break;
    case Before::File:
    case Before::ReadOnlyFile:
        EXPECT_EQ(ReadWholeFile(target), "old");
        break;
    case Before::Folder:
        EXPECT_TRUE(fs::is_directory(target));
        break;
    case Before::Link:
        EXPECT_TRUE(fs::is_symlink(target));
        break;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CFilePlacementPlace, testing::ValuesIn(kPlaceCases), [](const testing::TestParamInfo<PlaceCase>& info) {
        std::string name = info.param.name;
        for (char& ch : name) {
            if (!std::isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        }
        return name;
    });

// Many files on one file system: one flush of it for all, the renames in the order added
// (the later of two files for one target wins), each folder flushed once after them. A file
// the check refuses and one whose target turned read-only fail alone.
TEST(CFilePlacement, ABatchIsFlushedOnceAndRenamedInOrder)
{
    TempDir dir;
    const std::string one = dir.MakeDir("one");
    const std::string two = dir.MakeDir("two");
    const std::string a = dir.Write("one/a.chm", "old a");
    const std::string b = dir.Path("one/b.chm");
    const std::string c = dir.Write("two/c.chm", "old c");
    const std::string locked = dir.Write("two/locked.chm", "old locked");
    const std::string refused = dir.Write("two/refused.chm", "old refused");

    const platform::PlacementCheck check
        = [](int fd, const platform::PlacementTarget&) { return ReadThrough(fd) == "bad" ? EBADMSG : 0; };
    RecordingPlacementProbe probe;
    std::vector<int> outcomes;
    {
        CFilePlacement placement(check);
        placement.Add(Finished(dir.Path("one/.t1"), "new a"), dir.Path("one/.t1"), a);
        placement.Add(Finished(dir.Path("two/.t2"), "new c"), dir.Path("two/.t2"), c);
        placement.Add(Finished(dir.Path("one/.t3"), "new b"), dir.Path("one/.t3"), b);
        placement.Add(Finished(dir.Path("two/.t4"), "bad"), dir.Path("two/.t4"), refused);
        placement.Add(Finished(dir.Path("two/.t5"), "new locked"), dir.Path("two/.t5"), locked);
        placement.Add(Finished(dir.Path("one/.t6"), "newer a"), dir.Path("one/.t6"), a);
        EXPECT_EQ(placement.Pending(), 6u);
        EXPECT_EQ(ReadWholeFile(a), "old a") << "nothing changes before Commit";
        ::chmod(locked.c_str(), 0444);
        outcomes = placement.Commit();
        EXPECT_EQ(placement.Pending(), 0u);
    }

    EXPECT_EQ(outcomes, (std::vector<int> { 0, 0, 0, EBADMSG, EACCES, 0 }));
    EXPECT_EQ(probe.Steps(),
        (std::vector<std::string> { "filesystem", "rename " + a, "rename " + c, "rename " + b, "rename " + a,
            "folder " + one, "folder " + two }));
    EXPECT_EQ(ReadWholeFile(a), "newer a");
    EXPECT_EQ(ReadWholeFile(b), "new b");
    EXPECT_EQ(ReadWholeFile(c), "new c");
    EXPECT_EQ(ReadWholeFile(locked), "old locked");
    EXPECT_EQ(ReadWholeFile(refused), "old refused");
    EXPECT_EQ(FolderEntries(one), (std::vector<std::string> { "a.chm", "b.chm" }));
    EXPECT_EQ(FolderEntries(two), (std::vector<std::string> { "c.chm", "locked.chm", "refused.chm" }));
}

// A file system with one file left of a batch flushes that file alone, not all of it.
TEST(CFilePlacement, OneFileLeftOnAFileSystemGetsAFlushOfItsOwn)
{
    TempDir dir;
    const std::string folder = dir.MakeDir("CHM");
    const platform::PlacementCheck check
        = [](int fd, const platform::PlacementTarget&) { return ReadThrough(fd) == "bad" ? EBADMSG : 0; };
    RecordingPlacementProbe probe;
    CFilePlacement placement(check);
    placement.Add(Finished(dir.Path("CHM/.t1"), "bad"), dir.Path("CHM/.t1"), dir.Path("CHM/a.chm"));
    placement.Add(Finished(dir.Path("CHM/.t2"), "good"), dir.Path("CHM/.t2"), dir.Path("CHM/b.chm"));
    EXPECT_EQ(placement.Commit(), (std::vector<int> { EBADMSG, 0 }));
    EXPECT_EQ(
        probe.Steps(), (std::vector<std::string> { "file", "rename " + dir.Path("CHM/b.chm"), "folder " + folder }));

    // Files on two file systems: each is flushed on its own terms.
    ScopedTmpfs other(1024 * 1024);
    if (!other.Available())
        GTEST_SKIP() << "one file system only: " << other.Reason();
    probe.Clear();
    CFilePlacement mixed;
    mixed.Add(Finished(dir.Path("CHM/.t3"), "c"), dir.Path("CHM/.t3"), dir.Path("CHM/c.chm"));
    mixed.Add(Finished(other.Path(".t4"), "d"), other.Path(".t4"), other.Path("d.chm"));
    mixed.Add(Finished(dir.Path("CHM/.t5"), "e"), dir.Path("CHM/.t5"), dir.Path("CHM/e.chm"));
    EXPECT_EQ(mixed.Commit(), (std::vector<int> { 0, 0, 0 }));
    EXPECT_EQ(probe.Count("filesystem"), 1u);
    EXPECT_EQ(probe.Count("file"), 1u);
    EXPECT_EQ(probe.Count("folder " + folder), 1u);
    EXPECT_EQ(probe.Count("folder " + other.Path()), 1u);
    EXPECT_EQ(ReadWholeFile(other.Path("d.chm")), "d");
}

TEST(CFilePlacement, APlacementDroppedWithoutCommitLeavesEveryTarget)
{
    TempDir dir;
    const std::string a = dir.Write("CHM/a.chm", "old a");
    {
        CFilePlacement placement;
        placement.Add(Finished(dir.Path("CHM/.t1"), "new a"), dir.Path("CHM/.t1"), a);
        placement.Add(Finished(dir.Path("CHM/.t2"), "new b"), dir.Path("CHM/.t2"), dir.Path("CHM/b.chm"));
    }
    EXPECT_EQ(ReadWholeFile(a), "old a");
    EXPECT_EQ(FolderEntries(dir.Path("CHM")), std::vector<std::string> { "a.chm" });
}

// Clones are flushed before their renames where the file system does not keep them in
// order with later changes, and once after them on XFS and btrfs, which do.
TEST(CFilePlacement, ClonesOnXfsAndBtrfsAreFlushedOnceAfterTheRenames)
{
    const auto placeTwoClones = [](const std::string& folder) {
        CFilePlacement placement;
        CFilePlacement::Options cloned;
        cloned.bCloned = true;
        placement.Add(Finished(folder + "/.t1", "a"), folder + "/.t1", folder + "/a.chm", cloned);
        placement.Add(Finished(folder + "/.t2", "b"), folder + "/.t2", folder + "/b.chm", cloned);
        return placement.Commit();
    };
    TempDir dir;
    const std::string folder = dir.MakeDir("CHM");
    struct statfs st
    {
    };
    ASSERT_EQ(::statfs(folder.c_str(), &st), 0);
    if (st.f_type != XFS_SUPER_MAGIC && st.f_type != BTRFS_SUPER_MAGIC) {
        RecordingPlacementProbe probe;
        EXPECT_EQ(placeTwoClones(folder), (std::vector<int> { 0, 0 }));
        EXPECT_EQ(probe.Steps(),
            (std::vector<std::string> {
                "filesystem", "rename " + folder + "/a.chm", "rename " + folder + "/b.chm", "folder " + folder }));
    }
    const std::string skipped = OnEachCloningFileSystem([&placeTwoClones](const ScopedImageFs& image) {
        const std::string chm = image.Path("CHM");
        ASSERT_TRUE(fs::create_directory(chm));
        RecordingPlacementProbe probe;
        EXPECT_EQ(placeTwoClones(chm), (std::vector<int> { 0, 0 }));
        EXPECT_EQ(probe.Steps(),
            (std::vector<std::string> {
                "rename " + chm + "/a.chm", "rename " + chm + "/b.chm", "filesystem", "folder " + chm }));
        EXPECT_EQ(ReadWholeFile(chm + "/b.chm"), "b");
    });
    if (!skipped.empty())
        GTEST_SKIP() << "not on every file system:" << skipped;
}

} // namespace
