/*
 * Starts a helper program on one end of a socket pair, passes requests and answers over the other,
 * and turns each failed exchange into a stopped helper and a phrase saying what happened. Sending
 * and receiving come in string and callback forms that end in the same code; the callback is
 * called only after Stop, so it can read the final progress word. Stop resets the process id,
 * socket and receive buffer together, which lets Start run a fresh helper on the same object,
 * while the shared progress memory is kept for the next one.
 */
#include "core/ipc/CHelperProcess.h"

#include "core/ipc/MessageFraming.h"
#include "platform/Platform.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// The helper's end of the socket pair, as it finds it, and its progress word's memory.
constexpr int kChildSocketFd = 3;
constexpr int kChildProgressFd = 4;
// Our descriptor of that memory lies above both, so that giving them cannot overwrite it.
constexpr int kLeastProgressFd = 10;

void SleepMs(long ms)
{
    timespec pause { 0, ms * 1000000L };
    // An interrupted nanosleep leaves the remaining time in pause, so the loop sleeps only the
    // rest: 5 ms interrupted after 2 goes on for 3. ms must stay below 1000, as the nanoseconds
    // field may not reach a full second.
    while (::nanosleep(&pause, &pause) != 0 && errno == EINTR) { }
}

} // namespace

std::string FindHelperProgram(const std::string& strName)
{
    // The program as the system runs it, never a test's stand-in: helpers come from beside
    // the real executable, or from its build tree.
    const std::string exe = platform::ExecutablePath();
    const auto slash = exe.rfind('/');
    if (slash != std::string::npos) {
        std::string beside = exe.substr(0, slash + 1) + strName;
        if (platform::IsExecutableFile(beside))
            return beside;
    }
#ifdef T7_BUILD_DIR
    // Only programs of this build tree look into it; an installed program never does.
    const std::string buildDir = T7_BUILD_DIR;
    // The slash is part of the comparison, so that a build folder /a/b matches /a/b/bin/x but not
    // /a/bc/x.
    if (exe.compare(0, buildDir.size() + 1, buildDir + "/") == 0) {
        std::string built = buildDir + "/bin/" + strName;
        if (platform::IsExecutableFile(built))
            return built;
    }
#endif
    return {};
}

CHelperProcess::~CHelperProcess()
{
    // The helper goes first; the mapping and its descriptor outlive every other Stop and are
    // released only here.
    Stop(false);
    if (m_pProgress)
        ::munmap(m_pProgress, sizeof *m_pProgress);
    if (m_progressFd >= 0)
        ::close(m_progressFd);
}

bool CHelperProcess::MakeProgressWord()
{
    if (m_pProgress)
        return true;
    const int fd = ::memfd_create("t7-progress", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd < 0)
        return false;
    // Takes the lowest free descriptor from 10 up. Were the memory left at 3, the copy of the
    // socket onto 3 in Start would replace it before it could be copied to 4.
    const int high = ::fcntl(fd, F_DUPFD_CLOEXEC, kLeastProgressFd);
    ::close(fd);
    if (high < 0)
        return false;
    // Sealed at its size: a helper gone wrong cannot shrink it under the program, whose
    // next look at the word would then fault.
    void* memory = MAP_FAILED;
    // The size must be set before the seals, which forbid changing it; F_SEAL_SEAL then keeps
    // further seals from being added.
    if (::ftruncate(high, sizeof(std::atomic<std::uint32_t>)) == 0
        && ::fcntl(high, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL) == 0)
        memory = ::mmap(nullptr, sizeof(std::atomic<std::uint32_t>), PROT_READ | PROT_WRITE, MAP_SHARED, high, 0);
    if (memory == MAP_FAILED) {
        ::close(high);
        return false;
    }
    m_progressFd = high;
    m_pProgress = new (memory) std::atomic<std::uint32_t>(0);
    return true;
}

std::uint32_t CHelperProcess::GetProgress() const
{
    // Relaxed order is enough for a number read by itself; it says nothing about when other data
    // becomes visible.
    return m_bProgressGiven ? m_pProgress->load(std::memory_order_relaxed) : 0;
}

void CHelperProcess::SetProgress(std::uint32_t value)
{
    if (m_bProgressGiven)
        m_pProgress->store(value, std::memory_order_relaxed);
}

bool CHelperProcess::Start(const std::string& strProgram, const std::vector<std::string>& arguments,
    std::string& strReason, bool bProgressWord)
{
    // With a helper already running, the new arguments and bProgressWord are ignored.
    if (m_pid > 0)
        return true;
    int sv[2];
    // Close-on-exec keeps the program's own end out of the helper, which would otherwise hold its
    // peer open and never see the stream end. The copy that dup2 makes at descriptor 3 does not
    // carry the flag.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) {
        strReason = std::strerror(errno);
        return false;
    }

    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_adddup2(&actions, sv[1], kChildSocketFd);
    m_bProgressGiven = bProgressWord && MakeProgressWord();
    if (m_bProgressGiven) {
        // Clears what an earlier helper left in the word. The socket was copied to 3 beforehand:
        // its original may itself be descriptor 4, which the next copy overwrites.
        SetProgress(0);
        ::posix_spawn_file_actions_adddup2(&actions, m_progressFd, kChildProgressFd);
    }
    ::posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    ::posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    // stderr stays: the helper sends its own to /dev/null at once and keeps the original
    // only for sanitizer reports in sanitizer builds.
    posix_spawnattr_t attributes;
    ::posix_spawnattr_init(&attributes);
    // A new program inherits blocked and ignored signals, so the mask is emptied and the handling
    // set back to default. SIGKILL and SIGSTOP are left out because their handling cannot be
    // changed.
    sigset_t signals;
    sigemptyset(&signals);
    ::posix_spawnattr_setsigmask(&attributes, &signals);
    sigfillset(&signals);
    sigdelset(&signals, SIGKILL);
    sigdelset(&signals, SIGSTOP);
    ::posix_spawnattr_setsigdefault(&attributes, &signals);
    ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    std::vector<std::string> args { strProgram, "--socket=" + std::to_string(kChildSocketFd) };
    if (m_bProgressGiven)
        args.push_back("--progress=" + std::to_string(kChildProgressFd));
    args.insert(args.end(), arguments.begin(), arguments.end());
    // These pointers lead into the strings of args, so args must be complete by now and stay
    // unchanged until the spawn.
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (auto& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);

    pid_t pid = -1;
    const int rc = ::posix_spawn(&pid, strProgram.c_str(), &actions, &attributes, argv.data(), environ);
    ::posix_spawn_file_actions_destroy(&actions);
    ::posix_spawnattr_destroy(&attributes);
    ::close(sv[1]);
    // posix_spawn returns its error number instead of setting errno. The helper's end is closed
    // here in either case; kept open, it would hide the end of the stream when the helper dies.
    if (rc != 0) {
        ::close(sv[0]);
        strReason = std::strerror(rc);
        return false;
    }
    m_pid = pid;
    m_fd = sv[0];
    return true;
}

std::string CHelperProcess::Stop(bool bAskHow)
{
    // Bytes read ahead from this helper must not be taken for the next one's answer.
    m_receiver.Clear();
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (m_pid <= 0)
        return {};
    const pid_t pid = m_pid;
    m_pid = -1;
    int status = 0;
    pid_t done = 0;
    if (bAskHow) {
        // A helper that ended by itself is gone (or going): give it a moment so that the
        // report can say how it ended.
        for (int i = 0; i < 20 && done == 0; ++i) {
            // Gives 0 while the helper still runs, so the wait lasts at most about 20 times 5 ms,
            // 100 ms in all.
            done = ::waitpid(pid, &status, WNOHANG);
            if (done == 0)
                SleepMs(5);
        }
    }
    // Still running, or not asked about: killed and then reaped, so that no zombie stays. The
    // result is empty, since the status could merely show our own SIGKILL.
    if (done == 0) {
        ::kill(pid, SIGKILL);
        while ((done = ::waitpid(pid, &status, 0)) < 0 && errno == EINTR) { }
        return {};
    }
    if (done < 0) // reaped by someone else (SIGCHLD ignored)
        return {};
    if (WIFSIGNALED(status))
        return "signal " + std::to_string(WTERMSIG(status));
    if (WIFEXITED(status))
        return "exit code " + std::to_string(WEXITSTATUS(status));
    return {};
}

bool CHelperProcess::Exchange(const std::string& request, std::size_t nMaxMessage, int nTimeoutMs,
    const std::string& strDoing, std::string& answer, std::string& strFailure, std::size_t nHeadSize,
    std::string* pHead)
{
    if (!Send(request, nMaxMessage, strDoing, strFailure)) {
        answer.clear();
        return false;
    }
    return Receive(nMaxMessage, nTimeoutMs, strDoing, answer, strFailure, nHeadSize, pHead);
}

bool CHelperProcess::Send(
    const std::string& request, std::size_t nMaxMessage, const std::string& strDoing, std::string& strFailure)
{
    return Send(request, nMaxMessage, DoingText([&strDoing] { return strDoing; }), strFailure);
}

bool CHelperProcess::Send(
    const std::string& request, std::size_t nMaxMessage, const DoingText& doing, std::string& strFailure)
{
    if (ipc::SendMessage(m_fd, request, {}, nMaxMessage))
        return true;
    strFailure = EndedWhile(doing);
    return false;
}

bool CHelperProcess::SendWithFile(const std::string& request, int nFile, std::size_t nMaxMessage,
    const std::string& strDoing, std::string& strFailure)
{
    if (ipc::SendMessageWithFile(m_fd, request, nFile, nMaxMessage))
        return true;
    strFailure = EndedWhile(DoingText([&strDoing] { return strDoing; }));
    return false;
}

std::string CHelperProcess::EndedWhile(const DoingText& doing)
{
    // Stop comes before doing(), whose words may depend on the final progress word. A crash reads
    // "ended unexpectedly (signal 11) while ..."; without a known cause the brackets are left out.
    const std::string how = Stop(true);
    return "ended unexpectedly" + (how.empty() ? std::string() : " (" + how + ")") + " while " + doing();
}

bool CHelperProcess::Receive(std::size_t nMaxMessage, int nTimeoutMs, const std::string& strDoing, std::string& answer,
    std::string& strFailure, std::size_t nHeadSize, std::string* pHead, ipc::Wait wait)
{
    return Receive(nMaxMessage, nTimeoutMs, DoingText([&strDoing] { return strDoing; }), answer, strFailure, wait,
        nHeadSize, pHead);
}

bool CHelperProcess::Receive(std::size_t nMaxMessage, int nTimeoutMs, const DoingText& doing, std::string& answer,
    std::string& strFailure, ipc::Wait wait, std::size_t nHeadSize, std::string* pHead)
{
    using ipc::ReceiveStatus;
    const ReceiveStatus status = pHead
        ? m_receiver.Receive(m_fd, nHeadSize, *pHead, answer, nTimeoutMs, nMaxMessage, wait)
        : m_receiver.Receive(m_fd, answer, nTimeoutMs, nMaxMessage, wait);
    if (status == ReceiveStatus::Received)
        return true;
    // Drops whatever part of an answer had arrived, so that a caller cannot take it for a whole
    // one.
    answer.clear();
    strFailure = Failed(status, nTimeoutMs, doing);
    return false;
}

std::string CHelperProcess::Failed(ipc::ReceiveStatus status, int nTimeoutMs, const DoingText& doing)
{
    using ipc::ReceiveStatus;
    if (status == ReceiveStatus::Malformed)
        return StopAfterBadAnswer(doing);
    if (status == ReceiveStatus::TimedOut) {
        // A helper that is late or, as above, answers badly may well be alive, so it is killed
        // without the wait. Any other status is treated as a helper that ended, and Stop is asked
        // how.
        Stop(false);
        return "did not answer within " + std::to_string(nTimeoutMs) + " ms while " + doing() + " and was stopped";
    }
    return EndedWhile(doing);
}

std::string CHelperProcess::StopAfterBadAnswer(const std::string& strDoing)
{
    return StopAfterBadAnswer(DoingText([&strDoing] { return strDoing; }));
}

std::string CHelperProcess::StopAfterBadAnswer(const DoingText& doing)
{
    Stop(false);
    return "gave an answer that could not be read while " + doing() + " and was stopped";
}

bool CHelperProcess::WentAway() const
{
    // A helper that was stopped or never started does not count as gone away.
    if (m_fd < 0)
        return false;
    // Bytes already taken from the socket no longer show in poll, so they are checked first.
    if (m_receiver.HasBuffered())
        return true;
    pollfd pfd { m_fd, POLLIN, 0 };
    // A zero timeout makes this a look without waiting. poll also reports a hang-up or error that
    // was not asked for, so a closed end counts even with nothing to read.
    return ::poll(&pfd, 1, 0) > 0;
}
