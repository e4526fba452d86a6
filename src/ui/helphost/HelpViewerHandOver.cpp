/*
 * Sends a help request to a viewer that may already be running and turns the outcome into an exit
 * code. False means that no viewer took it and the caller must go on itself; the exit code counts
 * only with true.
 */
#include "ui/helphost/HelpViewerHandOver.h"

#include "ui/helphost/CHelpHostClient.h"

#include <QCoreApplication>

#include <cstdio>

bool HandOverRequest(const HelpRequest& request, const HelpHostEndpoint& endpoint, int& nExitCode)
{
    bool bOk = false;
    QString message;
    switch (CHelpHostClient(endpoint).Send(HelpHostCallsFor(request), bOk, message)) {
    case CHelpHostClient::Outcome::Answered:
        if (!bOk)
            std::fprintf(stderr, "t7helpview: %s\n", message.toLocal8Bit().constData());
        nExitCode = bOk ? 0 : 1;
        return true;
    case CHelpHostClient::Outcome::Failed:
        std::fprintf(stderr, "t7helpview: %s\n", message.toLocal8Bit().constData());
        nExitCode = 1;
        return true;
    case CHelpHostClient::Outcome::NoViewer:
        // Nothing to close where no viewer runs.
        nExitCode = 0;
        return request.kind == HelpRequestKind::CloseAll;
    }
    return false;
}

bool HandOverToRunningViewer(int& argc, char** argv, const HelpRequest& request, int& nExitCode)
{
    // Lives only for this call, so a caller that is told false can create its own application
    // object.
    const QCoreApplication app(argc, argv);
    return HandOverRequest(request, {}, nExitCode);
}
