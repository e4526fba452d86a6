/*
 * Sends help calls to a running viewer and turns what comes back into an outcome, a flag and a
 * message. Send tries the bus first and goes to SendOnSocket only when no bus connection exists,
 * so a bus without a viewer gives NoViewer and the socket is not tried. On both transports the
 * calls go out one after another, the next only once the last was answered with true, under one
 * deadline. SendLater shares MethodCall and ReadReply with the blocking path but has no socket
 * fallback.
 */
#include "ui/helphost/CHelpHostClient.h"

#include "ui/helphost/CHelpHostServer.h"
#include "ui/helphost/HelpHostSocket.h"

#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDeadlineTimer>
#include <QLocalSocket>

namespace {

// The argument list has to fit the adaptor's slot in number and type: a string and an unsigned
// number for HelpContext, one string for DisplaySearch, nothing for CloseAll, two strings for the
// rest. A mismatch makes the bus call fail as an unknown method.
QDBusMessage MethodCall(const HelpHostCall& call)
{
    QDBusMessage message = QDBusMessage::createMethodCall(QString::fromLatin1(kHelpHostService),
        QString::fromLatin1(kHelpHostPath), QString::fromLatin1(kHelpHostInterface), call.method);
    if (call.method == QLatin1String("HelpContext"))
        message << call.file << call.nId;
    else if (call.method == QLatin1String("DisplaySearch"))
        message << call.text;
    else if (call.method != QLatin1String("CloseAll"))
        message << call.file << call.text;
    // A viewer is started by whoever finds none, never behind the caller's back.
    message.setAutoStartService(false);
    return message;
}

// Both errors mean that nobody owns the service name. Any other error, a timeout included, counts
// as a viewer that is there but failed, so the caller gets Failed and not NoViewer.
bool IsNoViewer(const QDBusError& error)
{
    return error.type() == QDBusError::ServiceUnknown
        || error.name() == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner");
}

// The answer of a reply: its two arguments, or the error.
CHelpHostClient::Outcome ReadReply(const QDBusMessage& reply, bool& bOk, QString& message)
{
    if (reply.type() == QDBusMessage::ErrorMessage) {
        const QDBusError error(reply);
        if (IsNoViewer(error))
            return CHelpHostClient::Outcome::NoViewer;
        message = QStringLiteral("The help viewer did not answer: %1").arg(error.message());
        return CHelpHostClient::Outcome::Failed;
    }
    const QList<QVariant> arguments = reply.arguments();
    // The types are compared exactly because toBool and toString would convert other values
    // silently and pass a foreign answer off as a real one.
    if (reply.type() != QDBusMessage::ReplyMessage || arguments.size() != 2
        || arguments.at(0).metaType() != QMetaType::fromType<bool>()
        || arguments.at(1).metaType() != QMetaType::fromType<QString>()) {
        message = QStringLiteral("The help viewer's answer could not be read.");
        return CHelpHostClient::Outcome::Failed;
    }
    bOk = arguments.at(0).toBool();
    message = arguments.at(1).toString();
    return CHelpHostClient::Outcome::Answered;
}

} // namespace

CHelpHostClient::CHelpHostClient(HelpHostEndpoint endpoint)
    : m_endpoint(std::move(endpoint))
{
}

CHelpHostClient::Outcome CHelpHostClient::Send(
    const QList<HelpHostCall>& calls, bool& bOk, QString& message, int nTimeoutMs) const
{
    // Set before anything is sent, so an empty list of calls returns Answered with bOk false.
    bOk = false;
    message.clear();
    QDBusConnection bus = HelpHostBus(m_endpoint);
    if (!bus.isConnected())
        return SendOnSocket(calls, bOk, message, nTimeoutMs);
    // One deadline covers the whole list: with 20000 ms and a first call that takes 15000, the
    // second has 5000 left.
    const QDeadlineTimer deadline(nTimeoutMs);
    for (qsizetype i = 0; i < calls.size(); ++i) {
        // The floor of 1 ms keeps a spent deadline from passing a timeout of 0 to the bus call.
        const QDBusMessage reply = bus.call(
            MethodCall(calls.at(i)), QDBus::Block, static_cast<int>(qMax<qint64>(1, deadline.remainingTime())));
        const Outcome outcome = ReadReply(reply, bOk, message);
        // A viewer that ended between two calls did take the first.
        if (outcome == Outcome::NoViewer && i > 0) {
            message = QStringLiteral("The help viewer ended before it took every call.");
            return Outcome::Failed;
        }
        // Stops at the first refusal. The outcome is then still Answered, with bOk false and the
        // viewer's own message.
        if (outcome != Outcome::Answered || !bOk)
            return outcome;
    }
    return Outcome::Answered;
}

void CHelpHostClient::SendLater(const HelpHostCall& call, QObject* context, Done done) const
{
    QDBusConnection bus = HelpHostBus(m_endpoint);
    // Without a bus, done runs inside this call, before SendLater returns; otherwise it runs later
    // from the event loop.
    if (!bus.isConnected()) {
        done(Outcome::NoViewer, false, QString());
        return;
    }
    // The watcher is a child of context, so if context is destroyed first, the watcher goes with
    // it and done is not called.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(MethodCall(call), kTimeoutMs), context);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context, [watcher, done = std::move(done)] {
        watcher->deleteLater();
        bool bOk = false;
        QString message;
        const Outcome outcome = ReadReply(watcher->reply(), bOk, message);
        done(outcome, bOk, message);
    });
}

CHelpHostClient::Outcome CHelpHostClient::SendOnSocket(
    const QList<HelpHostCall>& calls, bool& bOk, QString& message, int nTimeoutMs) const
{
    std::string strError;
    const QString path = m_endpoint.socketPath.isEmpty() ? QString::fromStdString(HelpHostSocketPath(strError))
                                                         : m_endpoint.socketPath;
    if (path.isEmpty())
        return Outcome::NoViewer;
    QLocalSocket socket;
    socket.connectToServer(path);
    const QDeadlineTimer deadline(nTimeoutMs);
    // Connecting may take at most 2 seconds of the deadline, since a socket nobody serves should
    // be reported as NoViewer soon.
    if (!socket.waitForConnected(static_cast<int>(qMin<qint64>(2000, deadline.remainingTime()))))
        return Outcome::NoViewer;
    // Checked before the first write, so that no call reaches a process of another user.
    if (!IsPeerOfThisUser(static_cast<int>(socket.socketDescriptor()))) {
        message = QStringLiteral("The help viewer's socket %1 is served by another user.").arg(path);
        return Outcome::Failed;
    }
    for (const HelpHostCall& call : calls) {
        socket.write(FrameHelpHostMessage(EncodeHelpHostCall(call)));
        QByteArray buffer;
        QByteArray body;
        FrameStatus status = FrameStatus::Incomplete;
        // A frame may arrive in pieces, so the loop collects bytes until a whole one can be taken.
        // It also ends on TooLarge, which is handled below it.
        while ((status = TakeHelpHostFrame(buffer, body)) == FrameStatus::Incomplete) {
            if (deadline.hasExpired() || socket.state() != QLocalSocket::ConnectedState
                || !socket.waitForReadyRead(static_cast<int>(qMax<qint64>(1, deadline.remainingTime())))) {
                // Whatever arrived before the end still counts.
                buffer += socket.readAll();
                // The server may answer and close at once; the state or the wait then reports
                // failure although the full answer was just read into buffer.
                if (TakeHelpHostFrame(buffer, body) == FrameStatus::Taken) {
                    status = FrameStatus::Taken;
                    break;
                }
                message = QStringLiteral("The help viewer did not answer on %1.").arg(path);
                return Outcome::Failed;
            }
            buffer += socket.readAll();
        }
        if (status != FrameStatus::Taken || !DecodeHelpHostAnswer(body, bOk, message)) {
            message = QStringLiteral("The help viewer's answer could not be read.");
            return Outcome::Failed;
        }
        if (!bOk)
            break;
    }
    return Outcome::Answered;
}
