#pragma once

// Keeps help pages off the network and off the local disk: every request that is not for
// the viewer's own schemes (or inline data) is refused, whatever asks for it: a script,
// an image, a style sheet, fetch() or a frame.

#include <QWebEngineUrlRequestInterceptor>

class CHelpRequestInterceptor final : public QWebEngineUrlRequestInterceptor
{
    Q_OBJECT
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;

    void interceptRequest(QWebEngineUrlRequestInfo& info) override;
    static bool IsAllowed(const QUrl& url);
};
