#include "ui/app/CT7HelperDlg.h"

#include "core/data/CTextLookup.h"
#include "core/download/HelpDownload.h"
#include "ui/download/CHttpDownloadDlg.h"
#include "ui/res/Resource.h"

// The download path of Copy: the index file named by the database first, whose first
// line gives the server folder, then the selected help file from that folder (the core's
// two-step download, each transfer in the download dialog). Failures are the dialog's to
// show; the rebuilt installed tree shows what arrived.

void CT7HelperDlg::DownloadHelpFile()
{
    CHttpDownloadDlg dlg;
    dlg.m_strLogoPath = m_strDataDir + "/BMP/MV.BMP";
    dlg.m_strCancelText = GetCommonText(1013);
    dlg.m_bAskBeforeReplace = false;

    const CTextLookup texts = Texts();
    ::DownloadHelpFiles(texts, { GetSelectedSourceKey() }, GetInstalledFolder(), [&dlg](const HelpDownloadStep& step) {
        dlg.m_strCaption = step.request.strCaption;
        dlg.m_strUrl = step.request.strUrl;
        dlg.m_strTargetPath = step.request.strTargetPath;
        // An abort in the dialog does not stop the sequence: the window goes on as it always did.
        return dlg.DoModal() == IDOK ? TransferOutcome::Done : TransferOutcome::Failed;
    });

    RefreshInstalledTree();
}

std::string CT7HelperDlg::ReadDownloadBase(const std::string& path)
{
    return ::ReadDownloadBase(path, Texts());
}
