#pragma once

// The caller's end of the help host: hands calls to the viewer that runs in the session,
// over the session bus, or over the local socket where there is no bus. A viewer is never
// started from here (the bus is told not to start one): a caller that finds none starts it
// itself. The socket's server must run as the caller's user.

#include "ui/helphost/HelpHostCall.h"

#include <QList>
#include <QObject>

#include <functional>

class CHelpHostClient final
{
public:
    explicit CHelpHostClient(HelpHostEndpoint endpoint = {});

    enum class Outcome {
        Answered, // the viewer took the calls: bOk and message are its answer to the last one
        NoViewer, // none runs in the session
        Failed, // a viewer runs but did not answer: message says why
    };

    // Blocks until the viewer answers every call (it stops at the first that fails) or
    // nTimeoutMs passes.
    Outcome Send(const QList<HelpHostCall>& calls, bool& bOk, QString& message, int nTimeoutMs = kTimeoutMs) const;

    // One call without blocking, on the bus only (no bus: NoViewer at once); done runs in
    // context's thread.
    using Done = std::function<void(Outcome outcome, bool bOk, const QString& message)>;
    void SendLater(const HelpHostCall& call, QObject* context, Done done) const;

    static constexpr int kTimeoutMs = 20000;

private:
    Outcome SendOnSocket(const QList<HelpHostCall>& calls, bool& bOk, QString& message, int nTimeoutMs) const;

    HelpHostEndpoint m_endpoint;
};
