#include "ui/mainwindow/CDocumentOpener.h"

#include "core/app/HelpViewerLaunch.h"
#include "platform/Platform.h"
#include "ui/helphost/CHelpHostClient.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QUrl>

namespace {

// The viewer started for a help file, else the desktop.
void StartViewerOrDesktop(const std::string& path, const std::string& resolved, bool bHelpFile,
    const std::string& strViewer, const CDocumentOpener::DesktopOpener& opener)
{
    std::string error;
    if (bHelpFile && StartHelpViewer({ FullPath(resolved) }, error, strViewer))
        return;
    if (opener) {
        opener(path);
        return;
    }
    // A missing file is simply not handed on.
    if (platform::FileCanBeOpened(resolved))
        QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(resolved)));
}

} // namespace

void CDocumentOpener::OpenDocument(const std::string& path) const
{
    const std::string resolved = platform::ResolvePath(path);
    const bool bHandOver = m_helpHost.has_value() || m_strHelpViewer.empty();
    const bool bHelpFile = IsHelpFile(resolved);
    if (!bHandOver || !bHelpFile || !QCoreApplication::instance()) {
        StartViewerOrDesktop(path, resolved, bHelpFile, m_strHelpViewer, m_opener);
        return;
    }
    // The window goes on at once; the viewer's answer, or that none runs, comes later.
    const HelpHostCall call { QStringLiteral("DisplayTopic"), QString::fromStdString(FullPath(resolved)), {}, 0 };
    CHelpHostClient(m_helpHost.value_or(HelpHostEndpoint {}))
        .SendLater(call, QCoreApplication::instance(),
            [path, resolved, viewer = m_strHelpViewer, opener = m_opener](
                CHelpHostClient::Outcome outcome, bool, const QString&) {
                if (outcome != CHelpHostClient::Outcome::Answered)
                    StartViewerOrDesktop(path, resolved, true, viewer, opener);
            });
}
