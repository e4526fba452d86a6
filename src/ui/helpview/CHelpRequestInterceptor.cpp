/*
 * Blocks each request whose address IsAllowed() rejects; only the viewer's own schemes, data:,
 * blob: and the exact address about:blank pass, and nothing is rewritten or redirected.
 */
#include "ui/helpview/CHelpRequestInterceptor.h"

#include "ui/helpview/HelpSchemes.h"

#include <QWebEngineUrlRequestInfo>

bool CHelpRequestInterceptor::IsAllowed(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return HelpSchemeNames().contains(scheme) || scheme == QLatin1String("data") || scheme == QLatin1String("blob")
        || url.toString() == QLatin1String("about:blank");
}

void CHelpRequestInterceptor::interceptRequest(QWebEngineUrlRequestInfo& info)
{
    if (!IsAllowed(info.requestUrl()))
        info.block(true);
}
