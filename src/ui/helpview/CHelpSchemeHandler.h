#pragma once

// Serves the viewer's pages: t7help://<host>/<path> from the help file of that host, with
// the type a browser needs (a style sheet or script by what the request interceptor says
// the page asked for), and an error page where a topic cannot be shown. Links that
// name another help file ("other.chm::/p.htm", ms-its:, its:, mk:@MSITStore:) are
// redirected to that file's t7help URL; the file is looked up by name beside the linking
// file, then among the installed help files, and nowhere else.

#include <QUrl>
#include <QWebEngineUrlSchemeHandler>

#include <string>

class CHelpLibrary;

class CHelpSchemeHandler final : public QWebEngineUrlSchemeHandler
{
    Q_OBJECT
public:
    explicit CHelpSchemeHandler(CHelpLibrary& library, QObject* parent = nullptr);

    void requestStarted(QWebEngineUrlRequestJob* job) override;

    // The t7help URL that a help link names, opening its help file when needed; an
    // invalid URL (and strError) when there is none. strFromHost names the linking file.
    QUrl Resolve(const QUrl& url, const std::string& strFromHost, std::string& strError);

private:
    CHelpLibrary& m_library;
};
