/*
 * Runs a dbus-daemon for the tests and moves the user's folders into a temporary one. Start writes
 * a configuration into the object's own folder, spawns the daemon with its standard output on a
 * pipe, and reads from there the address it listens on. The pid kept from the spawn is what the
 * destructor ends. Nothing here puts the address into the environment: the caller passes it on.
 */
#include "PrivateSessionBus.h"

#include <cerrno>
#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

void UsePrivateUserFolders(const TempDir& home)
{
    ::setenv("XDG_CONFIG_HOME", home.MakeDir("config").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", home.MakeDir("cache").c_str(), 1);
    const std::string runtime = home.MakeDir("runtime");
    ::chmod(runtime.c_str(), 0700);
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
}

CPrivateSessionBus::~CPrivateSessionBus()
{
    // The test for a positive pid matters: kill with -1 would signal every process the user may
    // signal. Waiting for the daemon reaps it and lets it finish before m_dir is destroyed.
    if (m_pid > 0) {
        ::kill(m_pid, SIGTERM);
        int status = 0;
        ::waitpid(m_pid, &status, 0);
    }
}

bool CPrivateSessionBus::Start(std::string& strError, const std::string& strServiceFolder)
{
    // Every connection of this user may own any name; services only from the folder given.
    const std::string config = m_dir.Write("bus.conf",
        "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
        " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
        "<busconfig><type>session</type><listen>unix:dir="
            + m_dir.Path() + "</listen><auth>EXTERNAL</auth>"
            + (strServiceFolder.empty() ? std::string() : "<servicedir>" + strServiceFolder + "</servicedir>")
            + "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
              "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n");
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) {
        strError = std::strerror(errno);
        return false;
    }
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    ::posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    // Its complaints about limits it may not raise are no business of the tests.
    ::posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    // Needs a name of its own, because argv points into it until the spawn is done.
    const std::string configArg = "--config-file=" + config;
    char* argv[] = { const_cast<char*>("dbus-daemon"), const_cast<char*>(configArg.c_str()),
        const_cast<char*>("--nofork"), const_cast<char*>("--print-address=1"), nullptr };
    // Returns the error number itself instead of setting errno. environ hands on the settings made
    // by main.
    const int nError = ::posix_spawnp(&m_pid, "dbus-daemon", &actions, nullptr, argv, environ);
    ::posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    if (nError != 0) {
        ::close(pipeFds[0]);
        // A failed spawn leaves the pid unspecified, and the destructor must not signal it.
        m_pid = -1;
        strError = std::string("dbus-daemon could not be started: ") + std::strerror(nError);
        return false;
    }
    std::string line;
    pollfd poller { pipeFds[0], POLLIN, 0 };
    // The address may come in pieces. Each wait lasts up to ten seconds; a daemon that ends early
    // closes the pipe, and read then gives 0, as the write end here is already closed.
    while (line.find('\n') == std::string::npos && ::poll(&poller, 1, 10000) == 1) {
        char buffer[256];
        const ssize_t nRead = ::read(pipeFds[0], buffer, sizeof buffer);
        if (nRead <= 0)
            break;
        line.append(buffer, static_cast<std::size_t>(nRead));
    }
    ::close(pipeFds[0]);
    // m_pid stays set, so the destructor still ends a daemon that gave no address.
    if (line.find('\n') == std::string::npos) {
        strError = "dbus-daemon gave no address";
        return false;
    }
    m_strAddress = line.substr(0, line.find('\n'));
    return true;
}
