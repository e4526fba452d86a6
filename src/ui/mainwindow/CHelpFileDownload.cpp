/*
 * Runs the core's download sequence for one key and carries out each step in a modal dialog, whose
 * result becomes the outcome handed back to the core.
 */
#include "ui/mainwindow/CHelpFileDownload.h"

#include "core/catalogue/HelpDownload.h"
#include "core/data/CTextLookup.h"
#include "ui/download/CHttpDownloadDlg.h"
#include "ui/res/Resource.h"

CHelpFileDownload::CHelpFileDownload(const CTextLookup& texts, std::string dataDir)
    : m_texts(texts)
    , m_strDataDir(std::move(dataDir))
{
}

void CHelpFileDownload::Run(int key, const std::string& installedFolder) const
{
    // One dialog serves every step: what is set here holds throughout, while the callback
    // overwrites caption, address, target and check before each run.
    CHttpDownloadDlg dlg;
    dlg.m_strLogoPath = m_strDataDir + "/BMP/MV.BMP";
    dlg.m_strCancelText = m_texts.GetCommonText(1013);
    dlg.m_bAskBeforeReplace = false;

    ::DownloadHelpFiles(m_texts, { key }, installedFolder, [&dlg](const HelpDownloadStep& step) {
        dlg.m_strCaption = step.request.strCaption;
        dlg.m_strUrl = step.request.strUrl;
        dlg.m_strTargetPath = step.request.strTargetPath;
        dlg.m_check = step.request.check;
        // Off for a checksum step, on otherwise.
        dlg.m_bReportFailure = !step.bChecksums;
        // An abort in the dialog does not stop the sequence: the window goes on as it always did.
        return dlg.DoModal() == IDOK ? TransferOutcome::Done : TransferOutcome::Failed;
    });
}
