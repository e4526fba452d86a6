#pragma once

// A help page in the viewer. Links to the web or to mail that the user follows open in
// the desktop's programs; nothing else leaves the help files. A link that asks for a new
// window opens in this one.

#include <QWebEnginePage>

class CHelpPage final : public QWebEnginePage
{
    Q_OBJECT
public:
    using QWebEnginePage::QWebEnginePage;

    static bool IsExternalLink(const QUrl& url);

signals:
    // A link the user followed to the web or to mail; queued, never raised inside the
    // navigation request itself.
    void externalLinkClicked(const QUrl& url);

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
    QWebEnginePage* createWindow(WebWindowType type) override;
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString&, int, const QString&) override { }
};
