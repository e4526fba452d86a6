// The window's title, captions and logos, and the source header label with the offer of
// the download list when no source holds help files.

#include "ui/app/CT7HelperDlg.h"

#include "core/details/VersionField.h"
#include "platform/Platform.h"
#include "ui/catalogue/CDlgInfo.h"
#include "ui/res/Resource.h"

void CT7HelperDlg::ApplyDialogTexts()
{
    setWindowTitle(QString::fromStdString(GetCommonText(19000) + " " + GetVersionField(platform::ProgramPath(), 1)));

    SetDlgItemText(IDCANCEL, GetCommonText(1003));
    const std::string open = GetCommonText(1026);
    SetDlgItemText(IDC_OPEN_SOURCE, open);
    SetDlgItemText(IDC_OPEN_INSTALLED, open);
    SetDlgItemText(IDC_COPY, GetCommonText(1017));
    SetDlgItemText(IDC_DELETE, GetCommonText(1016));
    SetDlgItemText(IDC_COPY_ALL, GetCommonText(19034));

    m_logoCompany.LoadFile(m_strDataDir + "/BMP/MV.BMP");
    m_logoProduct.LoadFile(m_strDataDir + "/BMP/TRVTLOGO0.bmp");

    // One level only; an existing folder or a missing data folder is passed over.
    platform::MakeDirectory(GetInstalledFolder());
}

void CT7HelperDlg::UpdateSourceLabel()
{
    if (m_treeSource.topLevelItemCount() > 0) {
        m_labelSource.ShowOnGreen(GetCommonText(19002) + ": " + GetSourceFolder());
        EnableDlgItem(IDC_COPY_ALL, true);
        return;
    }
    EnableDlgItem(IDC_COPY_ALL, false);
    if (m_bDownloadList) {
        m_labelSource.ShowOnRed(GetCommonText(19050));
        return;
    }

    InfoRequest request;
    request.strMessage = "\n" + GetCommonText(19300) + "\n\n" + GetCommonText(19301);
    request.strOkText = GetConstText(35101);
    request.strCancelText = GetConstText(35100);
    request.crBack = kColorYellow;
    CDlgInfo dlg(this);
    dlg.SetRequest(&request);
    if (dlg.DoModal() == IDOK)
        ShowDownloadList();
    else
        m_labelSource.ShowOnRed(GetCommonText(19050));
}
