#include "ui/app/CT7HelperDlg.h"

#include "core/catalogue/HelpKeys.h"
#include "core/download/DownloadNames.h"
#include "core/download/ParseURL.h"
#include "ui/download/CHttpDownloadDlg.h"

// The download path of Copy: the index file named by the database first, whose first
// line gives the server folder, then the selected help file from that folder. Names from
// the database become file names in the installed folder only when they cannot lead out
// of it.

void CT7HelperDlg::DownloadHelpFile()
{
    CHttpDownloadDlg dlg;
    dlg.m_strLogoPath = m_strDataDir + "/BMP/MV.BMP";
    dlg.m_strCancelText = GetCommonText(1013);
    dlg.m_bAskBeforeReplace = false;

    // The caption is copied into the status line: a password in the URL is not shown.
    dlg.m_strUrl = GetSystemText(8000, 1);
    dlg.m_strCaption = "Download " + RedactUrlPassword(dlg.m_strUrl) + " ..";
    const std::string indexName = GetSystemText(8001, 1);
    const bool indexSafe = IsSafeFileName(indexName);
    const std::string index = GetInstalledFolder() + "/" + indexName;
    if (indexSafe) {
        dlg.m_strTargetPath = index;
        // An old index file must not stand in for one that could not be fetched.
        DeleteHelpFile(index);
        dlg.DoModal();
    }

    const int key = GetSelectedSourceKey();
    const std::string name = GetHelpFileName(key / 100, key % 100);
    if (IsSafeFileName(name)) {
        dlg.m_strCaption = "Download " + name + " ..";
        const std::string base = ReadDownloadBase(indexSafe ? index : std::string());
        dlg.m_strUrl = base + "/" + name;
        dlg.m_strTargetPath = GetInstalledFolder() + "/" + name;
        dlg.DoModal();
    }

    RefreshInstalledTree();
}

std::string CT7HelperDlg::ReadDownloadBase(const std::string& path)
{
    const std::string line = path.empty() ? std::string() : ReadFirstLine(path);
    if (line.size() > 10)
        return line;
    return GetSystemText(8002, 1);
}
