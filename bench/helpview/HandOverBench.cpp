// A topic shown by the running viewer: from the start of the calling t7helpview to the page
// drawn in the viewer, which prints when it drew each page (--report-pages) on the monotonic
// clock that the caller's start is taken on. The viewer runs offscreen unless a display is
// there, on a bus and in a runtime folder of the benchmark's own; each call shows another
// topic of a demo help file, so that every one is a real navigation.

#include "PrivateSessionBus.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

const char* const kTopics[] = { "/archiving.htm", "/creating-projects.htm", "/revisions.htm", "/index.htm" };

long long NowMs()
{
    timespec now {};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

std::string DemoFile()
{
    return std::string(T7_DEMO_CHM) + "/T7I10T12_eng.chm";
}

pid_t Spawn(const std::vector<std::string>& args, int nStdout)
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
    const bool bStarted = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    return bStarted ? pid : -1;
}

int Wait(pid_t pid)
{
    int status = 0;
    return ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The time at which the viewer reports a page whose address ends with strTopic; -1 when none
// comes within the time.
long long WaitForPage(int fd, std::string& buffer, const std::string& strTopic)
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

void BM_TopicInRunningViewer(benchmark::State& state)
{
    if (!std::getenv("DISPLAY"))
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    if (::geteuid() == 0)
        ::setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 1);
    const TempDir home;
    UsePrivateUserFolders(home);
    CPrivateSessionBus bus;
    std::string strError;
    if (!bus.Start(strError)) {
        state.SkipWithError(strError.c_str());
        return;
    }
    ::setenv("DBUS_SESSION_BUS_ADDRESS", bus.Address().c_str(), 1);

    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
        state.SkipWithError("no pipe");
        return;
    }
    const pid_t viewer
        = Spawn({ T7_VIEWER, "--report-pages", "--folder", "/nonexistent", DemoFile() + "::/index.htm" }, pipeFds[1]);
    ::close(pipeFds[1]);
    std::string buffer;
    if (viewer < 0 || WaitForPage(pipeFds[0], buffer, "/index.htm") < 0) {
        state.SkipWithError("the viewer did not show its first page");
        return;
    }
    std::size_t nTopic = 0;
    for (auto _ : state) {
        const std::string topic = kTopics[nTopic++ % (sizeof kTopics / sizeof kTopics[0])];
        const long long nStart = NowMs();
        const pid_t caller = Spawn({ T7_VIEWER, DemoFile() + "::" + topic }, -1);
        const int nExit = Wait(caller);
        const long long nDrawn = WaitForPage(pipeFds[0], buffer, topic);
        if (nExit != 0 || nDrawn < 0) {
            state.SkipWithError("the running viewer did not show the topic");
            break;
        }
        state.SetIterationTime(static_cast<double>(nDrawn - nStart) / 1000.0);
    }
    Wait(Spawn({ T7_VIEWER, "--close-all" }, -1));
    Wait(viewer);
    ::close(pipeFds[0]);
}
BENCHMARK(BM_TopicInRunningViewer)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(12);

} // namespace

BENCHMARK_MAIN();
