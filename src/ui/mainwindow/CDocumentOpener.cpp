/*
 * Tries the help viewer first and falls back to the desktop when the file is no help file or the
 * viewer does not start.
 */
#include "ui/mainwindow/CDocumentOpener.h"

#include "core/app/HelpViewerLaunch.h"
#include "platform/Platform.h"

#include <QDesktopServices>
#include <QUrl>

void CDocumentOpener::OpenDocument(const std::string& path) const
{
    const std::string resolved = platform::ResolvePath(path);
    std::string error;
    if (IsHelpFile(resolved) && StartHelpViewer({ FullPath(resolved) }, error, m_strHelpViewer))
        return;
    // The replacement gets the path as given, not the resolved one.
    if (m_opener) {
        m_opener(path);
        return;
    }
    // A missing file is simply not handed on.
    if (platform::FileCanBeOpened(resolved))
        QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(resolved)));
}
