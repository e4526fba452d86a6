#pragma once

// Keeps help pages off the network and off the local disk: every request that is not for
// the viewer's own schemes (or inline data) is refused, whatever asks for it: a script,
// an image, a style sheet, fetch() or a frame. The requests it lets through carry what the
// page asks for (a style sheet, a script) in a header of its own, set here on every request
// so that no page can set it, for the scheme handler, which otherwise sees only the URL.

#include "core/helpview/CHelpLibrary.h"

#include <QByteArray>
#include <QMap>
#include <QWebEngineUrlRequestInterceptor>

class CHelpRequestInterceptor final : public QWebEngineUrlRequestInterceptor
{
    Q_OBJECT
public:
    static constexpr char kDestinationHeader[] = "X-T7help-Destination";

    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;

    void interceptRequest(QWebEngineUrlRequestInfo& info) override;
    static bool IsAllowed(const QUrl& url);
    // What a request's headers say it is for; Other when they say nothing.
    static HelpDestination DestinationOf(const QMap<QByteArray, QByteArray>& headers);
};
