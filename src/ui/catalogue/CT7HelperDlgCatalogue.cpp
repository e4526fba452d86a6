#include "ui/app/CT7HelperDlg.h"

// The help-file catalogue's operations of the main dialog. Until the catalogue lands
// the trees stay empty and the commands do nothing.

void CT7HelperDlg::FindHelpSource() {}
std::string CT7HelperDlg::BrowseForFolder(const std::string&) { return {}; }
void CT7HelperDlg::RebuildHelpTree(QTreeWidget&, const std::string&) {}
void CT7HelperDlg::FillHelpGroup(QTreeWidget&, const std::string&, int) {}
void CT7HelperDlg::RemoveEmptyGroups(QTreeWidget&) {}
void CT7HelperDlg::InsertHelpItem(QTreeWidget&, QTreeWidgetItem*, const std::string&, int) {}
void CT7HelperDlg::AddDownloadGroup(QTreeWidget&, int) {}
void CT7HelperDlg::ShowDownloadList() {}
void CT7HelperDlg::RefreshSourceTree() {}
void CT7HelperDlg::RefreshInstalledTree() {}
void CT7HelperDlg::UpdateSourceButtons(int) {}
void CT7HelperDlg::UpdateInstalledButtons(int) {}
int CT7HelperDlg::GetSelectedSourceKey() const { return 0; }
int CT7HelperDlg::GetSelectedInstalledKey() const { return 0; }
bool CT7HelperDlg::SelectedSourceHasChildren() const { return false; }
bool CT7HelperDlg::SelectedInstalledHasChildren() const { return false; }
std::string CT7HelperDlg::GetSourceFolder() const { return m_strHelpSource; }
std::string CT7HelperDlg::GetInstalledFolder() const { return m_strDataDir + "/CHM"; }
void CT7HelperDlg::CopyHelpFiles(int) {}
void CT7HelperDlg::CopyAllFromSource() {}
void CT7HelperDlg::UpdateInstalledFromSource() {}
void CT7HelperDlg::DeleteHelpFiles(int) {}
void CT7HelperDlg::DeleteHelpFile(const std::string&) {}
void CT7HelperDlg::DeleteMatchingFiles(const std::string&, const std::string&, bool) {}
void CT7HelperDlg::OpenDocument(const std::string&) {}
void CT7HelperDlg::ShowInstalledMenu() {}
void CT7HelperDlg::ApplyDialogTexts() {}
void CT7HelperDlg::UpdateSourceLabel() {}
void CT7HelperDlg::OnSelChangedSource() {}
void CT7HelperDlg::OnSelChangedInstalled() {}
void CT7HelperDlg::OnOpenSource() {}
void CT7HelperDlg::OnOpenInstalled() {}
void CT7HelperDlg::OnDelete() {}
void CT7HelperDlg::OnCopy() {}
void CT7HelperDlg::OnRClickInstalled() {}
void CT7HelperDlg::OnCopyAll() {}
void CT7HelperDlg::OnDblClkSource() {}
void CT7HelperDlg::OnDblClkInstalled() {}
void CT7HelperDlg::OnBrowse() {}
void CT7HelperDlg::OnClickLogo() {}
void CT7HelperDlg::OnClickSourceLabel() {}
