// What the buttons do with help files: copy, copy all, delete, open. Failures are not
// reported here: the installed tree is rebuilt afterwards and shows what is present.

#include "ui/app/CT7HelperDlg.h"

#include "core/app/HelpViewerLaunch.h"
#include "core/catalogue/CHelpCatalogue.h"
#include "core/catalogue/HelpFileOperations.h"
#include "core/data/CTextLookup.h"
#include "platform/Platform.h"

#include <QApplication>
#include <QDesktopServices>
#include <QUrl>

namespace {

// The wait cursor for the length of a blocking command.
class WaitCursor final
{
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

} // namespace

void CT7HelperDlg::ShowCopyProgress(const std::string& sourcePath)
{
    m_status.ShowOnYellow(GetCommonText(19020) + " " + sourcePath);
    m_status.repaint(); // the copy blocks the event loop
}

void CT7HelperDlg::OnCopy()
{
    m_bBusy = true;
    UpdateSourceButtons(0);
    UpdateInstalledButtons(0);
    if (!m_bDownloadList) {
        const WaitCursor wait;
        CopyHelpFiles(GetSelectedSourceKey());
    } else {
        DownloadHelpFile();
    }
    m_bBusy = false;
}

void CT7HelperDlg::CopyHelpFiles(int key)
{
    const CTextLookup texts = Texts();
    ::CopyHelpFiles(CHelpCatalogue(texts), key, GetSourceFolder(), GetInstalledFolder(),
        [this](const std::string& source) { ShowCopyProgress(source); });
    RefreshInstalledTree();
    m_status.ShowPlain("");
}

void CT7HelperDlg::OnCopyAll()
{
    m_bBusy = true;
    UpdateSourceButtons(0);
    UpdateInstalledButtons(0);
    {
        const WaitCursor wait;
        CopyAllFromSource();
        RefreshInstalledTree();
    }
    m_bBusy = false;
}

void CT7HelperDlg::CopyAllFromSource()
{
    ::CopyAllFromSource(
        GetSourceFolder(), GetInstalledFolder(), [this](const std::string& source) { ShowCopyProgress(source); });
}

void CT7HelperDlg::UpdateInstalledFromSource()
{
    ::UpdateInstalledFromSource(
        GetSourceFolder(), GetInstalledFolder(), [this](const std::string& source) { ShowCopyProgress(source); });
}

void CT7HelperDlg::OnDelete()
{
    DeleteHelpFiles(GetSelectedInstalledKey());
}

void CT7HelperDlg::DeleteHelpFiles(int key)
{
    const CTextLookup texts = Texts();
    ::DeleteHelpFiles(CHelpCatalogue(texts), key, GetInstalledFolder());
    RefreshInstalledTree();
    m_status.ShowPlain("");
}

void CT7HelperDlg::DeleteHelpFile(const std::string& path)
{
    ::DeleteHelpFile(path);
}

void CT7HelperDlg::DeleteMatchingFiles(const std::string& folder, const std::string& pattern, bool clearReadOnly)
{
    ::DeleteMatchingFiles(folder, pattern, clearReadOnly);
}

void CT7HelperDlg::OnOpenSource()
{
    OpenDocument(GetHelpKeyPath(GetSelectedSourceKey(), GetSourceFolder()));
}

void CT7HelperDlg::OnOpenInstalled()
{
    OpenDocument(GetHelpKeyPath(GetSelectedInstalledKey(), GetInstalledFolder()));
}

void CT7HelperDlg::OnDblClkSource()
{
    if (!m_bDownloadList && !IsGroupKey(GetSelectedSourceKey()))
        OnOpenSource();
}

void CT7HelperDlg::OnDblClkInstalled()
{
    if (!IsGroupKey(GetSelectedInstalledKey()))
        OnOpenInstalled();
}

void CT7HelperDlg::OpenDocument(const std::string& path)
{
    // A help file goes to the program's own viewer, in a process of its own, so that
    // nothing the file does can stop this window. Anything else, or no viewer, goes to the
    // desktop. The outcome is not examined either way.
    const std::string resolved = platform::ResolvePath(path);
    std::string error;
    if (IsHelpFile(resolved) && StartHelpViewer({ FullPath(resolved) }, error, m_strHelpViewer))
        return;
    if (m_opener) {
        m_opener(path);
        return;
    }
    // A missing file is simply not handed on.
    if (platform::FileCanBeOpened(resolved))
        QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(resolved)));
}
