#pragma once

// The modal dialog that fetches one file by an HTTP or HTTPS GET into a local file. It
// shows an animation, a status line, a percent bar, the rate and the time left while a
// worker thread runs the transfer (CHttpTransfer); the dialog itself only starts the
// worker, passes on the user's wish to abort, and ends when the worker reports that it
// has finished: IDOK when the whole file arrived, IDCANCEL in every other case.
//
// The set-up before the transfer is the core's (PrepareDownload), as for the command line.
// The worker never touches a widget: each display call it makes is queued to the
// dialog's thread, and its end arrives as a posted event. DoModal may run again on the
// same object; the abort flag and the finished flag keep their values from run to run, and
// a failure shown by one run is not shown again by the next.

#include "core/download/CDownloadFile.h"
#include "core/download/DownloadSetup.h"
#include "core/download/IDownloadDisplay.h"
#include "ui/controls/CCaptionedLabel.h"
#include "ui/controls/CColorStaticST.h"
#include "ui/controls/CDIBStatic.h"
#include "ui/download/CAnimateCtrl.h"

#include <QDialog>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <thread>

class CHttpTransfer;

class CHttpDownloadDlg : public QDialog, public IDownloadDisplay
{
    Q_OBJECT

public:
    // The worker's end of a run; a failure's text is in m_strError.
    static const QEvent::Type WM_TRANSFER_DONE;

    explicit CHttpDownloadDlg(QWidget* pParent = nullptr);
    ~CHttpDownloadDlg() override;

    // Runs the dialog until its transfer has ended: IDOK when the file was fetched
    // completely, IDCANCEL otherwise.
    int DoModal();

    // Filled in between construction and DoModal.
    std::string m_strCaption;
    std::string m_strUrl;
    std::string m_strTargetPath;
    std::string m_strLogoPath;
    std::string m_strCancelText;
    bool m_bAskBeforeReplace = true;
    // What the complete file must pass before it replaces the target (none: any may).
    DownloadCheck m_check;
    // A failure shows its message; off for a transfer whose failure is no news (a list of
    // checksums that a server need not have).
    bool m_bReportFailure = true;
    // How to reach the server; an empty agent is the application's name.
    DownloadSettings m_settings;

    // The display, called by the worker from its thread.
    void PlayAnimation() override;
    void ShowStatus(const std::string& label, const std::string& value) override;
    void ShowStatusText(const std::string& text) override;
    void ShowCaptionAsStatus() override;
    void SetProgressRange(int lower, int upper) override;
    void SetPercent(int percent) override;
    void ShowRate(double bytesPerMs) override;
    void ShowTimeLeft(std::uint64_t seconds, std::uint64_t copied, std::uint64_t total) override;
    bool AskLogin(LoginRequest& request) override;
    void TransferDone(TransferEnd end, const std::string& error) override;

    // Read access for tests.
    QWidget* GetDlgItem(int nID) const;
    const std::string& GetError() const { return m_strError; }
    const std::string& GetServer() const { return m_prepared.settings.strServer; }
    const std::string& GetObject() const { return m_prepared.settings.strObject; }
    const std::string& GetFileName() const { return m_prepared.strFileName; }
    std::uint16_t GetPort() const { return m_prepared.settings.nPort; }
    std::uint32_t GetServiceType() const { return m_prepared.settings.dwServiceType; }
    bool IsAbortRequested() const { return m_bAbort; }
    bool IsFinished() const { return m_bFinished; }

protected:
    virtual bool OnInitDialog();
    virtual void OnCancel();
    void OnClose();
    void OnDestroy();
    void OnTransferDone(TransferEnd end);

    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

public:
    // Escape is the abort; Enter never ends the dialog while a transfer may run.
    void reject() override;
    void accept() override;

private:
    void CreateControls();
    void NameControls();
    // The controls as a freshly created window shows them.
    void ResetControls();
    void EndDialog(int nResult);
    int MessageBox(const std::string& text, bool yesNo);
    // A run's failure: kept for GetError and shown, unless an earlier run showed the same.
    void ShowFailure(const std::string& text);

    CDIBStatic m_logo;
    CColorStaticST m_statusText;
    CCaptionedLabel m_rateText;
    CCaptionedLabel m_timeLeftText;
    QProgressBar m_progress;
    CColorStaticST m_fileText;
    CAnimateCtrl m_animation;

    std::string m_strError;
    // The last failure shown, by any run of the object.
    std::string m_strFailureShown;
    // The run's address parts, file and settings, as the core prepared them.
    PreparedDownload m_prepared;
    // Stands for the session, connection and request of the run.
    std::unique_ptr<CHttpTransfer> m_pTransfer;
    std::atomic<bool> m_bAbort { false };
    bool m_bFinished = false;
    CDownloadFile m_file;

    QPushButton m_buttonOk;
    QPushButton m_buttonCancel;
    QGroupBox m_group;
    std::map<int, QWidget*> m_controls;
    int m_nResult = 0;
    bool m_bEnded = false;
    bool m_bInModalLoop = false;
    // Last, so that it is joined before anything it uses goes.
    std::jthread m_worker;
};
