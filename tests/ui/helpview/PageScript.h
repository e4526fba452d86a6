#pragma once

// Runs a script in a page and waits for its result (an invalid value after half a minute).

#include <QEventLoop>
#include <QTimer>
#include <QVariant>
#include <QWebEnginePage>
#include <QWebEngineScript>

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
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    if (!bDone)
        loop.exec();
    return result;
}
