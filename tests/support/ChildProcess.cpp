/*
 * Starts a program with its standard output and error joined to two pipes, drains both, and then
 * collects how the program ended. Start fills in the process id and the two read ends; Wait uses
 * them up, and -1 marks what is already gone, so the destructor cleans up just what is left. Start
 * must succeed before Wait, and Run does the pair in one call.
 */
#include "support/ChildProcess.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fstream>
#include <string>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

bool IsProxyVariable(const char* entry)
{
    // The trailing "=" makes the match cover the whole variable name, so an entry such as
    // http_proxy_port=1 is kept.
    static const char* const kNames[]
        = { "http_proxy=", "https_proxy=", "all_proxy=", "HTTP_PROXY=", "HTTPS_PROXY=", "ALL_PROXY=" };
    for (const char* name : kNames) {
        if (std::strncmp(entry, name, std::strlen(name)) == 0)
            return true;
    }
    return false;
}

} // namespace

ChildProcess::~ChildProcess()
{
    // kill with -1 would signal every process the user may signal, so the id must be checked
    // first.
    if (m_pid > 0) {
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
    }
    if (m_out >= 0)
        ::close(m_out);
    if (m_err >= 0)
        ::close(m_err);
}

bool ChildProcess::Start(const std::vector<std::string>& argv)
{
    int out[2];
    int err[2];
    // O_CLOEXEC keeps the pipes' original descriptors out of the child; the copies made by dup2
    // below do not carry the flag and survive the exec.
    if (::pipe2(out, O_CLOEXEC) != 0)
        return false;
    if (::pipe2(err, O_CLOEXEC) != 0) {
        ::close(out[0]);
        ::close(out[1]);
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);

    std::vector<char*> args;
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    std::vector<char*> env;
    for (char** entry = environ; *entry; ++entry) {
        if (!IsProxyVariable(*entry))
            env.push_back(*entry);
    }
    env.push_back(nullptr);

    const int rc = ::posix_spawnp(&m_pid, argv[0].c_str(), &actions, nullptr, args.data(), env.data());
    // The parent must give up its write ends next, or read would never report the end of a stream.
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    ::close(err[1]);
    m_out = out[0];
    m_err = err[0];
    if (rc != 0) {
        m_pid = -1;
        return false;
    }
    return true;
}

ChildResult ChildProcess::Wait(int timeoutMs)
{
    ChildResult result;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (m_out >= 0 || m_err >= 0) {
        // Both pipes are watched together, because a child blocked on one full pipe would never
        // finish the other. poll skips entries whose descriptor is -1.
        pollfd fds[2] = { { m_out, POLLIN, 0 }, { m_err, POLLIN, 0 } };
        const auto left
            = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        // The deadline covers the whole loop, not each poll. Output read so far stays in the
        // result, and waitpid below picks up the SIGKILL.
        if (left.count() <= 0) {
            ::kill(m_pid, SIGKILL);
            break;
        }
        const int ready = ::poll(fds, 2, static_cast<int>(left.count()));
        if (ready < 0 && errno != EINTR)
            break;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0)
                continue;
            char buffer[4096];
            const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
            // A hang-up wakes poll too: read first hands out what is still buffered, then returns
            // 0, which retires the stream.
            if (n > 0) {
                (i == 0 ? result.out : result.err).append(buffer, static_cast<std::size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                ::close(fds[i].fd);
                (i == 0 ? m_out : m_err) = -1;
            }
        }
    }
    int status = 0;
    if (m_pid > 0 && ::waitpid(m_pid, &status, 0) == m_pid) {
        if (WIFEXITED(status))
            result.exitCode = WEXITSTATUS(status);
        else if (WIFSIGNALED(status))
            result.signal = WTERMSIG(status);
    }
    m_pid = -1;
    return result;
}

ChildResult ChildProcess::Run(const std::vector<std::string>& argv)
{
    ChildProcess child;
    if (!child.Start(argv))
        return {};
    return child.Wait();
}

std::string ProgramOutput(const std::vector<std::string>& argv)
{
    const ChildResult result = ChildProcess::Run(argv);
    // A program that could not start or died from a signal gives "(exit -1)".
    if (result.exitCode != 0)
        return "(exit " + std::to_string(result.exitCode) + ")";
    return result.out;
}

namespace {

bool HasEnded(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string strPid;
    std::string strName;
    std::string strState;
    stat >> strPid >> strName >> strState;
    // Once the process is reaped its stat file is gone, so the failed read also counts as ended.
    return !stat || strState == "Z";
}

} // namespace

void KillAndWait(pid_t pid)
{
    ::kill(pid, SIGKILL);
    // However long a loaded machine takes to end a process with a sanitizer's mappings.
    for (int i = 0; i < 60000 && !HasEnded(pid); ++i)
        ::usleep(1000);
}
