#pragma once

// The program's one window: two trees of help files (the source on the left, the
// installed ones on the right), coloured header labels and a status line. It chooses
// the data folder, opens the suite's database and configuration file, and runs its
// set-up pass from a one-shot timer once it has painted. The catalogue operations live
// in ui/catalogue, the download in ui/download.

#include "core/app/CIniFile.h"
#include "core/data/CADODatabase.h"
#include "ui/controls/CColorStaticST.h"
#include "ui/controls/CDIBStatic.h"

#include <QDialog>
#include <QIcon>
#include <QTreeWidget>

#include <array>
#include <functional>
#include <map>
#include <string>

class CTextLookup;
class QTimer;

class CT7HelperDlg : public QDialog
{
    Q_OBJECT

public:
    explicit CT7HelperDlg(QWidget* pParent = nullptr);
    ~CT7HelperDlg() override;

    // Creates the window's controls and runs initialisation, as the modal run does
    // before its loop; exec() and show() call it on first use.
    void Create();

    // Window timers by id, as SetTimer/KillTimer: arming an id again replaces it.
    void SetTimer(int nIDEvent, int nElapse);
    void KillTimer(int nIDEvent);
    bool IsTimerArmed(int nIDEvent) const;

    QWidget* GetDlgItem(int nID) const;
    void SetDlgItemText(int nID, const std::string& text);
    void EnableDlgItem(int nID, bool enable);

    // Installation paths.
    std::string FindDataFolder() const;
    std::string GetParentFolder(const std::string& path) const;
    std::string GetSiblingPath(const std::string& path, const std::string& name) const;
    bool PathExists(const std::string& path) const;
    std::string GetDatabasePath() const;
    std::string GetDataDir() const;

    // Text lookups in the suite's database.
    std::string GetLocalizedText(int nCategory, int nNumber);
    std::string GetCommonText(int nNumber);
    std::string GetConstText(int nNumber);
    std::string GetSystemText(int nNumber, int nField);
    int GetSystemValue(int nNumber);

    // Help-file sources.
    void FindHelpSource();
    std::string BrowseForFolder(const std::string& title);

    // Catalogue entries and help-file names.
    std::string GetHelpEntryName(int n);
    std::string GetHelpBaseName(int n);
    std::string GetHelpKeyPath(int key, const std::string& folder);

    // Help-file lists and trees.
    void RebuildHelpTree(QTreeWidget& tree, const std::string& folder);
    void FillHelpGroup(QTreeWidget& tree, const std::string& folder, int n);
    void RemoveEmptyGroups(QTreeWidget& tree);
    void InsertHelpItem(QTreeWidget& tree, QTreeWidgetItem* parent, const std::string& text, int key);
    void AddDownloadGroup(QTreeWidget& tree, int n);
    void ShowDownloadList();
    void RefreshSourceTree();
    void RefreshInstalledTree();
    void UpdateSourceButtons(int key);
    void UpdateInstalledButtons(int key);
    int GetSelectedSourceKey() const;
    int GetSelectedInstalledKey() const;
    bool SelectedSourceHasChildren() const;
    bool SelectedInstalledHasChildren() const;
    std::string GetSourceFolder() const;
    std::string GetInstalledFolder() const;

    // Help-file operations.
    void CopyHelpFiles(int key);
    void DownloadHelpFile();
    std::string ReadDownloadBase(const std::string& path);
    void CopyAllFromSource();
    void UpdateInstalledFromSource();
    void DeleteHelpFiles(int key);
    void DeleteHelpFile(const std::string& path);
    void DeleteMatchingFiles(const std::string& folder, const std::string& pattern, bool clearReadOnly);
    void OpenDocument(const std::string& path);

    // The installed tree's context menu.
    void ShowInstalledMenu();

    // Header, status line and the download offer.
    void ApplyDialogTexts();
    void UpdateSourceLabel();

    // Handlers, named after the messages they answer.
    bool OnInitDialog();
    void OnTimer(int nIDEvent);
    void OnSysCommand(unsigned nID, long lParam);
    void OnPaint();
    QIcon OnQueryDragIcon() const;
    void OnClose();
    void OnOK();
    void OnCancel();
    void OnRButtonDown();
    void OnSelChangedSource();
    void OnSelChangedInstalled();
    void OnOpenSource();
    void OnOpenInstalled();
    void OnDelete();
    void OnCopy();
    void OnRClickInstalled();
    void OnCopyAll();
    void OnDblClkSource();
    void OnDblClkInstalled();
    void OnBrowse();
    void OnClickLogo();
    void OnClickSourceLabel();

    // Test seams: what opens a document, which program shows help files (empty: t7helpview
    // where it is found) and what picks a folder.
    using DocumentOpener = std::function<void(const std::string& path)>;
    using FolderPicker = std::function<std::string(const std::string& title)>;
    void SetDocumentOpener(DocumentOpener opener) { m_opener = std::move(opener); }
    void SetHelpViewer(std::string program) { m_strHelpViewer = std::move(program); }
    void SetFolderPicker(FolderPicker picker) { m_picker = std::move(picker); }

    // Read access for tests and the catalogue code.
    bool IsBusy() const { return m_bBusy; }
    bool IsDownloadList() const { return m_bDownloadList; }
    int GetLanguage() const { return m_nLanguage; }
    CADODatabase& Database() { return m_database; }
    CIniFile& Ini() { return m_ini; }

protected:
    void DoDataExchange();

    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

public:
    // QDialog's own accept/reject paths (Enter, Escape) lead to OnOK and OnCancel.
    void accept() override;
    void reject() override;
    int exec() override;

protected:
    // Members, in the order of the original class.
    bool m_bBusy = false;
    bool m_bDownloadList = false;
    CIniFile m_ini;
    std::string m_strDataDir;
    CDIBStatic m_logoProduct;
    CDIBStatic m_logoCompany;
    CColorStaticST m_status;
    CColorStaticST m_labelInstalled;
    CColorStaticST m_labelSource;
    QTreeWidget m_treeSource;
    QTreeWidget m_treeInstalled;
    QIcon m_hIcon;
    CADODatabase m_database;
    std::string m_strHelpSource;
    std::array<std::string, 10> m_strVariantLabel;
    int m_nLanguage = 1;

private:
    void CreateControls();
    void WireMessageMap();
    // The set-up pass after the source is known: texts, logos, variant names, both trees.
    void RefreshWindow();
    CTextLookup Texts();
    void ShowCopyProgress(const std::string& sourcePath);

    bool m_bCreated = false;
    std::map<int, QWidget*> m_controls;
    std::map<int, QTimer*> m_timers;
    DocumentOpener m_opener;
    std::string m_strHelpViewer;
    FolderPicker m_picker;
};
