/*
 * Decides for each request of the browser engine whether it may go on. IsAllowed judges by the
 * URL, interceptRequest blocks what fails and marks the rest with a destination header, and
 * DestinationOf reads that header back from a request's headers.
 */
#include "ui/helpview/CHelpRequestInterceptor.h"

#include "ui/helpview/HelpSchemes.h"

#include <QWebEngineUrlRequestInfo>

namespace {

const QByteArray kStyleSheet = QByteArrayLiteral("style");
const QByteArray kScript = QByteArrayLiteral("script");
const QByteArray kOther = QByteArrayLiteral("other");

} // namespace

bool CHelpRequestInterceptor::IsAllowed(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return HelpSchemeNames().contains(scheme) || scheme == QLatin1String("data") || scheme == QLatin1String("blob")
        || url.toString() == QLatin1String("about:blank");
}

HelpDestination CHelpRequestInterceptor::DestinationOf(const QMap<QByteArray, QByteArray>& headers)
{
    // Header names are compared without regard to case, values exactly; a value other than the two
    // known ones ends as Other.
    for (auto it = headers.cbegin(); it != headers.cend(); ++it) {
        if (it.key().compare(kDestinationHeader, Qt::CaseInsensitive) != 0)
            continue;
        if (it.value() == kStyleSheet)
            return HelpDestination::StyleSheet;
        if (it.value() == kScript)
            return HelpDestination::Script;
    }
    return HelpDestination::Other;
}

void CHelpRequestInterceptor::interceptRequest(QWebEngineUrlRequestInfo& info)
{
    if (!IsAllowed(info.requestUrl())) {
        info.block(true);
        return;
    }
    const auto type = info.resourceType();
    // Requests of other types are marked too, so the header is set on whatever passes.
    const QByteArray& destination = type == QWebEngineUrlRequestInfo::ResourceTypeStylesheet ? kStyleSheet
        : type == QWebEngineUrlRequestInfo::ResourceTypeScript                               ? kScript
                                                                                             : kOther;
    info.setHttpHeader(kDestinationHeader, destination);
}
