#pragma once

// The running viewer's end of the help host: the service com.trovent.T7HelpView on the
// session bus, or, where there is no bus, a local socket that only processes of the same
// user may use. Calls go to the target on the thread of the event loop, one at a time.
// Whoever holds the socket's lock file serves it, so that two viewers starting together
// cannot both take it; the lock goes with the process.

#include "ui/helphost/HelpHostCall.h"

#include <QDBusConnection>
#include <QObject>

class QLocalServer;
class QLocalSocket;

class CHelpHostServer final : public QObject
{
    Q_OBJECT
public:
    enum class StartResult {
        Serving,
        AnotherViewer, // the name or the socket has a viewer already
        Failed,
    };

    CHelpHostServer(IHelpHostTarget& target, HelpHostEndpoint endpoint = {}, QObject* parent = nullptr);
    ~CHelpHostServer() override;

    StartResult Start(QString& message);
    bool ServesOnBus() const { return m_bOnBus; }
    // The socket served; empty when serving on the bus.
    QString SocketPath() const { return m_socketPath; }

    // Seconds a connection may take to send its call.
    static constexpr int kCallTimeoutMs = 10000;

private:
    StartResult StartOnBus(QDBusConnection connection, QString& message);
    StartResult StartOnSocket(QString& message);
    void Accept();
    void Read(QLocalSocket* socket);

    IHelpHostTarget& m_target;
    HelpHostEndpoint m_endpoint;
    QObject* m_pObject = nullptr; // the object "/" that carries the adaptor
    QDBusConnection m_connection { QString() };
    bool m_bOnBus = false;
    QLocalServer* m_pLocal = nullptr;
    QString m_socketPath;
    int m_nLockFd = -1;
};

// The bus an endpoint names, connected or not; for Bus::None a connection that is not.
QDBusConnection HelpHostBus(const HelpHostEndpoint& endpoint);
