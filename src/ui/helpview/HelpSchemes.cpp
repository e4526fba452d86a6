/*
 * Registers the URL schemes with the web engine and converts between a host and path and the
 * viewer's own URLs. MakeHelpUrl and HelpUrlPath are counterparts: one encodes the path, the other
 * decodes it.
 */
#include "ui/helpview/HelpSchemes.h"

#include <QWebEngineUrlScheme>

void RegisterHelpSchemes()
{
    QWebEngineUrlScheme own(kHelpScheme);
    own.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    own.setDefaultPort(QWebEngineUrlScheme::PortUnspecified);
    // Secure: pages are a secure context. Not local: they may not read file: URLs.
    own.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::CorsEnabled);
    QWebEngineUrlScheme::registerScheme(own);

    // These addresses have no host part, hence the Path syntax. HelpSchemeNames lists the same
    // names and must be kept in step.
    for (const char* name : { "ms-its", "its", "mk" }) {
        QWebEngineUrlScheme legacy(name);
        legacy.setSyntax(QWebEngineUrlScheme::Syntax::Path);
        legacy.setFlags(QWebEngineUrlScheme::SecureScheme);
        QWebEngineUrlScheme::registerScheme(legacy);
    }
}

QStringList HelpSchemeNames()
{
    return { QString::fromLatin1(kHelpScheme), QStringLiteral("ms-its"), QStringLiteral("its"), QStringLiteral("mk") };
}

QUrl MakeHelpUrl(const std::string& strHost, const std::string& strPath, const std::string& strFragment)
{
    QUrl url;
    url.setScheme(QString::fromLatin1(kHelpScheme));
    url.setHost(QString::fromStdString(strHost));
    // "a.htm" becomes "/a.htm". DecodedMode takes a percent sign literally, so "50%.htm" survives
    // the way through HelpUrlPath, apart from the added slash.
    url.setPath(
        QString::fromStdString(strPath.empty() || strPath[0] != '/' ? "/" + strPath : strPath), QUrl::DecodedMode);
    if (!strFragment.empty())
        url.setFragment(QString::fromStdString(strFragment));
    return url;
}

std::string HelpUrlPath(const QUrl& url)
{
    return url.path(QUrl::FullyDecoded).toStdString();
}
