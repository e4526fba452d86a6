#include "core/ipc/CHelperProcess.h"

#include "core/ipc/HelperMain.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

constexpr std::size_t kMax = 1u << 20;
constexpr int kTimeoutMs = 20000;

// The probe, started as the program starts its helpers.
class Probe final
{
public:
    Probe()
    {
        std::string strReason;
        EXPECT_TRUE(m_helper.Start(T7_CONFINED_PROBE, {}, strReason)) << strReason;
    }

    // The answer, or the failure as the program words it.
    std::string Ask(const std::string& request, int nFile = -1)
    {
        std::string answer;
        std::string strFailure;
        const bool bSent = nFile >= 0 ? m_helper.SendWithFile(request, nFile, kMax, "trying " + request, strFailure)
                                      : m_helper.Send(request, kMax, "trying " + request, strFailure);
        if (bSent && m_helper.Receive(kMax, kTimeoutMs, "trying " + request, answer, strFailure))
            return "answered " + answer;
        return strFailure;
    }

    bool IsRunning() const { return m_helper.IsRunning(); }

private:
    CHelperProcess m_helper;
};

std::string KilledWhile(const std::string& request)
{
    return "ended unexpectedly (signal " + std::to_string(SIGSYS) + ") while trying " + request;
}

// A local socket that listens, so that a connection that got through would be waiting.
class Listener final
{
public:
    explicit Listener(const std::string& path)
        : m_fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0))
    {
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        path.copy(address.sun_path, sizeof address.sun_path - 1);
        EXPECT_EQ(::bind(m_fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
        EXPECT_EQ(::listen(m_fd, 4), 0);
    }
    ~Listener() { ::close(m_fd); }
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

    bool HasCaller() const
    {
        const int fd = ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd >= 0)
            ::close(fd);
        return fd >= 0;
    }

private:
    int m_fd;
};

} // namespace

// Each thing a taken-over reader could use to reach beyond its work ends it at once, as a
// crash does; none of them gets to happen. Without the filter every one would succeed.
TEST(ConfinementTest, WhatAConfinedHelperMayNotDoEndsIt)
{
    TempDir dir;
    const std::string readable = dir.Write("readable.txt", "a file the helper may not open");
    const std::string made = dir.Path("made.txt");
    const std::string socketPath = dir.Path("socket");
    Listener listener(socketPath);
    const std::string requests[] = {
        "open:" + readable,
        "create:" + made,
        "stat:" + readable,
        "socket",
        "connect:" + socketPath,
        "fork",
        "spawn",
        "exec",
        "ptrace",
    };
    for (const auto& request : requests) {
        SCOPED_TRACE(request);
        Probe probe;
        EXPECT_EQ(probe.Ask(request), KilledWhile(request));
        EXPECT_FALSE(probe.IsRunning());
    }
    EXPECT_FALSE(std::filesystem::exists(made));
    EXPECT_FALSE(listener.HasCaller());
}

// What the readers need goes on working: a file the program opened and passed, read as
// they read it, memory, the clock and the CPU limit; a request without a file is told so.
TEST(ConfinementTest, AConfinedHelperReadsTheFilesItIsGivenAndGoesOn)
{
    TempDir dir;
    const std::string first = dir.Write("first.bin", "ITSF and more");
    const std::string second = dir.Write("second.bin", std::string(100000, 'x'));
    Probe probe;
    for (const auto& path : { first, second }) {
        SCOPED_TRACE(path);
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        const std::string content = ReadWholeFile(path);
        EXPECT_TRUE(probe.Ask("read", fd) == "answered " + std::to_string(content.size()) + ":" + content);
        ::close(fd);
    }
    EXPECT_EQ(probe.Ask("read"), "answered no file");
    EXPECT_EQ(probe.Ask("memory"), "answered ok");
    EXPECT_EQ(probe.Ask("time"), "answered ok");
    EXPECT_TRUE(probe.IsRunning());
    // And it is still confined.
    EXPECT_EQ(probe.Ask("open:" + first), KilledWhile("open:" + first));
}

// In a sanitizer build a fault in a confined helper is still reported whole, on the stderr
// the helper was given, and ends it as the sanitizer ends a process.
TEST(ConfinementTest, ASanitizerReportsAFaultInAConfinedHelper)
{
    if (!IsSanitizedBuild())
        GTEST_SKIP() << "only a sanitizer build sees the fault";
    testing::internal::CaptureStderr();
    std::string strEnded;
    {
        Probe probe;
        strEnded = probe.Ask("overflow");
    }
    const std::string report = testing::internal::GetCapturedStderr();
    EXPECT_EQ(strEnded, "ended unexpectedly (exit code 1) while trying overflow");
    EXPECT_NE(report.find("ERROR: AddressSanitizer: heap-buffer-overflow"), std::string::npos) << report;
    EXPECT_NE(report.find("t7confinedprobe+0x"), std::string::npos) << "frames, as module and offset";
    EXPECT_NE(report.find("SUMMARY: AddressSanitizer"), std::string::npos) << report;
}
