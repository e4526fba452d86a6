// t7helpview as programs use it: the first call starts the viewer, later ones are handed to
// it and end at once with its answer, on the tests' own bus or, without a bus, on the
// socket in the tests' own runtime folder. The viewer runs offscreen.

#include "ui/helphost/HelpHostCall.h"

#include "PrivateSessionBus.h"

#include "support/ChildProcess.h"
#include "support/ChmFixture.h"
#include "support/ScopedEnvironment.h"
#include "support/TempDir.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// The upper limit for a viewer to start, to answer and to end. WaitFor returns as soon as its
// condition holds, so a run that goes well does not spend the minute there.
constexpr int kStartTimeoutMs = 60000;

// A printf format with two places, both filled with the same title by Page.
const char kPage[] = "<html><head><title>%s</title></head><body><p>%s</p></body></html>";

// The title goes in twice, as the page's title and as its text. The buffer holds 255 characters
// and the terminator, and the fixed markup takes 61 of them, so a title may have up to 97
// characters before snprintf cuts the page short. "Alpha" makes a page of 71.
std::string Page(const std::string& title)
{
    char text[256];
    std::snprintf(text, sizeof text, kPage, title.c_str(), title.c_str());
    return text;
}

// The help file that all the calls below are made against. The ids, the keyword and the page names
// here are the ones the cases in CallsAreHandedOver expect to find or to miss, so change both
// together.
ChmRecipe MappedRecipe()
{
    ChmRecipe recipe;
    recipe.strTitle = "Mapped";
    recipe.strDefaultTopic = "a.htm";
    recipe.pages = { { "a.htm", Page("Alpha") }, { "sub/b.htm", Page("Beta") } };
    // The index has one keyword, Pump, with one topic. A lookup of "pump" has to find it whatever
    // the case, and "valve;seal" has to find nothing.
    recipe.strIndex = "<html><body><ul>\r\n"
                      "<li><object type=\"text/sitemap\"><param name=\"Name\" value=\"Pump\">"
                      "<param name=\"Local\" value=\"sub/b.htm\"></object>\r\n"
                      "</ul></body></html>\r\n";
    // An id reaches its page in two steps: MAP gives a name its number and ALIAS gives the name
    // its page. So 20 is IDH_B and leads to sub/b.htm, 0xA is 10, IDH_A, and leads to a.htm, and
    // 99 has no name at all.
    recipe.strSections = "[MAP]\r\n#define IDH_A 10\r\n#define IDH_B 20\r\n\r\n"
                         "[ALIAS]\r\nIDH_A=a.htm\r\nIDH_B=sub/b.htm\r\n";
    return recipe;
}

bool IsRunning(pid_t pid)
{
    // Signal 0 delivers nothing; kill only checks that the process exists and may be signalled.
    return ::kill(pid, 0) == 0;
}

// Polls every 50 ms. The condition is tested before the clock, so one that already holds returns
// without a sleep, and it is tested at least once even with a timeout of zero. The steady clock
// keeps a change of the system time from shortening or stretching the wait.
template <class Condition> bool WaitFor(Condition condition, int nTimeoutMs = kStartTimeoutMs)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(nTimeoutMs);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

// True only when some process listens at path: connect fails for a missing file and also for a
// socket file nobody listens on. The connection is closed at once without sending anything, so the
// listener sees a caller that asks for nothing.
bool SocketAnswers(const std::string& path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    // The size given here bounds the copy to sun_path, a small fixed array, and leaves it
    // terminated.
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
    const bool bConnected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return bConnected;
}

class HelpViewerProcessTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The file lies in the folder that StartViewer passes with --folder. A fatal failure here
        // keeps the test's body from running, so the tests need not check m_strFile again.
        m_strFolder = m_dir.MakeDir("CHM");
        m_strFile = BuildChm(m_dir, MappedRecipe(), "CHM/Mapped.chm");
        ASSERT_FALSE(m_strFile.empty());
    }

    // Runs one more t7helpview to its end and returns its exit code and error output. The start is
    // checked with EXPECT because ASSERT cannot be used in a function that returns a value.
    ChildResult Call(const std::vector<std::string>& args)
    {
        std::vector<std::string> argv = { T7_HELPVIEW };
        argv.insert(argv.end(), args.begin(), args.end());
        ChildProcess child;
        EXPECT_TRUE(child.Start(argv));
        return child.Wait(kStartTimeoutMs);
    }

    // The first viewer, started as a program would start it.
    void StartViewer(ChildProcess& viewer)
    {
        // This returns before the viewer can take calls. Both tests therefore wait for the bus
        // name or the socket first; a call made earlier would find no one to hand itself to. The
        // caller owns the process object, as it needs the pid and, at the end, the exit code.
        ASSERT_TRUE(viewer.Start({ T7_HELPVIEW, "--folder", m_strFolder, m_strFile }));
    }

    // The calls a running viewer takes, and how they end.
    void CallsAreHandedOver(pid_t nViewer)
    {
        struct Case
        {
            std::vector<std::string> args;
            int nExit;
            // Searched for as a part of the error output. An empty text is found in any output, so
            // the cases that succeed are judged by their exit code.
            const char* pszError;
        };
        // The calls that succeed cover both spellings of the option, decimal and hexadecimal ids,
        // a topic named after "::", and a search that names no file. For the file that does not
        // exist only a part of the message is compared, because the path in the temporary folder
        // differs from run to run.
        const Case cases[] = {
            { { "--mapid", "20", m_strFile }, 0, "" },
            { { "-mapid", "0xA", m_strFile }, 0, "" },
            { { m_strFile + "::/sub/b.htm" }, 0, "" },
            { { "--keyword", "pump", m_strFile }, 0, "" },
            { { "--index", "pu", m_strFile }, 0, "" },
            { { "--search", "alpha" }, 0, "" },
            { { "--mapid", "99", m_strFile }, 1, "t7helpview: The help file Mapped.chm has no context id 99.\n" },
            { { "--keyword", "valve;seal", m_strFile }, 1,
                "t7helpview: The help file Mapped.chm has no keyword valve;seal.\n" },
            { { "--mapid", "20", m_dir.Path("none.chm") }, 1, "cannot be opened" },
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.args.front() + " " + c.args.back());
            const ChildResult result = Call(c.args);
            EXPECT_EQ(result.exitCode, c.nExit) << result.err;
            EXPECT_NE(result.err.find(c.pszError), std::string::npos) << result.err;
            // A call that fails must leave the viewer as it was, so this is checked after each
            // case and not once at the end.
            EXPECT_TRUE(IsRunning(nViewer));
        }
        // From another folder: the viewer gets the file's full path.
        const std::string cwd = std::filesystem::current_path();
        // The folder is the whole process's and a child inherits it. The viewer was started from
        // the old folder, where "Mapped.chm" names nothing, so the call succeeds only if the path
        // is completed on the caller's side. The old folder is restored before the result is
        // checked.
        std::filesystem::current_path(m_strFolder);
        const ChildResult relative = Call({ "--mapid", "10", "Mapped.chm" });
        std::filesystem::current_path(cwd);
        EXPECT_EQ(relative.exitCode, 0) << relative.err;
    }

    // Close all ends the viewer and its answer still comes back.
    void CloseAllEndsTheViewer(ChildProcess& viewer)
    {
        const ChildResult closed = Call({ "--close-all" });
        EXPECT_EQ(closed.exitCode, 0) << closed.err;
        // The viewer must be gone before the second --close-all; otherwise that call could still
        // reach it and would not show what happens without one.
        const ChildResult ended = viewer.Wait(kStartTimeoutMs);
        EXPECT_EQ(ended.exitCode, 0) << ended.err;
        // No viewer: nothing to close, and no viewer is started for it.
        const ChildResult again = Call({ "--close-all" });
        EXPECT_EQ(again.exitCode, 0) << again.err;
    }

    TempDir m_dir;
    std::string m_strFolder;
    std::string m_strFile;
};

} // namespace

TEST_F(HelpViewerProcessTest, OnTheBusEveryLaterCallGoesToTheFirstViewer)
{
    // The session bus is the one whose address main put into the environment. The viewer inherits
    // the same variable, so both sides meet on the same daemon.
    QDBusConnection bus = QDBusConnection::sessionBus();
    ASSERT_TRUE(bus.isConnected()) << "the tests' own bus is needed";
    ChildProcess viewer;
    StartViewer(viewer);
    const QString name = QString::fromLatin1(kHelpHostService);
    ASSERT_TRUE(WaitFor([&] { return bus.interface()->isServiceRegistered(name).value(); }));
    // The daemon names the process that owns the service. Equal pids show that the viewer started
    // here holds the name itself, and the same value is compared again after the calls to show
    // that no other viewer took over.
    const uint nOwner = bus.interface()->servicePid(name).value();
    EXPECT_EQ(static_cast<pid_t>(nOwner), viewer.Pid());

    CallsAreHandedOver(viewer.Pid());
    EXPECT_EQ(bus.interface()->servicePid(name).value(), nOwner);

    // --new-window: a viewer of its own, which leaves the name to the first.
    ChildProcess second;
    ASSERT_TRUE(second.Start({ T7_HELPVIEW, "--new-window", "--folder", m_strFolder, m_strFile }));
    // The second viewer does not take the name, so there is no sign of its start to wait for. A
    // call that had been handed over would end soon; one still running after two seconds is a
    // viewer of its own.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    EXPECT_TRUE(IsRunning(second.Pid()));
    EXPECT_EQ(bus.interface()->servicePid(name).value(), nOwner);
    ::kill(second.Pid(), SIGTERM);
    second.Wait(kStartTimeoutMs);

    CloseAllEndsTheViewer(viewer);
    // The viewer has been waited for by now, so one look is enough. It also shows that the second
    // --close-all brought up no new owner.
    EXPECT_FALSE(bus.interface()->isServiceRegistered(name).value());
}

TEST_F(HelpViewerProcessTest, WithoutABusTheSocketInTheRuntimeFolderCarriesTheCalls)
{
    // Nothing listens at this address, so a connection to the bus fails and the programs have to
    // use the socket. It must be set before StartViewer, since children take their environment
    // when they start.
    const ScopedEnvironment noBus("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + m_dir.Path("no-bus-here"));
    // main has set XDG_RUNTIME_DIR through UsePrivateUserFolders; without it getenv would give
    // null, which std::string does not accept.
    const std::string socket = std::string(std::getenv("XDG_RUNTIME_DIR")) + "/t7helpview.socket";
    ChildProcess viewer;
    StartViewer(viewer);
    // Connecting is a stricter test than looking for the file, which exists from bind on, before
    // the viewer listens.
    ASSERT_TRUE(WaitFor([&] { return SocketAnswers(socket); }));
    CallsAreHandedOver(viewer.Pid());
    CloseAllEndsTheViewer(viewer);
    // The viewer has to remove its socket file when it ends, and the --close-all that found no
    // viewer must not leave a new one.
    EXPECT_FALSE(std::filesystem::exists(socket));
}

TEST_F(HelpViewerProcessTest, ACallOnTheBusStartsTheViewerThroughTheInstalledServiceFile)
{
    // The service file as the package installs it, naming the programs of this build.
    TempDir services;
    std::string service = ReadWholeFile(T7_SOURCE_DIR "/dist/dbus/com.trovent.T7HelpView.service.in");
    const std::string bindir = std::filesystem::path(T7_HELPVIEW).parent_path().string();
    const std::size_t nAt = service.find("@CMAKE_INSTALL_FULL_BINDIR@");
    ASSERT_NE(nAt, std::string::npos);
    // Only the placeholder is replaced, so the rest of the installed file is tested as it is. The
    // check before it matters: replace throws when given npos as its position.
    service.replace(nAt, std::strlen("@CMAKE_INSTALL_FULL_BINDIR@"), bindir);
    services.Write(std::string(kHelpHostService) + ".service", service);
    CPrivateSessionBus bus;
    std::string strError;
    ASSERT_TRUE(bus.Start(strError, services.Path())) << strError;
    // sessionBus() belongs to the bus from main, so this second bus needs a connection with a name
    // of its own. Qt keeps it under that name until disconnectFromBus.
    QDBusConnection connection
        = QDBusConnection::connectToBus(QString::fromStdString(bus.Address()), QStringLiteral("activation"));
    ASSERT_TRUE(connection.isConnected());

    QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(kHelpHostService),
        QString::fromLatin1(kHelpHostPath), QString::fromLatin1(kHelpHostInterface), QStringLiteral("HelpContext"));
    // D-Bus arguments are typed: 20u travels as an unsigned 32-bit integer, where a plain 20 would
    // go as a signed one.
    call << QString::fromStdString(m_strFile) << 20u;
    // No viewer runs yet. The daemon starts it and holds the call until the name is taken, so the
    // timeout has to cover the start as well as the answer.
    const QDBusMessage reply = connection.call(call, QDBus::Block, kStartTimeoutMs);
    // The type comes first, because only a normal reply carries the result and its message as the
    // two arguments read next.
    ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    EXPECT_EQ(reply.arguments().value(0).toBool(), true) << reply.arguments().value(1).toString().toStdString();

    const QDBusMessage closed = connection.call(
        QDBusMessage::createMethodCall(QString::fromLatin1(kHelpHostService), QString::fromLatin1(kHelpHostPath),
            QString::fromLatin1(kHelpHostInterface), QStringLiteral("CloseAll")),
        QDBus::Block, kStartTimeoutMs);
    EXPECT_EQ(closed.arguments().value(0).toBool(), true) << closed.errorMessage().toStdString();
    // The daemon started this viewer, so the test has no child to wait for and watches the name
    // instead. It may go a little after the answer, hence the polling.
    EXPECT_TRUE(WaitFor(
        [&] { return !connection.interface()->isServiceRegistered(QString::fromLatin1(kHelpHostService)).value(); }));
    QDBusConnection::disconnectFromBus(QStringLiteral("activation"));
}
