#pragma once

// What the viewer's benchmarks share: a session of their own, the viewer to measure, starting a program with its output
// on a pipe or nowhere, waiting for it, the monotonic clock in milliseconds (the viewer reports the pages it drew on it
// with --report-pages), reading those reports, the demo help files, and the memory of a process with all its
// descendants.

#include "PrivateSessionBus.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace viewerbench {

// A session of the benchmark's own for the programs it measures: user folders in a temporary
// folder, a session bus, offscreen unless a display is there, and the engine without its
// sandbox when run as root (where it refuses to start one).
class CBenchSession final
{
public:
    // False, with the benchmark skipped and told why, when the bus does not start.
    bool Start(benchmark::State& state)
    {
        if (!std::getenv("DISPLAY"))
            ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
        if (::geteuid() == 0)
            ::setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 1);
        UsePrivateUserFolders(m_home);
        std::string strError;
        if (!m_bus.Start(strError)) {
            state.SkipWithError(strError.c_str());
            return false;
        }
        ::setenv("DBUS_SESSION_BUS_ADDRESS", m_bus.Address().c_str(), 1);
        return true;
    }
    const TempDir& Home() const { return m_home; }

private:
    TempDir m_home;
    CPrivateSessionBus m_bus;
};

inline long long NowMs()
{
    timespec now {};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// The viewer measured: this build's, or T7_BENCH_VIEWER's (another build's, to compare).
inline std::string ViewerProgram()
{
    const char* pszOther = std::getenv("T7_BENCH_VIEWER");
    return pszOther && *pszOther ? pszOther : T7_VIEWER;
}

inline std::string DemoFile(const char* pszName)
{
    return std::string(T7_DEMO_CHM) + "/" + pszName;
}

// Starts args[0] (a path, or a name looked up on the PATH) with standard output on nStdout
// (-1: nowhere) and standard error nowhere; -1 when it could not be started.
inline pid_t Spawn(const std::vector<std::string>& args, int nStdout)
{
    std::vector<char*> argv;
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (nStdout >= 0)
        posix_spawn_file_actions_adddup2(&actions, nStdout, 1);
    else
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const bool bStarted = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    return bStarted ? pid : -1;
}

inline int Wait(pid_t pid)
{
    int status = 0;
    return ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The time at which the viewer reports a page whose address ends with strTopic; -1 when none
// comes within the time.
inline long long WaitForPage(int fd, std::string& buffer, const std::string& strTopic)
{
    for (;;) {
        for (std::size_t nEnd; (nEnd = buffer.find('\n')) != std::string::npos;) {
            const std::string line = buffer.substr(0, nEnd);
            buffer.erase(0, nEnd + 1);
            const std::size_t nSpace = line.find(' ');
            if (nSpace != std::string::npos && line.size() >= strTopic.size()
                && line.compare(line.size() - strTopic.size(), strTopic.size(), strTopic) == 0)
                return std::atoll(line.c_str());
        }
        pollfd poller { fd, POLLIN, 0 };
        char chunk[4096];
        if (::poll(&poller, 1, 30000) != 1)
            return -1;
        const ssize_t nRead = ::read(fd, chunk, sizeof chunk);
        if (nRead <= 0)
            return -1;
        buffer.append(chunk, static_cast<std::size_t>(nRead));
    }
}

// The proportional set size (PSS) of a process and all its descendants, in kB: shared pages
// count once over the processes that share them, so the sum is the tree's fair share.
inline long long TreePssKb(pid_t root)
{
    std::vector<std::pair<pid_t, pid_t>> parents; // (pid, its parent)
    if (DIR* proc = ::opendir("/proc")) {
        while (const dirent* entry = ::readdir(proc)) {
            const pid_t pid = static_cast<pid_t>(std::atoi(entry->d_name));
            if (pid <= 0)
                continue;
            std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
            std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
            // "pid (name) state ppid ...": the name may hold blanks and parentheses.
            const std::size_t nClose = text.rfind(')');
            if (nClose == std::string::npos)
                continue;
            std::istringstream rest(text.substr(nClose + 1));
            std::string state;
            pid_t parent = 0;
            rest >> state >> parent;
            parents.emplace_back(pid, parent);
        }
        ::closedir(proc);
    }
    std::vector<pid_t> tree { root };
    for (std::size_t i = 0; i < tree.size(); ++i) {
        for (const auto& [pid, parent] : parents) {
            if (parent == tree[i])
                tree.push_back(pid);
        }
    }
    long long nTotal = 0;
    for (const pid_t pid : tree) {
        std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
        for (std::string line; std::getline(rollup, line);) {
            if (line.rfind("Pss:", 0) == 0)
                nTotal += std::atoll(line.c_str() + 4);
        }
    }
    return nTotal;
}

} // namespace viewerbench
