// CCopyBatch: copies that are written first and put in place together. Until Commit no
// target changes; a batch dropped before it leaves every target as it was; a target that
// changed in between is judged again at Commit. The bytes arrive whole whichever way they
// are copied (in the kernel on one file system, through a buffer across two).

#include "platform/CCopyBatch.h"

#include "CloningFileSystems.h"
#include "support/ScopedTmpfs.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fiemap.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Whether every extent of a file's data is shared with another file; false for a file
// without extents.
bool SharesAllItsBlocks(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    constexpr unsigned kExtents = 64;
    std::vector<char> buffer(sizeof(fiemap) + kExtents * sizeof(fiemap_extent));
    auto* map = reinterpret_cast<fiemap*>(buffer.data());
    map->fm_length = FIEMAP_MAX_OFFSET;
    map->fm_flags = FIEMAP_FLAG_SYNC;
    map->fm_extent_count = kExtents;
    const bool mapped = ::ioctl(fd, FS_IOC_FIEMAP, map) == 0;
    ::close(fd);
    if (!mapped || map->fm_mapped_extents == 0)
        return false;
    for (unsigned i = 0; i < map->fm_mapped_extents; ++i) {
        if ((map->fm_extents[i].fe_flags & FIEMAP_EXTENT_SHARED) == 0)
            return false;
    }
    return true;
}

TEST(CCopyBatch, TargetsChangeOnlyAtCommitAndInTheOrderAdded)
{
    TempDir dir;
    const std::string a = dir.Write("dst/a.chm", "old a");
    const std::string b = dir.Path("dst/b.chm");
    CCopyBatch batch;
    ASSERT_TRUE(batch.Add(dir.Write("src/a.chm", "new a"), a, false, nullptr));
    ASSERT_TRUE(batch.Add(dir.Write("src/b.chm", "new b"), b, false, nullptr));
    // The same target twice: the later copy wins, as one after the other would.
    ASSERT_TRUE(batch.Add(dir.Write("src/a2.chm", "newer a"), a, false, nullptr));
    EXPECT_EQ(batch.Pending(), 3u);
    EXPECT_EQ(ReadWholeFile(a), "old a");
    EXPECT_FALSE(fs::exists(b));
    EXPECT_EQ(FolderEntries(dir.Path("dst")).size(), 4u) << "three temporary files beside a.chm";

    EXPECT_EQ(batch.Commit(), (std::vector<int> { 0, 0, 0 }));
    EXPECT_EQ(batch.Pending(), 0u);
    EXPECT_EQ(ReadWholeFile(a), "newer a");
    EXPECT_EQ(ReadWholeFile(b), "new b");
    EXPECT_EQ(FolderEntries(dir.Path("dst")), (std::vector<std::string> { "a.chm", "b.chm" }));
    EXPECT_TRUE(batch.Commit().empty());
}

TEST(CCopyBatch, ABatchDroppedWithoutCommitLeavesEveryTarget)
{
    TempDir dir;
    const std::string a = dir.Write("dst/a.chm", "old a");
    {
        CCopyBatch batch;
        ASSERT_TRUE(batch.Add(dir.Write("src/a.chm", "new a"), a, false, nullptr));
        ASSERT_TRUE(batch.Add(dir.Write("src/b.chm", "new b"), dir.Path("dst/b.chm"), false, nullptr));
    }
    EXPECT_EQ(ReadWholeFile(a), "old a");
    EXPECT_EQ(FolderEntries(dir.Path("dst")), std::vector<std::string> { "a.chm" });
}

TEST(CCopyBatch, ATargetThatChangedBeforeCommitIsJudgedAgain)
{
    TempDir dir;
    const std::string readOnly = dir.Write("dst/ro.chm", "old ro");
    const std::string becameFolder = dir.Path("dst/dir.chm");
    const std::string appeared = dir.Path("dst/new.chm");
    const std::string fine = dir.Write("dst/fine.chm", "old fine");
    const std::string src = dir.Write("src/x.chm", "x");

    CCopyBatch batch;
    ASSERT_TRUE(batch.Add(src, readOnly, false, nullptr));
    ASSERT_TRUE(batch.Add(src, becameFolder, false, nullptr));
    ASSERT_TRUE(batch.Add(src, appeared, true, nullptr));
    ASSERT_TRUE(batch.Add(src, fine, false, nullptr));
    ::chmod(readOnly.c_str(), 0444);
    fs::create_directory(becameFolder);
    dir.Write("dst/new.chm", "someone else's");

    EXPECT_EQ(batch.Commit(), (std::vector<int> { EACCES, EISDIR, EEXIST, 0 }));
    EXPECT_EQ(ReadWholeFile(readOnly), "old ro");
    EXPECT_TRUE(fs::is_directory(becameFolder));
    EXPECT_EQ(ReadWholeFile(appeared), "someone else's");
    EXPECT_EQ(ReadWholeFile(fine), "x");
    EXPECT_EQ(FolderEntries(dir.Path("dst")), (std::vector<std::string> { "dir.chm", "fine.chm", "new.chm", "ro.chm" }))
        << "temporary file left";
}

// Sizes around the buffer's and the kernel's blocks, on one file system and across two.
TEST(CCopyBatch, EveryByteArrivesAndIsCounted)
{
    ScopedTmpfs other(24 * 1024 * 1024);
    TempDir dir;
    const std::size_t sizes[] = { 0, 1, 64 * 1024 - 1, 64 * 1024 + 1, 8 * 1024 * 1024 + 3 };
    for (const bool across : { false, true }) {
        if (across && !other.Available())
            continue; // the buffer's path is then left to the file systems that need it
        for (const std::size_t size : sizes) {
            SCOPED_TRACE(std::to_string(size) + (across ? " across file systems" : ""));
            const std::string content = PatternBytes(size, static_cast<char>('a' + size % 7));
            const std::string src = across ? other.Path("src.chm") : dir.Path("src.chm");
            {
                std::ofstream out(src, std::ios::binary | std::ios::trunc);
                out << content;
            }
            const std::string dst = dir.Path("dst.chm");
            std::uint64_t counted = 0;
            CCopyBatch batch;
            ASSERT_TRUE(batch.Add(src, dst, false, nullptr, [&counted](std::uint64_t n) { counted += n; }));
            EXPECT_EQ(batch.Commit(), std::vector<int> { 0 });
            EXPECT_EQ(counted, size);
            EXPECT_TRUE(ReadWholeFile(dst) == content);
            fs::remove(src);
        }
    }
    if (!other.Available())
        GTEST_SKIP() << "copied on one file system only: " << other.Reason();
}

// Where the file system shares blocks between files, a copy is a clone that shares its
// source's blocks; a batch of clones is flushed once, after its renames, and a batch that
// mixes clones with copies from another file system is flushed before them, as usual.
// Either way each target ends up whole, with the source's bits and time, and no temporary
// file stays behind.
TEST(CCopyBatch, OnFileSystemsThatShareBlocksCopiesAreClones)
{
    TempDir elsewhere;
    const std::string other = elsewhere.Write("other.chm", PatternBytes(300 * 1024, 'o'));
    const std::string skipped = OnEachCloningFileSystem([&other](const ScopedImageFs& image) {
        const std::string large = image.Path("large.chm");
        const std::string small = image.Path("small.chm");
        const std::string empty = image.Path("empty.chm");
        {
            std::ofstream(large, std::ios::binary) << PatternBytes(3 * 1024 * 1024 + 5, 'l');
            std::ofstream(small, std::ios::binary) << "small";
            std::ofstream(empty, std::ios::binary);
        }
        ::chmod(large.c_str(), 0640);
        const struct timespec times[2] = { { 1000000000, 5 }, { 1200000000, 123456789 } };
        ::utimensat(AT_FDCWD, large.c_str(), times, 0);
        ASSERT_TRUE(fs::create_directory(image.Path("CHM")));
        const std::string target = image.Path("CHM/T7I10T10.chm");
        std::ofstream(target, std::ios::binary) << "old";

        CCopyBatch clones;
        ASSERT_TRUE(clones.Add(large, target, false, nullptr));
        ASSERT_TRUE(clones.Add(small, image.Path("CHM/small.chm"), false, nullptr));
        ASSERT_TRUE(clones.Add(empty, image.Path("CHM/empty.chm"), false, nullptr));
        EXPECT_EQ(ReadWholeFile(target), "old");
        EXPECT_EQ(clones.Commit(), (std::vector<int> { 0, 0, 0 }));
        EXPECT_TRUE(ReadWholeFile(target) == ReadWholeFile(large));
        EXPECT_TRUE(SharesAllItsBlocks(target));
        EXPECT_EQ(ReadWholeFile(image.Path("CHM/small.chm")), "small");
        EXPECT_EQ(ReadWholeFile(image.Path("CHM/empty.chm")), "");
        struct stat st
        {
        };
        ASSERT_EQ(::stat(target.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0640u);
        EXPECT_EQ(st.st_mtim.tv_sec, 1200000000);
        EXPECT_EQ(st.st_mtim.tv_nsec, 123456789);

        CCopyBatch mixed;
        ASSERT_TRUE(mixed.Add(other, target, false, nullptr));
        ASSERT_TRUE(mixed.Add(small, image.Path("CHM/small2.chm"), false, nullptr));
        EXPECT_EQ(mixed.Commit(), (std::vector<int> { 0, 0 }));
        EXPECT_TRUE(ReadWholeFile(target) == ReadWholeFile(other));
        EXPECT_EQ(ReadWholeFile(image.Path("CHM/small2.chm")), "small");
        EXPECT_EQ(FolderEntries(image.Path("CHM")),
            (std::vector<std::string> { "T7I10T10.chm", "empty.chm", "small.chm", "small2.chm" }))
            << "temporary file left";
    });
    if (!skipped.empty())
        GTEST_SKIP() << "not on every file system:" << skipped;
}

// Copies given to Start are made on the batch's threads; their outcomes come with Commit
// in the order given, failures in their places, and every byte is told on the caller's
// thread. A batch dropped with copies under way leaves every target as it was.
TEST(CCopyBatch, StartedCopiesKeepTheirOrderAndTellTheirBytesOnTheCallersThread)
{
    TempDir dir;
    std::vector<std::string> targets;
    std::uint64_t bytes = 0;
    for (std::size_t i = 0; i < 40; ++i) {
        const std::string name = "f" + std::to_string(i) + ".chm";
        targets.push_back(dir.Write("dst/" + name, "old"));
        const std::size_t size = i == 20 ? 12 * 1024 * 1024 + 1 : i * 1000;
        if (i % 9 != 4) {
            dir.Write("src/" + name, PatternBytes(size, static_cast<char>('a' + i % 26)));
            bytes += size;
        }
    }
    ::chmod(targets[7].c_str(), 0444);
    const std::thread::id caller = std::this_thread::get_id();
    std::uint64_t told = 0;
    bool elsewhere = false;
    const CCopyBatch::ByteProgress count = [&](std::uint64_t n) {
        told += n;
        elsewhere = elsewhere || std::this_thread::get_id() != caller;
    };

    CCopyBatch batch;
    for (const std::string& target : targets)
        batch.Start(dir.Path("src/" + fs::path(target).filename().string()), target, false, nullptr, count);
    EXPECT_EQ(batch.Pending(), targets.size());
    const std::vector<int> errors = batch.Commit();
    ASSERT_EQ(errors.size(), targets.size());
    for (std::size_t i = 0; i < targets.size(); ++i) {
        SCOPED_TRACE(targets[i]);
        const int expected = i % 9 == 4 ? ENOENT : i == 7 ? EACCES : 0;
        EXPECT_EQ(errors[i], expected);
        EXPECT_EQ(ReadWholeFile(targets[i]) == "old", expected != 0);
    }
    EXPECT_EQ(told, bytes - 7 * 1000) << "all but the refused copy's";
    EXPECT_FALSE(elsewhere);
    EXPECT_EQ(FolderEntries(dir.Path("dst")).size(), targets.size()) << "temporary file left";

    std::vector<std::string> before;
    for (std::size_t i = 0; i < 6; ++i)
        before.push_back(ReadWholeFile(targets[i]));
    {
        CCopyBatch dropped;
        for (std::size_t i = 0; i < 6; ++i)
            dropped.Start(dir.Path("src/f20.chm"), targets[i], false, nullptr);
    }
    for (std::size_t i = 0; i < 6; ++i)
        EXPECT_TRUE(ReadWholeFile(targets[i]) == before[i]) << targets[i];
    EXPECT_EQ(FolderEntries(dir.Path("dst")).size(), targets.size()) << "temporary file left";
}

// The batch's check sees each finished copy, added or started, just before it would replace
// its target; a copy it refuses fails alone with the check's errno, and its target keeps the
// old file.
TEST(CCopyBatch, ACopyTheCheckRefusesLeavesItsTarget)
{
    TempDir dir;
    const std::string good = dir.Write("dst/good.chm", "old good");
    const std::string bad = dir.Write("dst/bad.chm", "old bad");
    const std::string started = dir.Path("dst/started.chm");
    std::vector<std::string> checked;
    CCopyBatch batch([&checked](int fd, const platform::PlacementTarget& target) {
        checked.push_back(fs::path(target.strTarget).filename().string());
        char first = 0;
        return ::pread(fd, &first, 1, 0) == 1 && first == 'X' ? EBADMSG : 0;
    });
    ASSERT_TRUE(batch.Add(dir.Write("src/good.chm", "new good"), good, false, nullptr));
    ASSERT_TRUE(batch.Add(dir.Write("src/bad.chm", "XXX"), bad, false, nullptr));
    batch.Start(dir.Write("src/started.chm", "Xstarted"), started, false, nullptr);
    EXPECT_TRUE(checked.empty()) << "the check runs at Commit";

    EXPECT_EQ(batch.Commit(), (std::vector<int> { 0, EBADMSG, EBADMSG }));
    EXPECT_EQ(checked, (std::vector<std::string> { "good.chm", "bad.chm", "started.chm" }));
    EXPECT_EQ(ReadWholeFile(good), "new good");
    EXPECT_EQ(ReadWholeFile(bad), "old bad");
    EXPECT_EQ(FolderEntries(dir.Path("dst")), (std::vector<std::string> { "bad.chm", "good.chm" }))
        << "temporary file left";
}

TEST(CCopyBatch, AFullBatchSaysSo)
{
    TempDir dir;
    const std::string src = dir.Write("src/a.chm", "a");
    CCopyBatch batch;
    for (std::size_t i = 0; i < CCopyBatch::kMaxPending; ++i) {
        EXPECT_FALSE(batch.Full());
        ASSERT_TRUE(batch.Add(src, dir.Path("dst" + std::to_string(i) + ".chm"), false, nullptr));
    }
    EXPECT_TRUE(batch.Full());
    const std::vector<int> errors = batch.Commit();
    EXPECT_EQ(errors, std::vector<int>(CCopyBatch::kMaxPending, 0));
    EXPECT_FALSE(batch.Full());
}

} // namespace
