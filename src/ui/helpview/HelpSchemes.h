#pragma once

// The viewer's own URL scheme, t7help://<host of a help file>/<path inside it>, and the
// schemes that help pages use to name topics (ms-its:, its:, mk:@MSITStore:), which are
// served by turning them into t7help URLs. Register them before the QApplication exists.

#include <QString>
#include <QUrl>

inline constexpr char kHelpScheme[] = "t7help";

void RegisterHelpSchemes();
// The schemes a help page may use for its topics, the viewer's own one first.
QStringList HelpSchemeNames();

QUrl MakeHelpUrl(const std::string& strHost, const std::string& strPath, const std::string& strFragment = {});
// A link written "other.chm::/p.htm" reads to a browser as an address of the scheme
// "other.chm". As a t7help URL of the linking file (whose handler follows it), or an
// invalid URL when the link is something else.
QUrl ChmSchemeLinkToHelpUrl(const QUrl& url, const QString& fromHost);

// The path inside the help file of a t7help URL, decoded.
std::string HelpUrlPath(const QUrl& url);
