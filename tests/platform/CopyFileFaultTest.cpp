// CopyFile when the file system misbehaves: a target folder that fills up or is read-only,
// a source that goes away before or while it is copied. Whatever happens, the target keeps
// the file it had, or gets the whole source, and no temporary file stays behind.

#include "platform/Platform.h"
#include "support/ScopedTmpfs.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/fanotify.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::string Pattern(std::size_t size, char seed)
{
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>(seed + static_cast<char>(i % 251));
    return bytes;
}

TEST(CopyFileFaultTest, ATargetFolderThatFillsUpKeepsTheOldFile)
{
    ScopedTmpfs target(256 * 1024);
    T7_REQUIRE_TMPFS(target);
    TempDir dir;
    const std::string old = Pattern(40 * 1024, 'o');
    const std::string dst = target.Path("T7I10T10.chm");
    ASSERT_TRUE(fs::copy_file(dir.Write("old.chm", old), dst));
    const std::string src = dir.Write("new.chm", Pattern(1024 * 1024, 'n'));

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
    const std::string fits = dir.Write("fits.chm", Pattern(100 * 1024, 'f'));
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

// Runs fault while the first read of a file waits: a fanotify permission event holds the
// reader until it is answered, so the fault comes exactly after the copy has opened the
// source and before it has read any of it. Needs root; Available() is false otherwise.
class FaultOnFirstRead final
{
public:
    FaultOnFirstRead(const std::string& path, std::function<void()> fault)
        : m_fd(::fanotify_init(FAN_CLASS_CONTENT | FAN_CLOEXEC | FAN_NONBLOCK, O_RDONLY | O_LARGEFILE))
    {
        m_bAvailable = m_fd >= 0 && ::fanotify_mark(m_fd, FAN_MARK_ADD, FAN_ACCESS_PERM, AT_FDCWD, path.c_str()) == 0;
        if (!m_bAvailable)
            return;
        m_thread = std::thread([this, fault = std::move(fault)] {
            alignas(fanotify_event_metadata) char buffer[4096];
            while (!m_bStop) {
                pollfd pfd { m_fd, POLLIN, 0 };
                if (::poll(&pfd, 1, 20) != 1)
                    continue;
                ssize_t n = ::read(m_fd, buffer, sizeof buffer);
                auto* event = reinterpret_cast<fanotify_event_metadata*>(buffer);
                for (; n > 0 && FAN_EVENT_OK(event, n); event = FAN_EVENT_NEXT(event, n)) {
                    if (event->mask & FAN_ACCESS_PERM) {
                        if (!m_bFired) {
                            fault();
                            m_bFired = true;
                        }
                        const fanotify_response allow { event->fd, FAN_ALLOW };
                        if (::write(m_fd, &allow, sizeof allow) != sizeof allow)
                            break;
                    }
                    if (event->fd >= 0)
                        ::close(event->fd);
                }
            }
        });
    }
    ~FaultOnFirstRead() { Stop(); }

    bool Available() const { return m_bAvailable; }
    // Stops watching; true when the fault ran.
    bool Stop()
    {
        m_bStop = true;
        if (m_thread.joinable())
            m_thread.join();
        if (m_fd >= 0) {
            ::close(m_fd);
            m_fd = -1;
        }
        return m_bFired;
    }

private:
    int m_fd;
    bool m_bAvailable = false;
    std::atomic<bool> m_bStop { false };
    std::atomic<bool> m_bFired { false };
    std::thread m_thread;
};

TEST(CopyFileFaultTest, ASourceCutShortWhileCopiedGivesNoCopy)
{
    TempDir dir;
    const std::string dst = dir.Write("dst/a.chm", "old");
    const std::string src = dir.Write("src/a.chm", Pattern(1 << 20, 's'));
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
    const std::string full = Pattern(1 << 20, 'd');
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

} // namespace
