/*
 * Passes the topic, index and search calls to the window's Show methods; Shown then brings the
 * window forward whether or not the call succeeded, because a failed call leaves a page there that
 * says why.
 */
#include "ui/helpview/CHelpViewerHost.h"

#include "ui/helpview/CHelpViewerWindow.h"

#include <QApplication>
#include <QTimer>

CHelpViewerHost::CHelpViewerHost(CHelpViewerWindow& window)
    : m_window(window)
{
}

bool CHelpViewerHost::Shown(bool bOk)
{
    m_window.Present();
    return bOk;
}

bool CHelpViewerHost::DisplayTopic(const QString& file, const QString& topic, QString& message)
{
    return Shown(m_window.ShowTopic(file, topic, &message));
}

bool CHelpViewerHost::HelpContext(const QString& file, quint32 nId, QString& message)
{
    return Shown(m_window.ShowContext(file, nId, &message));
}

bool CHelpViewerHost::KeywordLookup(const QString& file, const QString& keywords, QString& message)
{
    return Shown(m_window.ShowKeywords(file, keywords, &message));
}

bool CHelpViewerHost::DisplayIndex(const QString& file, const QString& text, QString& message)
{
    return Shown(m_window.ShowIndex(file, text, &message));
}

bool CHelpViewerHost::DisplaySearch(const QString& words, QString&)
{
    m_window.ShowSearch(words);
    return Shown(true);
}

bool CHelpViewerHost::CloseAll(QString&)
{
    // Closing the windows runs closeEvent, which saves the window's state. The quit waits 100 ms
    // in the event loop, so this call returns its answer first.
    QApplication::closeAllWindows();
    QTimer::singleShot(kQuitDelayMs, qApp, &QCoreApplication::quit);
    return true;
}
