#include "ui/download/CHttpDownloadDlg.h"

#include "core/download/CHttpTransfer.h"
#include "core/download/DownloadNames.h"
#include "core/download/DownloadProgress.h"
#include "ui/download/CLoginDlg.h"
#include "ui/res/DialogTemplate.h"
#include "ui/res/Resource.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QMessageBox>
#include <QMetaObject>

#include <chrono>
#include <future>
#include <optional>
#include <system_error>

namespace {

// Template 132 in dialog units.
constexpr int kTemplateWidth = 328;
constexpr int kTemplateHeight = 185;

// Takes the outcome from the worker to the dialog's thread. Once posted it belongs to Qt's event
// queue, which deletes it after delivery.
class CTransferDoneEvent final : public QEvent
{
public:
    explicit CTransferDoneEvent(TransferEnd end)
        : QEvent(CHttpDownloadDlg::WM_TRANSFER_DONE)
        , m_end(end)
    {
    }
    TransferEnd m_end;
};

std::string ApplicationName()
{
    const std::string name = QCoreApplication::applicationName().toStdString();
    return name.empty() ? std::string("T7Helper") : name;
}

} // namespace

// The private message after WM_APP, as the worker posts it.
const QEvent::Type CHttpDownloadDlg::WM_TRANSFER_DONE = static_cast<QEvent::Type>(QEvent::User + 1);

// The controls are members and also children of the dialog. Members are destroyed before the
// QWidget base, so each has left the child list by the time Qt deletes the remaining children.
CHttpDownloadDlg::CHttpDownloadDlg(QWidget* pParent)
    : QDialog(pParent)
    , m_logo(this)
    , m_statusText(this)
    , m_rateText(this)
    , m_timeLeftText(this)
    , m_progress(this)
    , m_fileText(this)
    , m_animation(this)
    , m_buttonOk(QStringLiteral("OK"), this)
    , m_buttonCancel(this)
    , m_group(this)
{
    // Caption, close box and a fixed frame.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // Set before CreateControls, which measures its dialog units from this font.
    setFont(DialogFont());
    CreateControls();
}

CHttpDownloadDlg::~CHttpDownloadDlg()
{
    // Normally the run's teardown has joined the worker already; this is the last guard
    // (the worker joins as it goes).
    if (m_worker.joinable())
        m_bAbort = true;
}

void CHttpDownloadDlg::CreateControls()
{
    const DialogUnits units(font());
    setFixedSize(units.Size(kTemplateWidth, kTemplateHeight));

    const struct
    {
        int id;
        QWidget* widget;
        QRect rect;
    } controls[] = {
        { IDOK, &m_buttonOk, units.Rect(302, 129, 19, 14) },
        { IDCANCEL, &m_buttonCancel, units.Rect(206, 158, 116, 21) },
        { IDC_ANIMATION, &m_animation, units.Rect(7, 7, 314, 30) },
        { IDC_PROGRESS, &m_progress, units.Rect(7, 42, 314, 9) },
        { IDC_STATUS_TEXT, &m_statusText, units.Rect(7, 58, 314, 17) },
        { IDC_FILE_TEXT, &m_fileText, units.Rect(7, 80, 314, 17) },
        { -1, &m_group, units.Rect(7, 99, 196, 79) },
        { IDC_DOWNLOAD_LOGO, &m_logo, units.Rect(207, 109, 114, 38) },
        { IDC_TIME_LEFT, &m_timeLeftText, units.Rect(13, 113, 184, 24) },
        { IDC_RATE, &m_rateText, units.Rect(13, 146, 184, 24) },
    };
    for (const auto& control : controls) {
        control.widget->setGeometry(control.rect);
        control.widget->setObjectName(QString::number(control.id));
        // The group box has no number of its own, so GetDlgItem cannot find it.
        if (control.id != -1)
            m_controls[control.id] = control.widget;
    }
    // The group box is only a frame behind the two figures.
    m_group.lower();

    m_buttonOk.setDefault(true);
    m_buttonOk.setVisible(false);
    // With the focus on it, an auto-default button is the one Enter presses.
    m_buttonCancel.setAutoDefault(true);
    m_progress.setTextVisible(false);
    for (CColorStaticST* text : { &m_statusText, &m_fileText })
        text->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    for (QLabel* text : { &m_timeLeftText, &m_rateText }) {
        text->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        text->setAlignment(Qt::AlignCenter);
        text->setTextFormat(Qt::PlainText);
    }
    connect(&m_buttonCancel, &QPushButton::clicked, this, [this] { OnCancel(); });
    NameControls();
}

void CHttpDownloadDlg::NameControls()
{
    // For screen readers: each figure's text follows its caption.
    m_progress.setAccessibleName(tr("Download progress"));
    m_statusText.setAccessibleName(tr("Status"));
    m_fileText.setAccessibleName(tr("File"));
    m_timeLeftText.setAccessibleName(tr("Time left"));
    m_rateText.setAccessibleName(tr("Transfer rate"));
    m_animation.setAccessibleName(tr("Download animation"));
    m_logo.setAccessibleName(tr("Logo"));
    m_group.setAccessibleName(tr("Time left and transfer rate"));
    m_buttonCancel.setAccessibleName(tr("Cancel"));
}

// Null for a number that is not in the table of CreateControls.
QWidget* CHttpDownloadDlg::GetDlgItem(int nID) const
{
    const auto it = m_controls.find(nID);
    return it == m_controls.end() ? nullptr : it->second;
}

void CHttpDownloadDlg::ResetControls()
{
    setWindowTitle(QString());
    m_animation.Close();
    m_progress.setRange(0, 100);
    m_progress.setValue(0);
    for (CColorStaticST* text : { &m_statusText, &m_fileText }) {
        text->SetColors(kSystemColor, kSystemColor);
        text->clear();
    }
    m_timeLeftText.clear();
    m_rateText.clear();
    m_buttonCancel.setText(QString());
    m_buttonCancel.setEnabled(true);
}

// OnInitDialog can already end the run, for example when the target file cannot be opened; the
// loop is then never entered, but OnDestroy still clears up. The result starts as IDCANCEL, so a
// loop that stops without EndDialog counts as cancelled.
int CHttpDownloadDlg::DoModal()
{
    m_nResult = IDCANCEL;
    m_bEnded = false;
    ResetControls();
    OnInitDialog();
    if (!m_bEnded) {
        m_bInModalLoop = true;
        QDialog::exec();
        m_bInModalLoop = false;
    }
    OnDestroy();
    return m_nResult;
}

// Before the loop runs, only the result and the flag are recorded, and DoModal reads them.
// QDialog::done is for a running loop.
void CHttpDownloadDlg::EndDialog(int nResult)
{
    m_nResult = nResult;
    m_bEnded = true;
    if (m_bInModalLoop)
        QDialog::done(nResult);
}

int CHttpDownloadDlg::MessageBox(const std::string& text, bool yesNo)
{
    QMessageBox box(QMessageBox::NoIcon, QString::fromStdString(ApplicationName()), QString::fromStdString(text),
        yesNo ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok, this);
    // Keeps Qt from reading a path or an error text as rich text.
    box.setTextFormat(Qt::PlainText);
    return box.exec();
}

void CHttpDownloadDlg::ShowFailure(const std::string& text)
{
    m_strError = text;
    if (!m_bReportFailure)
        return;
    // The runs of one object are one Copy, the index file and then the help file: a server
    // out of reach fails both alike, and one message says so.
    if (text == m_strFailureShown)
        return;
    m_strFailureShown = text;
    MessageBox(text, false);
}

bool CHttpDownloadDlg::OnInitDialog()
{
    m_animation.Open(IDR_DOWNLOAD_AVI);

    DownloadSettings reach = m_settings;
    if (reach.strAgent.empty())
        reach.strAgent = ApplicationName();
    const ReplaceQuestion askReplace = [this](const std::string&) {
        const std::string question = "The file '" + m_strTargetPath + "' already exists.\nDo you want to replace it?";
        return MessageBox(question, true) == QMessageBox::Yes;
    };
    m_prepared = PrepareDownload({ m_strCaption, m_strUrl, m_strTargetPath, m_check }, reach, m_file,
        m_bAskBeforeReplace ? askReplace : ReplaceQuestion());
    m_strUrl = m_prepared.strUrl;
    switch (m_prepared.result) {
    case PreparedDownload::Result::Ready:
        break;
    case PreparedDownload::Result::OpenFailed:
        ShowFailure(m_prepared.strError);
        EndDialog(IDCANCEL);
        return true;
    case PreparedDownload::Result::SeekFailed:
        ShowFailure(m_prepared.strError + "\n");
        EndDialog(IDCANCEL);
        return true;
    case PreparedDownload::Result::BadUrl:
    case PreparedDownload::Result::Declined:
        EndDialog(IDCANCEL);
        return true;
    }

    m_fileText.ShowOnYellow(m_prepared.strFileName + " --- " + m_prepared.settings.strServer);
    m_pTransfer = std::make_unique<CHttpTransfer>(m_prepared.settings, m_file, *this, m_bAbort);
    try {
        m_worker = std::jthread([this] { m_pTransfer->RunTransfer(); });
    } catch (const std::system_error&) {
        m_pTransfer.reset();
        m_file.Discard();
        EndDialog(IDCANCEL);
        return true;
    }

    setWindowTitle(QString::fromStdString(m_strCaption));
    m_logo.LoadFile(m_strLogoPath);
    m_buttonCancel.setText(QString::fromStdString(m_strCancelText));
    // An empty name lets the caption speak for the button.
    m_buttonCancel.setAccessibleName(m_strCancelText.empty() ? tr("Cancel") : QString());
    m_buttonCancel.setFocus();
    return true;
}

void CHttpDownloadDlg::OnCancel()
{
    // The worker sees the flag at its next check and ends the run; the dialog waits.
    m_bAbort = true;
    m_buttonCancel.setEnabled(false);
    m_statusText.ShowOnYellow("Aborting transfer");
}

void CHttpDownloadDlg::OnClose()
{
    // Once finished, the default handling of a dialog's close is its cancel command, which
    // here is the abort as well.
    OnCancel();
}

// Escape arrives here. The base class would close the dialog at once, while the worker is still
// running.
void CHttpDownloadDlg::reject()
{
    OnCancel();
}

// Empty, so that Qt's own accept path cannot end the dialog; IDOK comes only from OnTransferDone.
void CHttpDownloadDlg::accept() { }

void CHttpDownloadDlg::closeEvent(QCloseEvent* event)
{
    // Ignoring the event keeps the window open until the worker has reported its end.
    event->ignore();
    OnClose();
}

bool CHttpDownloadDlg::event(QEvent* event)
{
    if (event->type() == WM_TRANSFER_DONE) {
        // The cast relies on this event type being posted only as a CTransferDoneEvent.
        OnTransferDone(static_cast<CTransferDoneEvent*>(event)->m_end);
        return true;
    }
    return QDialog::event(event);
}

void CHttpDownloadDlg::OnTransferDone(TransferEnd end)
{
    m_bFinished = true;
    m_animation.Stop();
    if (m_bAbort) {
        EndDialog(IDCANCEL);
    } else if (end == TransferEnd::Failed) {
        ShowFailure(m_strError);
        EndDialog(IDCANCEL);
    } else {
        EndDialog(IDOK);
    }
}

void CHttpDownloadDlg::OnDestroy()
{
    if (m_worker.joinable()) {
        // A loop ended from outside (the application quitting, say) does not wait for a
        // whole transfer: the worker is told to stop as if the user had aborted.
        if (!m_bEnded)
            m_bAbort = true;
        // The join comes before the rest of the cleanup because until it returns the worker may
        // use m_pTransfer and m_file and queue further calls. A worker waiting in AskLogin gets
        // out by itself once m_bAbort is set.
        m_worker.join();
    }
    // What the worker queued for a window that is gone must not reach the next run.
    QCoreApplication::removePostedEvents(this);
    m_pTransfer.reset();
    m_file.Close();
}

// --- The display, called on the worker thread ---------------------------------------

void CHttpDownloadDlg::PlayAnimation()
{
    QMetaObject::invokeMethod(
        this, [this] { m_animation.Play(0, -1, -1); }, Qt::QueuedConnection);
}

void CHttpDownloadDlg::ShowStatus(const std::string& label, const std::string& value)
{
    ShowStatusText(label + " " + value);
}

void CHttpDownloadDlg::ShowStatusText(const std::string& text)
{
    // The text is captured by value, since the call runs later, when the caller's string may be
    // gone.
    QMetaObject::invokeMethod(
        this, [this, text] { m_statusText.ShowOnYellow(text); }, Qt::QueuedConnection);
}

void CHttpDownloadDlg::ShowCaptionAsStatus()
{
    // The title is read inside the queued call because widgets may be used only on the dialog's
    // thread.
    QMetaObject::invokeMethod(
        this, [this] { m_statusText.ShowOnYellow(windowTitle().toStdString()); }, Qt::QueuedConnection);
}

void CHttpDownloadDlg::SetProgressRange(int lower, int upper)
{
    QMetaObject::invokeMethod(
        this, [this, lower, upper] { m_progress.setRange(lower, upper); }, Qt::QueuedConnection);
}

void CHttpDownloadDlg::SetPercent(int percent)
{
    QMetaObject::invokeMethod(
        this, [this, percent] { m_progress.setValue(percent); }, Qt::QueuedConnection);
}

void CHttpDownloadDlg::ShowRate(double bytesPerMs)
{
    // Formatted on the worker, so only the finished text crosses to the dialog's thread.
    const QString text = QString::fromStdString(FormatRateText(bytesPerMs));
    QMetaObject::invokeMethod(
        this, [this, text] { m_rateText.setText(text); }, Qt::QueuedConnection);
}

void CHttpDownloadDlg::ShowTimeLeft(std::uint64_t seconds, std::uint64_t copied, std::uint64_t total)
{
    const QString text = QString::fromStdString(FormatTimeLeftText(seconds, copied, total));
    QMetaObject::invokeMethod(
        this, [this, text] { m_timeLeftText.setText(text); }, Qt::QueuedConnection);
}

// Blocks the worker until the user has answered in a login dialog on the other thread. False means
// refused, aborted or never asked, and leaves the request as it was.
bool CHttpDownloadDlg::AskLogin(LoginRequest& request)
{
    using Answer = std::optional<std::pair<std::string, std::string>>;
    std::promise<Answer> promise;
    std::future<Answer> answer = promise.get_future();
    // The promise travels with the call: dropped unanswered, it breaks the future.
    QMetaObject::invokeMethod(
        this,
        [this, promise = std::move(promise), request]() mutable {
            // Works on the queued call's own copy of the request. After an abort the worker may
            // have left AskLogin while this dialog is still open, so a reference to its variables
            // would dangle.
            CLoginDlg login(this);
            login.SetRequest(request);
            if (login.exec() == QDialog::Accepted)
                promise.set_value(std::make_pair(login.GetUser(), login.GetPassword()));
            else
                promise.set_value(std::nullopt);
        },
        Qt::QueuedConnection);
    // Waits for the user; a dialog torn down meanwhile sets the abort flag.
    while (answer.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) {
        // Looked at about every 50 ms, so an abort does not have to wait for the user's answer.
        if (m_bAbort)
            return false;
    }
    try {
        const Answer result = answer.get();
        if (!result)
            return false;
        request.strUser = result->first;
        request.strPassword = result->second;
        return true;
    } catch (const std::future_error&) {
        // The queued call was dropped before it could run, which destroyed the promise; that
        // counts as a refusal.
        return false;
    }
}

void CHttpDownloadDlg::TransferDone(TransferEnd end, const std::string& error)
{
    // Written before the post and read after it: the event queue orders the two.
    m_strError = error;
    // Posted with the same priority as the queued display calls, so those made earlier reach the
    // dialog before it ends.
    QCoreApplication::postEvent(this, new CTransferDoneEvent(end));
}
