#include "core/app/HelpViewerLaunch.h"

#include "core/ipc/CHelperProcess.h"
#include "platform/Platform.h"

#include <cerrno>
#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// The signature at the start of every help file.
constexpr char kSignature[4] = { 'I', 'T', 'S', 'F' };

// The child in between: it starts the viewer in the background and ends, so that the
// viewer is handed to init (or the nearest subreaper) at once. The caller has threads, so
// it cannot fork and run code in the child itself; a shell does that part.
constexpr const char* kLauncherScript = "\"$0\" \"$@\" &";
constexpr const char* kShell = "/bin/sh";

// The file actions and attributes of one spawn, released on every path out.
class SpawnSetup final
{
public:
    SpawnSetup()
    {
        m_nActionsError = ::posix_spawn_file_actions_init(&m_actions);
        m_nAttrError = ::posix_spawnattr_init(&m_attr);
    }
    ~SpawnSetup()
    {
        if (m_nActionsError == 0)
            ::posix_spawn_file_actions_destroy(&m_actions);
        if (m_nAttrError == 0)
            ::posix_spawnattr_destroy(&m_attr);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;

    int Prepare()
    {
        if (m_nActionsError != 0)
            return m_nActionsError;
        if (m_nAttrError != 0)
            return m_nAttrError;
        // No terminal input; the output goes to the terminal when there is one, else
        // nowhere: a caller whose output is read through a pipe must not wait for the
        // viewer to close it.
        const bool terminal = ::isatty(STDERR_FILENO) == 1;
        int error = ::posix_spawn_file_actions_addopen(&m_actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        if (error == 0)
            error = ::posix_spawn_file_actions_addopen(&m_actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        if (error == 0 && !terminal)
            error = ::posix_spawn_file_actions_addopen(&m_actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        // Descriptors of ours that lack close-on-exec (a helper's socket) stay here.
        if (error == 0)
            error = ::posix_spawn_file_actions_addclosefrom_np(&m_actions, STDERR_FILENO + 1);
        // A session of its own: no terminal, no Ctrl-C or hang-up from the caller's one.
        // Signals the caller ignores or blocks (a download's SIGPIPE) are the defaults again.
        sigset_t all;
        sigset_t none;
        ::sigfillset(&all);
        ::sigemptyset(&none);
        if (error == 0)
            error = ::posix_spawnattr_setsigdefault(&m_attr, &all);
        if (error == 0)
            error = ::posix_spawnattr_setsigmask(&m_attr, &none);
        if (error == 0)
            error = ::posix_spawnattr_setflags(
                &m_attr, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
        return error;
    }

    const posix_spawn_file_actions_t* Actions() const { return &m_actions; }
    const posix_spawnattr_t* Attributes() const { return &m_attr; }

private:
    posix_spawn_file_actions_t m_actions {};
    posix_spawnattr_t m_attr {};
    int m_nActionsError = 0;
    int m_nAttrError = 0;
};

} // namespace

bool IsHelpFile(const std::string& strPath)
{
    std::string head;
    return platform::ReadFile(strPath, head, sizeof kSignature)
        && head == std::string_view(kSignature, sizeof kSignature);
}

std::string FindHelpViewer()
{
    return FindHelperProgram(kHelpViewerName);
}

std::string FullPath(const std::string& strPath)
{
    return platform::AbsolutePath(strPath);
}

bool StartHelpViewer(const std::vector<std::string>& args, std::string& strError, const std::string& strProgram)
{
    strError.clear();
    const std::string program = strProgram.empty() ? FindHelpViewer() : FullPath(strProgram);
    if (program.empty()) {
        strError = std::string("the help viewer ") + kHelpViewerName + " was not found";
        return false;
    }
    if (!platform::StatusOf(program)) {
        strError = "the help viewer " + program + " was not found";
        return false;
    }
    if (!platform::IsExecutableFile(program)) {
        strError = "the help viewer " + program + " is not an executable program";
        return false;
    }

    SpawnSetup setup;
    if (const int error = setup.Prepare(); error != 0) {
        strError = "the help viewer could not be started: " + std::string(std::strerror(error));
        return false;
    }
    // sh -c SCRIPT PROGRAM ARGS...: the script sees the program as $0 and the arguments
    // as "$@", so no argument is ever read by the shell as code.
    std::vector<std::string> words = { "sh", "-c", kLauncherScript, program };
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    argv.reserve(words.size() + 1);
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    pid_t pid = -1;
    const int spawnError = ::posix_spawn(&pid, kShell, setup.Actions(), setup.Attributes(), argv.data(), environ);
    if (spawnError != 0) {
        strError = "the help viewer could not be started: " + std::string(std::strerror(spawnError));
        return false;
    }
    // The shell ends as soon as the viewer is on its way; reaping it leaves no zombie.
    int status = 0;
    pid_t waited = -1;
    do {
        waited = ::waitpid(pid, &status, 0);
    } while (waited < 0 && errno == EINTR);
    // Someone else reaped it (ECHILD): the viewer was started all the same.
    if (waited == pid && !(WIFEXITED(status) && WEXITSTATUS(status) == 0)) {
        strError = "the help viewer could not be started (its launcher failed)";
        return false;
    }
    return true;
}
