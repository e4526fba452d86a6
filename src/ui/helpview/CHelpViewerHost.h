#pragma once

// The running viewer's answer to the help host's calls: each goes to the viewer's window,
// which then comes to the front. Close all closes every window of the viewer and ends it,
// once the answer has gone out.

#include "ui/helphost/HelpHostCall.h"

class CHelpViewerWindow;

class CHelpViewerHost final : public IHelpHostTarget
{
public:
    explicit CHelpViewerHost(CHelpViewerWindow& window);

    bool DisplayTopic(const QString& file, const QString& topic, QString& message) override;
    bool HelpContext(const QString& file, quint32 nId, QString& message) override;
    bool KeywordLookup(const QString& file, const QString& keywords, QString& message) override;
    bool DisplayIndex(const QString& file, const QString& text, QString& message) override;
    bool DisplaySearch(const QString& words, QString& message) override;
    bool CloseAll(QString& message) override;

    // How long the viewer stays after Close all, so that its answer reaches the caller.
    static constexpr int kQuitDelayMs = 100;

private:
    // The window to the front, then the answer as it is.
    bool Shown(bool bOk);

    CHelpViewerWindow& m_window;
};
