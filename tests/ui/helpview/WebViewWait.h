#pragma once

// Waiting for what a web view shows: a script's answer, a page loaded with its title.

#include <QEventLoop>
#include <QSignalSpy>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>

inline constexpr int kLoadTimeoutMs = 30000;

inline QVariant RunScript(QWebEnginePage* page, const QString& script, quint32 nWorldId = QWebEngineScript::MainWorld)
{
    QVariant result;
    QEventLoop loop;
    bool bDone = false;
    page->runJavaScript(script, nWorldId, [&](const QVariant& value) {
        result = value;
        bDone = true;
        loop.quit();
    });
    QTimer::singleShot(kLoadTimeoutMs, &loop, &QEventLoop::quit);
    if (!bDone)
        loop.exec();
    return result;
}

// Waits until the page shown has this title and is loaded (pages load, redirect and load
// again; the title arrives before the body).
inline bool WaitForTitle(QWebEngineView* view, const QString& title)
{
    for (int i = 0; i < kLoadTimeoutMs / 50; ++i) {
        if (view->title() == title
            && RunScript(view->page(), QStringLiteral("document.readyState")).toString() == QLatin1String("complete"))
            return true;
        QSignalSpy spy(view, &QWebEngineView::loadFinished);
        spy.wait(50);
    }
    return false;
}
