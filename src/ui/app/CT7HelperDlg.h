#pragma once

// The program's one window: two trees of help files (the source on the left, the
// installed ones on the right), coloured header labels and a status line. It chooses
// the data folder, opens the suite's database and configuration file, and runs its
// set-up pass from a one-shot timer once it has painted. This file holds the window's
// members, its lifecycle, its message map and every handler; the handlers leave the work
// to the parts in ui/mainwindow (the trees, the source, the document opener, the context
// menu, the download offer and the download) and to the core.

#include "core/installation/CInstallation.h"
#include "ui/app/CBusyGuard.h"
#include "ui/controls/CColorStaticST.h"
#include "ui/controls/CDIBStatic.h"
#include "ui/mainwindow/CDatabaseProblem.h"
#include "ui/mainwindow/CDocumentOpener.h"
#include "ui/mainwindow/CHelpSourceChooser.h"
#include "ui/mainwindow/CHelpTree.h"
#include "ui/mainwindow/CTreeColours.h"

#include <QDialog>
#include <QIcon>
#include <QTreeWidget>

#include <map>
#include <memory>
#include <string>

class CTextLookup;
class QKeyEvent;
class QTimer;

class CT7HelperDlg final : public QDialog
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

    // Lays the window out at its template size, or scaled down as a whole when that does
    // not fit freeArea (a screen's free area) with the window's frame.
    void FitToScreenArea(const QRect& freeArea);

    QWidget* GetDlgItem(int nID) const;
    void SetDlgItemText(int nID, const std::string& text);
    void EnableDlgItem(int nID, bool enable);

    // Installation paths.
    std::string FindDataFolder() const;
    std::string GetDatabasePath() const;
    std::string GetDataDir() const;

    // Text lookups in the suite's database.
    std::string GetCommonText(int nNumber);
    std::string GetConstText(int nNumber);
    std::string GetSystemText(int nNumber, int nField);
    // The caption of control nID: text nNumber of the database, or the template's own where
    // no database is open to look it up.
    std::string GetCaptionText(int nID, int nNumber);

    // Help-file sources.
    void FindHelpSource();

    // Help-file trees.
    std::string GetHelpKeyPath(int key, const std::string& folder);
    void ShowDownloadList();
    void RefreshSourceTree();
    void RefreshInstalledTree();
    void UpdateSourceButtons(int key);
    void UpdateInstalledButtons(int key);
    int GetSelectedSourceKey() const;
    int GetSelectedInstalledKey() const;
    std::string GetSourceFolder() const;
    std::string GetInstalledFolder() const;

    // Help-file operations.
    void CopyHelpFiles(int key);
    // The download list's Copy of the file or group with this key.
    void DownloadHelpFile(int key);
    std::string ReadDownloadBase(const std::string& path);
    void CopyAllFromSource();
    void UpdateInstalledFromSource();
    void DeleteHelpFiles(int key);
    void OpenDocument(const std::string& path);

    // The installed tree's context menu.
    void ShowInstalledMenu();

    // Header and the source label with the download offer.
    void ApplyDialogTexts();
    void UpdateSourceLabel();

    // Handlers, named after the messages they answer.
    bool OnInitDialog();
    void OnTimer(int nIDEvent);
    void OnClose();
    void OnOK();
    void OnCancel();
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
    using DocumentOpener = CDocumentOpener::DesktopOpener;
    using FolderPicker = CHelpSourceChooser::FolderPicker;
    using FolderQuestion = CHelpSourceChooser::FolderQuestion;
    void SetDocumentOpener(DocumentOpener opener) { m_documents.SetDesktopOpener(std::move(opener)); }
    void SetHelpViewer(std::string program) { m_documents.SetHelpViewer(std::move(program)); }
    void SetFolderPicker(FolderPicker picker) { m_sources.SetFolderPicker(std::move(picker)); }
    // Holds the end of the fills of the tree with this id (1001 or 1003): its items go in,
    // the fill stays under way until released.
    void HoldFill(int nTreeID, bool bHold);

    // Read access for tests.
    // Busy: a busy command, or work of one that goes on from the event loop (the set-up
    // pass and the refills of Copy, Copy all and Browse until their trees are filled).
    bool IsBusy() const { return m_bBusy || m_nBusyHolds > 0; }
    // A tree is being filled.
    bool IsFilling() const { return m_sourceTree.IsFilling() || m_installedTree.IsFilling(); }
    bool IsDownloadList() const { return m_bDownloadList; }
    int GetLanguage() const { return m_installation.m_nLanguage; }
    CADODatabase& Database() { return m_installation.m_database; }
    CIniFile& Ini() { return m_installation.m_ini; }

    // QDialog's own accept/reject paths (Enter, Escape) lead to OnOK and OnCancel.
    void accept() override;
    void reject() override;
    int exec() override;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateControls();
    void LayOutControls();
    QMargins ExpectedFrame() const;
    void CentreOnScreen(const QRect& freeArea);
    void WireMessageMap();
    // Tab goes down the left column, then down the right one, then to Close.
    void ApplyTabOrder();
    // Names for screen readers, and a name for each button whose caption is blank.
    void NameControls();
    void NameBlankButton(int nID);
    // Keys the trees handle for the window: Return opens, the Menu key and Shift+F10
    // open the installed tree's menu.
    bool HandleTreeKey(QObject* watched, const QKeyEvent& event);
    // Without a database every text is blank: say why, on stderr at once and in a
    // message when the window is up.
    void CheckDatabase();
    void ShowDatabaseProblem();
    void KeepSelectionsVisible();
    // The set-up pass after the source is known: texts, logos, variant names, both trees;
    // then runs once both are filled (dropped, unrun, when a newer pass replaces this one).
    void RefreshWindow(CHelpTree::Done then);
    // The window stays busy while a copy of the hold lives.
    class BusyHold;
    std::shared_ptr<BusyHold> HoldBusy();
    // Keeps the window busy until the installed tree is filled.
    void StayBusyUntilInstalledFilled();
    // A side acts once its tree is filled. The source side waits as well while a pass fills
    // the installed tree first: its items are not yet those of the pass.
    bool IsSourceSideReady() const { return !m_sourceTree.IsFilling() && !m_bSourceRefillDue; }
    bool IsInstalledSideReady() const { return !m_installedTree.IsFilling(); }
    // Open, Copy, Copy all, Open and Delete off, as nothing of a pass can be acted on before
    // its trees are in.
    void DisableTreeButtons();
    // A side that became ready takes a selection made while it was not.
    void FollowSourceSelection();
    void FollowInstalledSelection();
    void StopFills();
    CTextLookup Texts();
    // Buttons and status line for the item with key just selected in tree.
    void ShowSelection(
        const CHelpTree& tree, int key, const std::string& folder, void (CT7HelperDlg::*updateButtons)(int));
    void ShowCopyProgress(const std::string& sourcePath);
    // Copy and Copy all leave nothing selected in the source tree, as their buttons say.
    void DropSourceSelection();

    // Members, in the order of the original class. The installation holds the configuration
    // file m_ini, the data folder m_strDataDir, the database m_database and the language
    // m_nLanguage, as the command line and the viewer hold theirs.
    bool m_bBusy = false;
    bool m_bDownloadList = false;
    CInstallation m_installation;
    CDIBStatic m_logoProduct;
    CDIBStatic m_logoCompany;
    CColorStaticST m_status;
    CColorStaticST m_labelInstalled;
    CColorStaticST m_labelSource;
    QTreeWidget m_treeSource;
    QTreeWidget m_treeInstalled;
    QIcon m_hIcon;
    std::string m_strHelpSource;
    CHelpTree::VariantLabels m_strVariantLabel;

    // Holds on busy of work that outlives its handler; counted, as such work may end in any
    // order, even inside a busy command's modal loop.
    int m_nBusyHolds = 0;
    // Busy from the initialisation to the end of the first set-up pass.
    std::shared_ptr<BusyHold> m_setUpPending;
    // Set-up passes started: a pass whose trees are asked for anew by a newer one stops.
    unsigned m_nPass = 0;
    // A pass fills the source tree once the installed tree is in.
    bool m_bSourceRefillDue = false;
    CHelpTree m_sourceTree { m_treeSource };
    CHelpTree m_installedTree { m_treeInstalled };
    CTreeColours m_sourceColours { m_treeSource };
    CTreeColours m_installedColours { m_treeInstalled };
    CHelpSourceChooser m_sources { m_installation.m_ini };
    CDocumentOpener m_documents;
    bool m_bCreated = false;
    std::optional<CDatabaseProblem> m_databaseProblem;
    bool m_bPlaced = false;
    std::map<int, QWidget*> m_controls;
    std::map<int, QTimer*> m_timers;
};
