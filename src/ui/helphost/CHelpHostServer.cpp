/*
 * Serves help calls to other processes, on the bus if a connection can be made and otherwise on a
 * local socket, and hands them to the target through DispatchHelpHostCall. Start chooses the
 * transport and reports whether this process became the one viewer: on the bus the service name
 * decides, on the socket a lock file. On the socket, Accept checks who is calling and Read takes
 * frames off the stream, dispatches them and writes the answers. The destructor undoes only what
 * Start achieved, guided by the flag, the pointer and the descriptor.
 */
#include "ui/helphost/CHelpHostServer.h"

#include "ui/helphost/CHelpHostAdaptor.h"
#include "ui/helphost/HelpHostSocket.h"

#include <QDBusConnectionInterface>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

QDBusConnection HelpHostBus(const HelpHostEndpoint& endpoint)
{
    switch (endpoint.bus) {
    case HelpHostEndpoint::Bus::Session:
        return QDBusConnection::sessionBus();
    case HelpHostEndpoint::Bus::Address:
        // The connection name contains the address, so repeated calls for one address share a
        // connection, and different addresses do not collide.
        return QDBusConnection::connectToBus(endpoint.busAddress, QStringLiteral("t7helphost ") + endpoint.busAddress);
    case HelpHostEndpoint::Bus::None:
        break;
    }
    return QDBusConnection(QString());
}

CHelpHostServer::CHelpHostServer(IHelpHostTarget& target, HelpHostEndpoint endpoint, QObject* parent)
    : QObject(parent)
    , m_target(target)
    , m_endpoint(std::move(endpoint))
{
}

CHelpHostServer::~CHelpHostServer()
{
    if (m_bOnBus) {
        m_connection.unregisterService(QString::fromLatin1(kHelpHostService));
        m_connection.unregisterObject(QString::fromLatin1(kHelpHostPath));
    }
    // Connections made with connectToBus stay open in Qt's list until closed by name. The name is
    // also set after a failed StartOnBus, so this does not depend on m_bOnBus.
    if (!m_connection.name().isEmpty())
        QDBusConnection::disconnectFromBus(m_connection.name());
    if (m_pLocal) {
        m_pLocal->close();
        ::unlink(m_socketPath.toLocal8Bit().constData());
    }
    // Closing the descriptor releases the lock, and this comes last: released earlier, a new
    // viewer could start listening and then lose its fresh socket file to the unlink above.
    if (m_nLockFd >= 0)
        ::close(m_nLockFd);
}

CHelpHostServer::StartResult CHelpHostServer::Start(QString& message)
{
    // A connection of the server's own: the shared session connection may have been made
    // under an application object that is gone (a hand-over's), and would deliver nothing.
    QDBusConnection connection(QString {});
    // The object's address makes the name unique within the process, so two servers do not get the
    // same connection.
    const QString name = QStringLiteral("t7helpview host %1").arg(reinterpret_cast<quintptr>(this));
    if (m_endpoint.bus == HelpHostEndpoint::Bus::Session)
        connection = QDBusConnection::connectToBus(QDBusConnection::SessionBus, name);
    else if (m_endpoint.bus == HelpHostEndpoint::Bus::Address)
        connection = QDBusConnection::connectToBus(m_endpoint.busAddress, name);
    if (connection.isConnected())
        return StartOnBus(connection, message);
    // Qt keeps the failed connection under its name, so it is dropped before the socket is used.
    QDBusConnection::disconnectFromBus(name);
    return StartOnSocket(message);
}

CHelpHostServer::StartResult CHelpHostServer::StartOnBus(QDBusConnection connection, QString& message)
{
    m_pObject = new QObject(this);
    new CHelpHostAdaptor(m_pObject, m_target);
    const QString path = QString::fromLatin1(kHelpHostPath);
    m_connection = connection;
    // The object is registered before the name is requested, so a caller that sees the name finds
    // the methods already there.
    if (!connection.registerObject(path, m_pObject, QDBusConnection::ExportAdaptors)) {
        message = QStringLiteral("The help viewer could not offer its calls on the session bus.");
        return StartResult::Failed;
    }
    // With DontQueueService a taken name is refused at once and not granted later, when the other
    // viewer ends; DontAllowReplacement keeps a later viewer from taking it over.
    const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply
        = connection.interface()->registerService(QString::fromLatin1(kHelpHostService),
            QDBusConnectionInterface::DontQueueService, QDBusConnectionInterface::DontAllowReplacement);
    // An invalid reply means the request itself failed; a valid one other than ServiceRegistered
    // means the name has an owner.
    if (!reply.isValid() || reply.value() != QDBusConnectionInterface::ServiceRegistered) {
        connection.unregisterObject(path);
        if (!reply.isValid()) {
            message = QStringLiteral("The help viewer could not take its name on the session bus: %1")
                          .arg(reply.error().message());
            return StartResult::Failed;
        }
        return StartResult::AnotherViewer;
    }
    m_bOnBus = true;
    return StartResult::Serving;
}

CHelpHostServer::StartResult CHelpHostServer::StartOnSocket(QString& message)
{
    std::string strError;
    m_socketPath = m_endpoint.socketPath.isEmpty() ? QString::fromStdString(HelpHostSocketPath(strError))
                                                   : m_endpoint.socketPath;
    if (m_socketPath.isEmpty()) {
        message
            = QStringLiteral("The help viewer has no folder for its socket: %1").arg(QString::fromStdString(strError));
        return StartResult::Failed;
    }
    const QByteArray lockPath = (m_socketPath + QStringLiteral(".lock")).toLocal8Bit();
    // O_CLOEXEC keeps programs started by the viewer from inheriting the descriptor, which would
    // hold the lock after the viewer ended. O_NOFOLLOW refuses a symbolic link in the lock file's
    // place.
    m_nLockFd = ::open(lockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (m_nLockFd < 0) {
        message = QStringLiteral("%1: %2").arg(
            QString::fromLocal8Bit(lockPath), QString::fromLocal8Bit(std::strerror(errno)));
        // SocketPath() returns this field, and it should not name a socket that another viewer
        // serves or that was not opened.
        m_socketPath.clear();
        return StartResult::Failed;
    }
    // LOCK_NB fails at once and does not wait for the running viewer to end. The lock belongs to
    // the open descriptor, so the kernel drops it even after a crash, and a leftover lock file
    // does no harm.
    if (::flock(m_nLockFd, LOCK_EX | LOCK_NB) != 0) {
        ::close(m_nLockFd);
        m_nLockFd = -1;
        m_socketPath.clear();
        return StartResult::AnotherViewer;
    }
    // The lock is ours: a socket file left there is a dead viewer's.
    QLocalServer::removeServer(m_socketPath);
    m_pLocal = new QLocalServer(this);
    m_pLocal->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_pLocal->listen(m_socketPath)) {
        message
            = QStringLiteral("The help viewer could not listen on %1: %2").arg(m_socketPath, m_pLocal->errorString());
        delete m_pLocal;
        m_pLocal = nullptr;
        return StartResult::Failed;
    }
    connect(m_pLocal, &QLocalServer::newConnection, this, &CHelpHostServer::Accept);
    return StartResult::Serving;
}

void CHelpHostServer::Accept()
{
    // One newConnection signal may stand for several waiting peers, so the queue is emptied.
    while (QLocalSocket* socket = m_pLocal->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!IsPeerOfThisUser(static_cast<int>(socket->socketDescriptor()))) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        // A peer that sends nothing is not waited for.
        QTimer::singleShot(kCallTimeoutMs, socket, [socket] { socket->abort(); });
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { Read(socket); });
        // Bytes that came before readyRead was connected may raise no further signal, so they are
        // read here.
        if (socket->bytesAvailable() > 0)
            Read(socket);
    }
}

void CHelpHostServer::Read(QLocalSocket* socket)
{
    // The unfinished rest of earlier reads is kept as a property of the socket, so peers do not
    // mix and it goes when the socket does.
    QByteArray buffer = socket->property("t7buffer").toByteArray() + socket->readAll();
    QByteArray body;
    FrameStatus status = FrameStatus::Incomplete;
    while ((status = TakeHelpHostFrame(buffer, body)) == FrameStatus::Taken) {
        HelpHostCall call;
        // Leaving here keeps status at Taken, which the test after the loop treats like TooLarge:
        // the connection is dropped without an answer.
        if (!DecodeHelpHostCall(body, call))
            break;
        QString message;
        const bool bOk = DispatchHelpHostCall(m_target, call, message);
        socket->write(FrameHelpHostMessage(EncodeHelpHostAnswer(bOk, message)));
        socket->flush();
    }
    if (status != FrameStatus::Incomplete) {
        socket->abort();
        return;
    }
    // Here buffer holds less than one frame, to be completed by the next read.
    socket->setProperty("t7buffer", buffer);
}
