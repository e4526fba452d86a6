#include "core/data/CChildProcessEngine.h"

#include "core/data/EngineProtocol.h"
#include "core/data/OleDbCodes.h"
#include "core/text/Ascii.h"
#include "platform/Platform.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <ctime>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// The helper's end of the socket pair, as it finds it.
constexpr int kChildSocketFd = 3;

std::string WorkingFolder()
{
    char buffer[PATH_MAX];
    return ::getcwd(buffer, sizeof buffer) ? std::string(buffer) : std::string();
}

std::string ExecutablePath()
{
    char buffer[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string();
}

bool IsExecutableFile(const std::string& path)
{
    struct stat st
    {
    };
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// What a request was doing, for the error texts: "reading table 'T7SYS'".
std::string Doing(const char* pszDoing, const std::string& strName)
{
    return std::string(pszDoing) + " '" + strName + "'";
}

void SleepMs(long ms)
{
    timespec pause { 0, ms * 1000000L };
    while (::nanosleep(&pause, &pause) != 0 && errno == EINTR) { }
}

} // namespace

std::string FindDatabaseHost()
{
    const std::string exe = ExecutablePath();
    const auto slash = exe.rfind('/');
    if (slash != std::string::npos) {
        const std::string beside = exe.substr(0, slash + 1) + CChildProcessEngine::kHostName;
        if (IsExecutableFile(beside))
            return beside;
    }
#ifdef T7_BUILD_DIR
    // Only programs of this build tree look into it; an installed program never does.
    const std::string buildDir = T7_BUILD_DIR;
    if (exe.compare(0, buildDir.size() + 1, buildDir + "/") == 0) {
        const std::string built = buildDir + "/bin/" + CChildProcessEngine::kHostName;
        if (IsExecutableFile(built))
            return built;
    }
#endif
    return {};
}

std::unique_ptr<IDatabaseEngine> CreateDatabaseEngine()
{
    return std::make_unique<CChildProcessEngine>();
}

CChildProcessEngine::CChildProcessEngine()
    : CChildProcessEngine(Options {})
{
}

CChildProcessEngine::CChildProcessEngine(Options options)
    : m_options(std::move(options))
{
}

CChildProcessEngine::~CChildProcessEngine()
{
    StopChild(false);
}

bool CChildProcessEngine::StartChild(EngineError& error)
{
    if (m_pid > 0)
        return true;
    const std::string host = m_options.strHostPath.empty() ? FindDatabaseHost() : m_options.strHostPath;
    if (host.empty()) {
        error = JetError(oledb::E_FAIL,
            std::string("The database engine program ") + kHostName + " was not found next to the program.");
        return false;
    }
    int sv[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) {
        error = JetError(
            oledb::E_FAIL, std::string("The database engine could not be started: ") + std::strerror(errno) + ".");
        return false;
    }

    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_adddup2(&actions, sv[1], kChildSocketFd);
    ::posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    ::posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    // stderr stays: the helper sends its own to /dev/null at once and keeps the original
    // only for sanitizer reports in sanitizer builds.
    posix_spawnattr_t attributes;
    ::posix_spawnattr_init(&attributes);
    sigset_t signals;
    sigemptyset(&signals);
    ::posix_spawnattr_setsigmask(&attributes, &signals);
    sigfillset(&signals);
    sigdelset(&signals, SIGKILL);
    sigdelset(&signals, SIGSTOP);
    ::posix_spawnattr_setsigdefault(&attributes, &signals);
    ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    std::vector<std::string> args { host, "--socket=" + std::to_string(kChildSocketFd) };
    args.insert(args.end(), m_options.arguments.begin(), m_options.arguments.end());
    std::vector<char*> argv;
    for (auto& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);

    pid_t pid = -1;
    const int rc = ::posix_spawn(&pid, host.c_str(), &actions, &attributes, argv.data(), environ);
    ::posix_spawn_file_actions_destroy(&actions);
    ::posix_spawnattr_destroy(&attributes);
    ::close(sv[1]);
    if (rc != 0) {
        ::close(sv[0]);
        error = JetError(
            oledb::E_FAIL, "The database engine program " + host + " could not be started: " + std::strerror(rc) + ".");
        return false;
    }
    m_pid = pid;
    m_fd = sv[0];
    m_bChildHasFile = false;
    return true;
}

std::string CChildProcessEngine::StopChild(bool bAskHow)
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    m_bChildHasFile = false;
    if (m_pid <= 0)
        return {};
    const pid_t pid = m_pid;
    m_pid = -1;
    int status = 0;
    pid_t done = 0;
    if (bAskHow) {
        // A child that ended by itself is gone (or going): give it a moment so that the
        // report can say how it ended.
        for (int i = 0; i < 20 && done == 0; ++i) {
            done = ::waitpid(pid, &status, WNOHANG);
            if (done == 0)
                SleepMs(5);
        }
    }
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

bool CChildProcessEngine::Exchange(const std::string& request, std::string& answer, const char* pszDoing,
    const std::string& strName, EngineError& error)
{
    using engineipc::ReceiveStatus;
    ReceiveStatus status = ReceiveStatus::Closed;
    if (engineipc::SendMessage(m_fd, request))
        status = engineipc::ReceiveMessage(m_fd, answer, m_options.nAnswerTimeoutMs);
    if (status == ReceiveStatus::Received)
        return true;

    if (status == ReceiveStatus::Malformed) {
        StopAfterBadAnswer(pszDoing, strName, error);
        return false;
    }
    ++m_nChildFailures;
    if (status == ReceiveStatus::TimedOut) {
        StopChild(false);
        error = JetError(oledb::E_UNEXPECTED,
            "The database engine did not answer within " + std::to_string(m_options.nAnswerTimeoutMs) + " ms while "
                + Doing(pszDoing, strName) + " and was stopped.");
        return false;
    }
    const std::string how = StopChild(true);
    error = JetError(oledb::E_UNEXPECTED,
        "The database engine ended unexpectedly" + (how.empty() ? std::string() : " (" + how + ")") + " while "
            + Doing(pszDoing, strName) + ".");
    return false;
}

void CChildProcessEngine::StopAfterBadAnswer(const char* pszDoing, const std::string& strName, EngineError& error)
{
    ++m_nChildFailures;
    StopChild(false);
    error = JetError(oledb::E_UNEXPECTED,
        "The database engine gave an answer that could not be read while " + Doing(pszDoing, strName)
            + " and was stopped.");
}

bool CChildProcessEngine::ChildWentAway() const
{
    // An idle child never writes: anything to read means its end was closed.
    pollfd pfd { m_fd, POLLIN, 0 };
    return m_fd >= 0 && ::poll(&pfd, 1, 0) > 0;
}

bool CChildProcessEngine::OpenInChild(std::uint32_t& dwCode, EngineError& error)
{
    if (!StartChild(error))
        return false;
    std::string answer;
    if (!Exchange(engineipc::EncodeOpen(m_strPath, m_strWorkingFolder), answer, "opening", m_strPath, error))
        return false;
    if (!engineipc::DecodeOpenAnswer(answer, dwCode, error)) {
        StopAfterBadAnswer("opening", m_strPath, error);
        return false;
    }
    m_bChildHasFile = oledb::Succeeded(dwCode);
    return true;
}

std::uint32_t CChildProcessEngine::Open(const std::string& strPath, EngineError& error)
{
    Close();
    m_strPath = strPath;
    m_strWorkingFolder = WorkingFolder();
    m_failedTables.clear();
    std::uint32_t dwCode = oledb::S_OK;
    if (!OpenInChild(dwCode, error))
        return error.dwCode;
    m_bOpen = oledb::Succeeded(dwCode);
    return dwCode;
}

void CChildProcessEngine::Close()
{
    if (ChildWentAway())
        StopChild(false);
    if (m_bOpen && m_bChildHasFile) {
        std::string answer;
        EngineError ignored;
        if (Exchange(engineipc::EncodeClose(), answer, "closing", m_strPath, ignored)
            && !engineipc::DecodeCloseAnswer(answer)) {
            StopChild(false);
        }
    }
    m_bOpen = false;
    m_bChildHasFile = false;
}

FileIdentity CChildProcessEngine::CurrentFileId() const
{
    std::string path = m_strPath;
    if (!path.empty() && path[0] != '/' && !m_strWorkingFolder.empty())
        path = m_strWorkingFolder + "/" + path;
    FileIdentity id;
    GetFileIdentity(platform::ResolvePath(path), id);
    return id;
}

bool CChildProcessEngine::Select(const SelectStatement& statement, EngineResult& result, EngineError& error)
{
    result = EngineResult {};
    if (!m_bOpen) {
        error = JetError(oledb::E_FAIL, "The database is not open.");
        return false;
    }
    // Only lookups after a failure pay for the file's identity and the table's key.
    if (!m_failedTables.empty()) {
        if (!(CurrentFileId() == m_failedFile))
            m_failedTables.clear();
        const auto failed = m_failedTables.find(ascii::Lower(statement.strTable));
        if (failed != m_failedTables.end() && failed->second >= kTableFailureLimit) {
            error = JetError(oledb::E_UNEXPECTED,
                "The database engine ended " + std::to_string(failed->second) + " times on table '" + statement.strTable
                    + "' of '" + m_strPath + "'; the table is not read again until the file changes.");
            return false;
        }
    }
    // A child that ended while idle (killed from outside, say) is replaced quietly: no
    // request of ours was lost.
    if (ChildWentAway())
        StopChild(false);
    auto countFailure = [&] {
        if (m_failedTables.empty())
            m_failedFile = CurrentFileId();
        ++m_failedTables[ascii::Lower(statement.strTable)];
    };

    if (!m_bChildHasFile) {
        std::uint32_t dwCode = oledb::S_OK;
        if (!OpenInChild(dwCode, error)) {
            if (error.dwCode == oledb::E_UNEXPECTED)
                countFailure();
            return false;
        }
        if (!oledb::Succeeded(dwCode))
            return false; // the file has gone or changed into something unreadable
    }

    std::string answer;
    if (!Exchange(engineipc::EncodeSelect(statement), answer, "reading table", statement.strTable, error)) {
        countFailure();
        return false;
    }
    bool bSucceeded = false;
    if (!engineipc::DecodeSelectAnswer(answer, bSucceeded, result, error)) {
        StopAfterBadAnswer("reading table", statement.strTable, error);
        countFailure();
        return false;
    }
    return bSucceeded;
}
