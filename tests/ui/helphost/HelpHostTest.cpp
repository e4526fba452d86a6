// The help host between programs: the calls and their encoding, the service on the tests'
// own bus and the local socket where there is none, and who may use the socket.

#include "core/app/HelpViewerLaunch.h"
#include "ui/helphost/CHelpHostClient.h"
#include "ui/helphost/CHelpHostServer.h"
#include "ui/helphost/HelpHostCall.h"
#include "ui/helphost/HelpHostSocket.h"

#include "FakeHelpHostTarget.h"

#include "support/ScopedEnvironment.h"
#include "support/TempDir.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QFile>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <future>
#include <map>
#include <set>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Runs work on a thread of its own while this one serves the host, as two processes would.
template <class Work> auto WhileServing(Work work)
{
    auto result = std::async(std::launch::async, std::move(work));
    while (result.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return result.get();
}

struct SendResult
{
    CHelpHostClient::Outcome outcome;
    bool bOk;
    QString message;
};

SendResult SendWhileServing(const HelpHostEndpoint& endpoint, const QList<HelpHostCall>& calls, int nTimeoutMs = 10000)
{
    return WhileServing([&] {
        SendResult result { CHelpHostClient::Outcome::Failed, false, {} };
        result.outcome = CHelpHostClient(endpoint).Send(calls, result.bOk, result.message, nTimeoutMs);
        return result;
    });
}

HelpHostEndpoint SocketEndpoint(const std::string& strPath)
{
    HelpHostEndpoint endpoint;
    endpoint.bus = HelpHostEndpoint::Bus::None;
    endpoint.socketPath = QString::fromStdString(strPath);
    return endpoint;
}

const QList<HelpHostCall> kEveryCall = {
    { QStringLiteral("DisplayTopic"), QStringLiteral("/h/a.chm"), QStringLiteral("/p.htm#x"), 0 },
    { QStringLiteral("HelpContext"), QStringLiteral("/h/a.chm"), {}, 4000000000u },
    { QStringLiteral("KeywordLookup"), QStringLiteral("/h/a.chm"), QStringLiteral("pump;valve"), 0 },
    { QStringLiteral("DisplayIndex"), QStringLiteral("/h/a.chm"), QStringLiteral("pu"), 0 },
    { QStringLiteral("DisplaySearch"), {}, QStringLiteral("flange gasket"), 0 },
    { QStringLiteral("CloseAll"), {}, {}, 0 },
};
const QStringList kEveryAnswer = {
    QStringLiteral("DisplayTopic /h/a.chm /p.htm#x"),
    QStringLiteral("HelpContext /h/a.chm 4000000000"),
    QStringLiteral("KeywordLookup /h/a.chm pump;valve"),
    QStringLiteral("DisplayIndex /h/a.chm pu"),
    QStringLiteral("DisplaySearch flange gasket"),
    QStringLiteral("CloseAll"),
};

// The methods of an introspection document: name -> the types of the arguments in, then of
// those out (their order within each direction is the call's signature).
std::map<std::string, std::pair<std::string, std::string>> Methods(const QString& xml, const QString& interface)
{
    std::map<std::string, std::pair<std::string, std::string>> methods;
    QXmlStreamReader reader(xml);
    bool bInInterface = false;
    std::string method;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement() && reader.name() == QLatin1String("interface"))
            bInInterface = reader.attributes().value(QLatin1String("name")) == interface;
        else if (reader.isEndElement() && reader.name() == QLatin1String("interface"))
            bInInterface = false;
        else if (bInInterface && reader.isStartElement() && reader.name() == QLatin1String("method"))
            methods[method = reader.attributes().value(QLatin1String("name")).toString().toStdString()];
        else if (bInInterface && reader.isStartElement() && reader.name() == QLatin1String("arg"))
            (reader.attributes().value(QLatin1String("direction")) == QLatin1String("out") ? methods[method].second
                                                                                           : methods[method].first)
                += reader.attributes().value(QLatin1String("type")).toString().toStdString();
    }
    EXPECT_FALSE(reader.hasError()) << reader.errorString().toStdString();
    return methods;
}

} // namespace

TEST(HelpHostCallTest, RequestsBecomeCallsWithFullPaths)
{
    HelpRequest request;
    request.kind = HelpRequestKind::Search;
    request.strFile = "rel/a.chm";
    request.strTopic = "/p.htm";
    request.strText = "w";
    const QList<HelpHostCall> calls = HelpHostCallsFor(request);
    ASSERT_EQ(calls.size(), 2);
    EXPECT_EQ(calls[0].method, QStringLiteral("DisplayTopic"));
    EXPECT_EQ(calls[0].file.toStdString(), FullPath("rel/a.chm"));
    EXPECT_TRUE(calls[0].file.startsWith(QLatin1Char('/')));
    EXPECT_EQ(calls[0].text, QStringLiteral("/p.htm"));
    EXPECT_EQ(calls[1].method, QStringLiteral("DisplaySearch"));
    EXPECT_EQ(calls[1].text, QStringLiteral("w"));

    const std::pair<HelpRequestKind, const char*> kinds[] = {
        { HelpRequestKind::Start, "DisplaySearch" },
        { HelpRequestKind::Topic, "DisplayTopic" },
        { HelpRequestKind::Context, "HelpContext" },
        { HelpRequestKind::Keyword, "KeywordLookup" },
        { HelpRequestKind::Index, "DisplayIndex" },
        { HelpRequestKind::CloseAll, "CloseAll" },
    };
    for (const auto& [kind, method] : kinds) {
        HelpRequest one;
        one.kind = kind;
        one.strFile = "/a.chm";
        one.nContextId = 7;
        ASSERT_EQ(HelpHostCallsFor(one).size(), 1) << method;
        EXPECT_EQ(HelpHostCallsFor(one).at(0).method, QLatin1String(method));
    }
}

TEST(HelpHostCallTest, CallsAndAnswersSurviveTheirFramesAndNothingElseIsRead)
{
    for (const HelpHostCall& call : kEveryCall) {
        HelpHostCall decoded;
        ASSERT_TRUE(DecodeHelpHostCall(EncodeHelpHostCall(call), decoded));
        EXPECT_EQ(decoded.method, call.method);
        EXPECT_EQ(decoded.file, call.file);
        EXPECT_EQ(decoded.text, call.text);
        EXPECT_EQ(decoded.nId, call.nId);
    }
    bool bOk = false;
    QString message;
    ASSERT_TRUE(DecodeHelpHostAnswer(EncodeHelpHostAnswer(true, QStringLiteral("fine ✓")), bOk, message));
    EXPECT_TRUE(bOk);
    EXPECT_EQ(message, QStringLiteral("fine ✓"));

    const QByteArray good = EncodeHelpHostCall(kEveryCall[1]);
    HelpHostCall call;
    EXPECT_FALSE(DecodeHelpHostCall(good.left(good.size() - 1), call));
    EXPECT_FALSE(DecodeHelpHostCall(good + "x", call));
    EXPECT_FALSE(DecodeHelpHostCall(QByteArray(), call));
    QByteArray wrongMagic = good;
    wrongMagic[0] = 'X';
    EXPECT_FALSE(DecodeHelpHostCall(wrongMagic, call));
    EXPECT_FALSE(DecodeHelpHostAnswer(good, bOk, message));
    // A string that claims more than there is.
    EXPECT_FALSE(DecodeHelpHostCall(good.left(4) + QByteArray("\x7f\xff\xff\xf0", 4), call));

    // Frames: two in one read, one in pieces, one too large.
    QByteArray buffer = FrameHelpHostMessage("one") + FrameHelpHostMessage("two").left(5);
    QByteArray body;
    EXPECT_EQ(TakeHelpHostFrame(buffer, body), FrameStatus::Taken);
    EXPECT_EQ(body, "one");
    EXPECT_EQ(TakeHelpHostFrame(buffer, body), FrameStatus::Incomplete);
    buffer += FrameHelpHostMessage("two").mid(5);
    EXPECT_EQ(TakeHelpHostFrame(buffer, body), FrameStatus::Taken);
    EXPECT_EQ(body, "two");
    EXPECT_TRUE(buffer.isEmpty());
    QByteArray huge = QByteArray("\x00\x10\x00\x01", 4);
    EXPECT_EQ(TakeHelpHostFrame(huge, body), FrameStatus::TooLarge);
}

TEST(HelpHostBusTest, EveryCallReachesTheViewerAndItsAnswerComesBack)
{
    CFakeTarget target;
    CHelpHostServer server(target);
    QString message;
    ASSERT_EQ(server.Start(message), CHelpHostServer::StartResult::Serving) << message.toStdString();
    ASSERT_TRUE(server.ServesOnBus());

    for (qsizetype i = 0; i < kEveryCall.size(); ++i) {
        const SendResult result = SendWhileServing({}, { kEveryCall[i] });
        EXPECT_EQ(result.outcome, CHelpHostClient::Outcome::Answered);
        EXPECT_TRUE(result.bOk);
        EXPECT_EQ(result.message, kEveryAnswer[i]);
    }
    EXPECT_EQ(target.m_calls, kEveryAnswer);

    // A failure is the viewer's answer, and the calls after it are not made.
    target.m_calls.clear();
    const SendResult failed = SendWhileServing({},
        { { QStringLiteral("DisplayTopic"), QStringLiteral("/bad"), {}, 0 },
            { QStringLiteral("DisplaySearch"), {}, QStringLiteral("w"), 0 } });
    EXPECT_EQ(failed.outcome, CHelpHostClient::Outcome::Answered);
    EXPECT_FALSE(failed.bOk);
    EXPECT_EQ(failed.message, QStringLiteral("DisplayTopic /bad "));
    EXPECT_EQ(target.m_calls.size(), 1);
}

TEST(HelpHostBusTest, ASecondViewerFindsTheFirstAndNoViewerIsFoundWhenNoneRuns)
{
    const SendResult none = SendWhileServing({}, { kEveryCall[0] });
    EXPECT_EQ(none.outcome, CHelpHostClient::Outcome::NoViewer);

    CFakeTarget first;
    CFakeTarget second;
    QString message;
    {
        CHelpHostServer server(first);
        ASSERT_EQ(server.Start(message), CHelpHostServer::StartResult::Serving) << message.toStdString();
        CHelpHostServer other(second);
        EXPECT_EQ(other.Start(message), CHelpHostServer::StartResult::AnotherViewer);
        EXPECT_EQ(SendWhileServing({}, { kEveryCall[4] }).outcome, CHelpHostClient::Outcome::Answered);
        EXPECT_EQ(first.m_calls.size(), 1);
        EXPECT_TRUE(second.m_calls.isEmpty());
    }
    // The name goes with its viewer.
    EXPECT_EQ(SendWhileServing({}, { kEveryCall[0] }).outcome, CHelpHostClient::Outcome::NoViewer);
    CHelpHostServer next(second);
    EXPECT_EQ(next.Start(message), CHelpHostServer::StartResult::Serving);
}

TEST(HelpHostBusTest, TheLiveInterfaceIsTheOneInstalledForOtherPrograms)
{
    CFakeTarget target;
    CHelpHostServer server(target);
    QString message;
    ASSERT_EQ(server.Start(message), CHelpHostServer::StartResult::Serving) << message.toStdString();
    const QDBusMessage reply = WhileServing([] {
        const QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(kHelpHostService),
            QStringLiteral("/"), QStringLiteral("org.freedesktop.DBus.Introspectable"), QStringLiteral("Introspect"));
        return QDBusConnection::sessionBus().call(call, QDBus::Block, 10000);
    });
    ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    const QString live = reply.arguments().value(0).toString();

    QFile installed(QStringLiteral(T7_SOURCE_DIR "/dist/dbus/com.trovent.T7HelpView1.xml"));
    ASSERT_TRUE(installed.open(QIODevice::ReadOnly));
    const auto expected = Methods(QString::fromUtf8(installed.readAll()), QString::fromLatin1(kHelpHostInterface));
    EXPECT_EQ(expected.size(), 6u);
    EXPECT_EQ(Methods(live, QString::fromLatin1(kHelpHostInterface)), expected) << live.toStdString();
}

TEST(HelpHostSocketTest, WithoutABusTheSocketCarriesTheSameCalls)
{
    TempDir dir;
    const std::string path = dir.Path("t7helpview.socket");
    // A socket file that a dead viewer left.
    dir.Write("t7helpview.socket", "");
    EXPECT_EQ(SendWhileServing(SocketEndpoint(path), { kEveryCall[0] }).outcome, CHelpHostClient::Outcome::NoViewer);

    CFakeTarget target;
    CHelpHostServer server(target, SocketEndpoint(path));
    QString message;
    ASSERT_EQ(server.Start(message), CHelpHostServer::StartResult::Serving) << message.toStdString();
    EXPECT_FALSE(server.ServesOnBus());
    EXPECT_EQ(server.SocketPath().toStdString(), path);

    const SendResult result = SendWhileServing(SocketEndpoint(path), kEveryCall);
    EXPECT_EQ(result.outcome, CHelpHostClient::Outcome::Answered);
    EXPECT_TRUE(result.bOk);
    EXPECT_EQ(result.message, kEveryAnswer.last());
    EXPECT_EQ(target.m_calls, kEveryAnswer);

    const SendResult failed
        = SendWhileServing(SocketEndpoint(path), { { QStringLiteral("HelpContext"), QStringLiteral("/bad"), {}, 3 } });
    EXPECT_EQ(failed.outcome, CHelpHostClient::Outcome::Answered);
    EXPECT_FALSE(failed.bOk);
    EXPECT_EQ(failed.message, QStringLiteral("HelpContext /bad 3"));

    // Only one viewer serves the socket; it is gone with that viewer.
    CFakeTarget other;
    CHelpHostServer second(other, SocketEndpoint(path));
    EXPECT_EQ(second.Start(message), CHelpHostServer::StartResult::AnotherViewer);
    struct stat status
    {
    };
    ASSERT_EQ(::stat(path.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 077, 0u);
}

TEST(HelpHostSocketTest, GarbageOnTheSocketIsDroppedAndTheViewerServesOn)
{
    TempDir dir;
    const std::string path = dir.Path("s");
    CFakeTarget target;
    CHelpHostServer server(target, SocketEndpoint(path));
    QString message;
    ASSERT_EQ(server.Start(message), CHelpHostServer::StartResult::Serving) << message.toStdString();
    for (const QByteArray& junk : { QByteArray("\xff\xff\xff\xff", 4), FrameHelpHostMessage("not a call") }) {
        const bool bClosed = WhileServing([&] {
            const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_un address {};
            address.sun_family = AF_UNIX;
            std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
            bool bEnded = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0
                && ::write(fd, junk.constData(), static_cast<std::size_t>(junk.size())) == junk.size();
            char byte = 0;
            bEnded = bEnded && ::read(fd, &byte, 1) <= 0;
            ::close(fd);
            return bEnded;
        });
        EXPECT_TRUE(bClosed);
    }
    EXPECT_TRUE(target.m_calls.isEmpty());
    EXPECT_EQ(SendWhileServing(SocketEndpoint(path), { kEveryCall[4] }).outcome, CHelpHostClient::Outcome::Answered);
}

TEST(HelpHostSocketTest, APeerOfAnotherUserIsNotServed)
{
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
    uid_t uid = 12345;
    EXPECT_TRUE(PeerUserId(pair[0], uid));
    EXPECT_EQ(uid, ::geteuid());
    EXPECT_TRUE(IsPeerOfThisUser(pair[0]));
    ::close(pair[0]);
    ::close(pair[1]);
    EXPECT_FALSE(IsPeerOfThisUser(-1));
    const int nNotASocket = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    EXPECT_FALSE(IsPeerOfThisUser(nNotASocket));
    ::close(nNotASocket);

    if (::geteuid() != 0)
        GTEST_SKIP() << "a peer of another user needs root to be made";
    // The socket opened to everyone, as a careless folder would; a process of another user
    // connects and is dropped without an answer. Its folder must be one others can reach.
    const auto dir = [] {
        const ScopedEnvironment temp("TMPDIR", "/tmp");
        return std::make_unique<TempDir>();
    }();
    ::chmod(dir->Path().c_str(), 0755);
    const std::string path = dir->Path("s");
    CFakeTarget target;
    CHelpHostServer server(target, SocketEndpoint(path));
    QString message;
    ASSERT_EQ(server.Start(message), CHelpHostServer::StartResult::Serving) << message.toStdString();
    ::chmod(path.c_str(), 0777);
    const QByteArray call = FrameHelpHostMessage(EncodeHelpHostCall(kEveryCall[4]));
    const int nStatus = WhileServing([&] {
        const pid_t pid = ::fork();
        if (pid == 0) {
            // Only system calls from here: the parent has threads.
            if (::setgid(65534) != 0 || ::setuid(65534) != 0)
                ::_exit(3);
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address {};
            address.sun_family = AF_UNIX;
            std::memcpy(address.sun_path, path.c_str(), std::min(path.size(), sizeof address.sun_path - 1));
            if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
                ::_exit(4);
            if (::write(fd, call.constData(), static_cast<std::size_t>(call.size())) != call.size())
                ::_exit(0); // dropped before the call was sent
            char byte = 0;
            ::_exit(::read(fd, &byte, 1) <= 0 ? 0 : 1);
        }
        int status = -1;
        ::waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    });
    EXPECT_EQ(nStatus, 0) << "3: no other user, 4: no connection, 1: answered";
    EXPECT_TRUE(target.m_calls.isEmpty());
}

TEST(HelpHostSocketTest, TheSocketsFolderIsTheUsersOwn)
{
    TempDir dir;
    std::string strError;
    const std::string own = dir.MakeDir("own");
    ::chmod(own.c_str(), 0700);
    EXPECT_TRUE(IsPrivateFolder(own, false, strError)) << strError;
    const std::string open = dir.MakeDir("open");
    ::chmod(open.c_str(), 0755);
    EXPECT_FALSE(IsPrivateFolder(open, true, strError));
    EXPECT_NE(strError.find("other users"), std::string::npos);
    ASSERT_EQ(::symlink(own.c_str(), dir.Path("link").c_str()), 0);
    EXPECT_FALSE(IsPrivateFolder(dir.Path("link"), true, strError));
    EXPECT_FALSE(IsPrivateFolder(dir.Write("file", "x"), true, strError));
    EXPECT_FALSE(IsPrivateFolder(dir.Path("missing"), false, strError));
    EXPECT_TRUE(IsPrivateFolder(dir.Path("made"), true, strError)) << strError;
    struct stat status
    {
    };
    ASSERT_EQ(::stat(dir.Path("made").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0700u);
    if (::geteuid() == 0) {
        const std::string foreign = dir.MakeDir("foreign");
        ::chmod(foreign.c_str(), 0700);
        ASSERT_EQ(::chown(foreign.c_str(), 65534, 65534), 0);
        EXPECT_FALSE(IsPrivateFolder(foreign, false, strError));
        EXPECT_NE(strError.find("another user"), std::string::npos);
    }
}

TEST(HelpHostSocketTest, TheRuntimeFolderElseAFolderOfTheUsersOwn)
{
    TempDir dir;
    const std::string runtime = dir.MakeDir("run");
    const std::string temp = dir.MakeDir("tmp");
    const ScopedEnvironment tempFolder("TMPDIR", temp);
    const ScopedEnvironment runtimeFolder("XDG_RUNTIME_DIR", runtime);
    std::string strError;
    const std::string fallback = temp + "/t7helpview-" + std::to_string(::geteuid()) + "/t7helpview.socket";

    ::chmod(runtime.c_str(), 0700);
    EXPECT_EQ(HelpHostSocketPath(strError), runtime + "/t7helpview.socket");
    ::chmod(runtime.c_str(), 0755);
    EXPECT_EQ(HelpHostSocketPath(strError), fallback);
    ::unsetenv("XDG_RUNTIME_DIR");
    EXPECT_EQ(HelpHostSocketPath(strError), fallback);
    // A folder of that name that others may enter is not used.
    ::chmod((temp + "/t7helpview-" + std::to_string(::geteuid())).c_str(), 0777);
    EXPECT_EQ(HelpHostSocketPath(strError), "");
    EXPECT_NE(strError.find("other users"), std::string::npos);
}
