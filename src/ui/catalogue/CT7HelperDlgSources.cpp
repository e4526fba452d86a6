// Where the help files come from: the search at every set-up pass, Browse, a click on
// the source label (search again) and a click on a logo (the download list).

#include "ui/app/CT7HelperDlg.h"

#include "core/catalogue/HelpSourceSearch.h"
#include "core/data/CTextLookup.h"
#include "ui/res/Resource.h"

#include <QFileDialog>

void CT7HelperDlg::FindHelpSource()
{
    m_labelSource.ShowOnYellow("..Searching help files..");
    m_labelSource.repaint(); // the search blocks while discs and folders are probed
    const CTextLookup texts = Texts();
    m_strHelpSource = ::FindHelpSource(m_ini, texts).folder;
}

std::string CT7HelperDlg::BrowseForFolder(const std::string& title)
{
    if (m_picker)
        return m_picker(title);
    return QFileDialog::getExistingDirectory(nullptr, QString::fromStdString(title)).toStdString();
}

void CT7HelperDlg::OnBrowse()
{
    const std::string path = BrowseForFolder("");
    if (path.empty())
        return;
    m_bDownloadList = false;
    m_strHelpSource = path;
    m_ini.WriteString("DIR", "HELPSOURCE2", path);
    m_bBusy = true;
    RefreshWindow();
    m_bBusy = false;
}

void CT7HelperDlg::OnClickSourceLabel()
{
    m_ini.WriteString("DIR", "HELPSOURCE", "");
    SetTimer(kSetupTimerId, 100);
}

void CT7HelperDlg::OnClickLogo()
{
    ShowDownloadList();
}
