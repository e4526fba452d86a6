// CopyFile when the file system misbehaves: a target folder that fills up or is read-only,
// a source that goes away before or while it is copied, a stop (Ctrl-C) in the middle of
// a copy. Whatever happens, the target keeps
// the file it had, or gets the whole source, and no temporary file stays behind.

#include "platform/Platform.h"
#include "support/FaultOnFirstRead.h"
#include "support/ScopedTmpfs.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <filesystem>
#include <vector>

namespace fs = std::filesystem;

namespace {

TEST(CopyFileFaultTest, ATargetFolderThatFillsUpKeepsTheOldFile)
{
    ScopedTmpfs target(256 * 1024);
    T7_REQUIRE_TMPFS(target);
    TempDir dir;
    const std::string old = PatternBytes(40 * 1024, 'o');
    const std::string dst = target.Path("T7I10T10.chm");
    ASSERT_TRUE(fs::copy_file(dir.Write("old.chm", old), dst));
    const std::string src = dir.Write("new.chm", PatternBytes(1024 * 1024, 'n'));

    errno = 0;
    EXPECT_FALSE(platform::CopyFile(src, dst, false));
    EXPECT_EQ(errno, ENOSPC);
    EXPECT_EQ(ReadWholeFile(dst), old);
    EXPECT_EQ(FolderEntries(target.Path()), std::vector<std::string> { "T7I10T10.chm" }) << "temporary file left";

    // Full to the last byte before the copy starts: the same.
    const std::string filler = target.Fill("filler");
    EXPECT_FALSE(platform::CopyFile(dir.Write("small.chm", "tiny"), dst, false));
    EXPECT_EQ(ReadWholeFile(dst), old);
    fs::remove(filler);

    // With room again, the copy goes through.
    const std::string fits = dir.Write("fits.chm", PatternBytes(100 * 1024, 'f'));
    EXPECT_TRUE(platform::CopyFile(fits, dst, false));
    EXPECT_EQ(ReadWholeFile(dst), ReadWholeFile(fits));
}

TEST(CopyFileFaultTest, AReadOnlyTargetFolderKeepsTheOldFile)
{
    ScopedTmpfs target(64 * 1024);
    T7_REQUIRE_TMPFS(target);
    TempDir dir;
    const std::string dst = target.Path("a.chm");
    ASSERT_TRUE(fs::copy_file(dir.Write("old.chm", "old"), dst));
    ASSERT_TRUE(target.SetReadOnly(true));
    errno = 0;
    EXPECT_FALSE(platform::CopyFile(dir.Write("new.chm", "new"), dst, false));
    EXPECT_EQ(errno, EROFS);
    EXPECT_EQ(ReadWholeFile(dst), "old");
    EXPECT_TRUE(target.SetReadOnly(false));
}

TEST(CopyFileFaultTest, ASourceGoneBeforeTheCopyKeepsTheOldFile)
{
    TempDir dir;
    const std::string dst = dir.Write("dst/a.chm", "old");
    const std::string src = dir.Write("src/a.chm", "new");
    fs::remove(src);
    EXPECT_FALSE(platform::CopyFile(src, dst, false));
    EXPECT_EQ(ReadWholeFile(dst), "old");
    EXPECT_EQ(FolderEntries(dir.Path("dst")), std::vector<std::string> { "a.chm" });
}

TEST(CopyFileFaultTest, ASourceCutShortWhileCopiedGivesNoCopy)
{
    TempDir dir;
    const std::string dst = dir.Write("dst/a.chm", "old");
    const std::string src = dir.Write("src/a.chm", PatternBytes(1 << 20, 's'));
    FaultOnFirstRead fault(src, [&] { fs::resize_file(src, 100000); });
    if (!fault.Available())
        GTEST_SKIP() << "fanotify permission events need root";
    EXPECT_FALSE(platform::CopyFile(src, dst, false));
    EXPECT_TRUE(fault.Stop());
    EXPECT_EQ(ReadWholeFile(dst), "old");
    EXPECT_EQ(FolderEntries(dir.Path("dst")), std::vector<std::string> { "a.chm" });
}

TEST(CopyFileFaultTest, ASourceDeletedWhileCopiedIsCopiedWhole)
{
    // Its data stays readable through the open file, as on any POSIX system.
    TempDir dir;
    const std::string full = PatternBytes(1 << 20, 'd');
    const std::string dst = dir.Write("dst/a.chm", "old");
    const std::string src = dir.Write("src/a.chm", full);
    FaultOnFirstRead fault(src, [&] { fs::remove(src); });
    if (!fault.Available())
        GTEST_SKIP() << "fanotify permission events need root";
    EXPECT_TRUE(platform::CopyFile(src, dst, false));
    EXPECT_TRUE(fault.Stop());
    EXPECT_TRUE(ReadWholeFile(dst) == full);
    EXPECT_FALSE(fs::exists(src));
}

TEST(CopyFileFaultTest, AStopDuringTheCopyKeepsTheOldFile)
{
    TempDir dir;
    const std::string dst = dir.Write("dst/a.chm", "old");
    const std::string src = dir.Write("src/a.chm", PatternBytes(1 << 20, 's'));
    std::atomic<bool> stop { true };
    errno = 0;
    EXPECT_FALSE(platform::CopyFile(src, dst, false, &stop));
    EXPECT_EQ(errno, EINTR);
    EXPECT_EQ(ReadWholeFile(dst), "old");

    // Set while the copy runs: it stops between two blocks.
    stop = false;
    FaultOnFirstRead fault(src, [&] { stop = true; });
    if (!fault.Available())
        GTEST_SKIP() << "fanotify permission events need root";
    errno = 0;
    EXPECT_FALSE(platform::CopyFile(src, dst, false, &stop));
    EXPECT_EQ(errno, EINTR);
    EXPECT_TRUE(fault.Stop());
    EXPECT_EQ(ReadWholeFile(dst), "old");
    EXPECT_EQ(FolderEntries(dir.Path("dst")), std::vector<std::string> { "a.chm" }) << "temporary file left";
}

} // namespace
