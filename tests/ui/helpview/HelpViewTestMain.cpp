// main() of the viewer's tests: the window runs under a real X server (an Xvfb of the run's
// own, when there is no display and Xvfb is installed; else offscreen), the viewer's schemes
// are registered before the application, the user's configuration and cache live in a folder
// of the run's own, and Chromium is set up for this machine (no sandbox as root, no GPU).

#include "support/TempDir.h"
#include "ui/helpview/HelpSchemes.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// An X server for this run; its display number comes back through a pipe (-displayfd).
class CPrivateXServer final
{
public:
    bool Start()
    {
        int fds[2];
        if (::pipe(fds) != 0)
            return false;
        const std::string fd = std::to_string(fds[1]);
        const char* argv[]
            = { "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp", nullptr };
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        const int rc = posix_spawnp(&m_pid, "Xvfb", &actions, nullptr, const_cast<char**>(argv), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        if (rc != 0) {
            ::close(fds[0]);
            m_pid = -1;
            return false;
        }
        std::string number;
        pollfd wait { fds[0], POLLIN, 0 };
        char c = 0;
        while (::poll(&wait, 1, 10000) == 1 && ::read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        ::close(fds[0]);
        if (number.empty()) {
            Stop();
            return false;
        }
        ::setenv("DISPLAY", (":" + number).c_str(), 1);
        return true;
    }

    void Stop()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            ::waitpid(m_pid, nullptr, 0);
            m_pid = -1;
        }
    }

    ~CPrivateXServer() { Stop(); }

private:
    pid_t m_pid = -1;
};

bool OnlyListing(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--gtest_list_tests") == 0)
            return true;
    }
    return false;
}

} // namespace

// Chromium inside Qt WebEngine (not built with the sanitizer) frees some objects through a
// base class of another size, and it, D-Bus and fontconfig keep memory until the process ends
// in ways LeakSanitizer cannot tell from a leak: both checks are off for this program only (the
// viewer's core has its own tests with them on).
extern "C" const char* __asan_default_options()
{
    return "new_delete_type_mismatch=0:detect_leaks=0";
}

int main(int argc, char** argv)
{
    CPrivateXServer xserver;
    if (!OnlyListing(argc, argv) && (std::getenv("DISPLAY") || xserver.Start()))
        ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    else
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    if (::geteuid() == 0)
        ::setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 1);
    ::setenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu --no-first-run --disable-background-networking", 0);
    const TempDir home;
    ::setenv("XDG_CONFIG_HOME", home.MakeDir("config").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", home.MakeDir("cache").c_str(), 1);
    const std::string runtime = home.MakeDir("runtime");
    ::chmod(runtime.c_str(), 0700);
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    RegisterHelpSchemes();
    QApplication::setOrganizationName(QStringLiteral("t7helper"));
    QApplication::setApplicationName(QStringLiteral("t7helpview-test"));
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
