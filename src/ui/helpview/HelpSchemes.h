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
// The path inside the help file of a t7help URL, decoded.
std::string HelpUrlPath(const QUrl& url);
