#include "ui/app/CT7HelperDlg.h"

#include "core/app/InstallationPaths.h"
#include "platform/Platform.h"
#include "ui/res/DialogTemplate.h"
#include "ui/res/ProgramIcon.h"
#include "ui/res/Resource.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

namespace {

// Template 102 in dialog units: the window, then every control in tab order.
constexpr int kTemplateWidth = 550;
constexpr int kTemplateHeight = 358;

enum class Kind { Button, Tree, Label, Logo };

struct ControlTemplate
{
    int id;
    Kind kind;
    int x, y, width, height;
    const char* caption;
};

constexpr ControlTemplate kTemplate102[] = {
    { IDCANCEL, Kind::Button, 7, 331, 536, 20, "Abbrechen" },
    { IDC_TREE_SOURCE, Kind::Tree, 7, 61, 242, 178, "" },
    { IDC_LABEL_SOURCE, Kind::Label, 43, 43, 206, 18, "" },
    { IDC_TREE_INSTALLED, Kind::Tree, 317, 61, 226, 178, "" },
    { IDC_LABEL_INSTALLED, Kind::Label, 317, 43, 226, 18, "" },
    { IDC_COPY, Kind::Button, 7, 287, 242, 18, "Kopieren" },
    { IDC_OPEN_SOURCE, Kind::Button, 7, 266, 242, 18,
        "\xC3\x96"
        "ffnen" },
    { IDC_OPEN_INSTALLED, Kind::Button, 317, 266, 226, 18,
        "\xC3\x96"
        "ffnen" },
    { IDC_DELETE, Kind::Button, 317, 287, 226, 18, "L\xC3\xB6schen" },
    { IDC_STATUS, Kind::Label, 7, 243, 536, 18, "" },
    { IDC_COPY_ALL, Kind::Button, 7, 309, 242, 18, "" },
    { IDC_LOGO_PRODUCT, Kind::Logo, 317, 7, 226, 34, "" },
    { IDC_LOGO_COMPANY, Kind::Logo, 7, 7, 242, 34, "" },
    { IDC_BROWSE, Kind::Button, 7, 44, 36, 17, "Browse" },
};

void SetUpTree(QTreeWidget& tree, bool fullRowSelect)
{
    tree.setHeaderHidden(true);
    tree.setColumnCount(1);
    tree.setRootIsDecorated(true);
    tree.setSelectionMode(QAbstractItemView::SingleSelection);
    tree.setMouseTracking(true); // hot tracking
    tree.setAllColumnsShowFocus(fullRowSelect);
    tree.setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    tree.setContextMenuPolicy(Qt::CustomContextMenu);
    tree.setUniformRowHeights(true);
}

} // namespace

CT7HelperDlg::CT7HelperDlg(QWidget* pParent)
    : QDialog(pParent)
    , m_logoProduct(this)
    , m_logoCompany(this)
    , m_status(this)
    , m_labelInstalled(this)
    , m_labelSource(this)
    , m_treeSource(this)
    , m_treeInstalled(this)
    , m_hIcon(ProgramIcon())
{
    // A captioned window without system-menu, minimise or maximise boxes.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setWindowTitle(QStringLiteral("T7Helper"));
    setFont(DialogFont());
    CreateControls();
    DoDataExchange();
    WireMessageMap();
}

CT7HelperDlg::~CT7HelperDlg()
{
    for (auto& [id, timer] : m_timers)
        timer->stop();
}

void CT7HelperDlg::CreateControls()
{
    const DialogUnits units(font());
    setFixedSize(units.Size(kTemplateWidth, kTemplateHeight));

    QWidget* previous = nullptr;
    for (const ControlTemplate& control : kTemplate102) {
        QWidget* widget = nullptr;
        switch (control.kind) {
        case Kind::Button: {
            auto* button = new QPushButton(QString::fromUtf8(control.caption), this);
            // No button is a default button: Enter must never close the window, even
            // with the Cancel button focused.
            button->setAutoDefault(false);
            widget = button;
            break;
        }
        case Kind::Tree:
            widget = control.id == IDC_TREE_SOURCE ? &m_treeSource : &m_treeInstalled;
            break;
        case Kind::Label:
            widget = control.id == IDC_LABEL_SOURCE ? &m_labelSource
                : control.id == IDC_LABEL_INSTALLED ? &m_labelInstalled
                                                    : &m_status;
            break;
        case Kind::Logo:
            widget = control.id == IDC_LOGO_PRODUCT ? &m_logoProduct : &m_logoCompany;
            break;
        }
        widget->setGeometry(units.Rect(control.x, control.y, control.width, control.height));
        widget->setObjectName(QString::number(control.id));
        m_controls[control.id] = widget;
        if (previous)
            setTabOrder(previous, widget);
        previous = widget;
    }

    SetUpTree(m_treeSource, false);
    SetUpTree(m_treeInstalled, true);
    m_labelSource.setFrameStyle(QFrame::Panel | QFrame::Sunken);
    m_labelInstalled.setFrameStyle(QFrame::Panel | QFrame::Sunken);
    m_labelInstalled.setLineWidth(2);
    m_logoProduct.setFrameStyle(QFrame::Panel | QFrame::Sunken);
    m_logoCompany.setFrameStyle(QFrame::Panel | QFrame::Sunken);
    m_labelSource.setCursor(Qt::PointingHandCursor);
    m_logoProduct.setCursor(Qt::PointingHandCursor);
    m_logoCompany.setCursor(Qt::PointingHandCursor);
}

void CT7HelperDlg::DoDataExchange()
{
    // The members are the controls; binding gives each its control id, in this order.
    const std::pair<int, QWidget*> bindings[] = {
        { IDC_LOGO_PRODUCT, &m_logoProduct },
        { IDC_LOGO_COMPANY, &m_logoCompany },
        { IDC_STATUS, &m_status },
        { IDC_LABEL_INSTALLED, &m_labelInstalled },
        { IDC_LABEL_SOURCE, &m_labelSource },
        { IDC_TREE_SOURCE, &m_treeSource },
        { IDC_TREE_INSTALLED, &m_treeInstalled },
    };
    for (const auto& [id, widget] : bindings)
        m_controls[id] = widget;
}

void CT7HelperDlg::WireMessageMap()
{
    // In the order of the original message map. The system command and the drag icon
    // have no counterpart here (no system menu, no minimised icon to drag); painting,
    // closing and the right button arrive through the event overrides.
    auto button = [this](int id) { return static_cast<QPushButton*>(GetDlgItem(id)); };

    connect(&m_treeSource, &QTreeWidget::currentItemChanged, this, &CT7HelperDlg::OnSelChangedSource);
    connect(&m_treeInstalled, &QTreeWidget::currentItemChanged, this, &CT7HelperDlg::OnSelChangedInstalled);
    connect(button(IDC_OPEN_SOURCE), &QPushButton::clicked, this, &CT7HelperDlg::OnOpenSource);
    connect(button(IDC_OPEN_INSTALLED), &QPushButton::clicked, this, &CT7HelperDlg::OnOpenInstalled);
    connect(button(IDC_DELETE), &QPushButton::clicked, this, &CT7HelperDlg::OnDelete);
    connect(button(IDC_COPY), &QPushButton::clicked, this, &CT7HelperDlg::OnCopy);
    // close: closeEvent; right button down: mousePressEvent.
    connect(&m_treeInstalled, &QWidget::customContextMenuRequested, this, &CT7HelperDlg::OnRClickInstalled);
    connect(button(IDC_COPY_ALL), &QPushButton::clicked, this, &CT7HelperDlg::OnCopyAll);
    m_treeSource.viewport()->installEventFilter(this); // double click: OnDblClkSource
    m_treeInstalled.viewport()->installEventFilter(this); // double click: OnDblClkInstalled
    connect(button(IDC_BROWSE), &QPushButton::clicked, this, &CT7HelperDlg::OnBrowse);
    // timer: SetTimer connects each armed timer to OnTimer.
    connect(&m_logoProduct, &CDIBStatic::clicked, this, &CT7HelperDlg::OnClickLogo);
    connect(&m_logoCompany, &CDIBStatic::clicked, this, &CT7HelperDlg::OnClickLogo);
    connect(&m_labelSource, &CColorStaticST::clicked, this, &CT7HelperDlg::OnClickSourceLabel);

    // The Cancel button is the IDCANCEL command.
    connect(button(IDCANCEL), &QPushButton::clicked, this, &CT7HelperDlg::OnCancel);
}

void CT7HelperDlg::Create()
{
    if (m_bCreated)
        return;
    m_bCreated = true;
    OnInitDialog();
}

int CT7HelperDlg::exec()
{
    Create();
    return QDialog::exec();
}

void CT7HelperDlg::showEvent(QShowEvent* event)
{
    if (!m_bCreated) {
        Create();
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            move(screen->availableGeometry().center() - rect().center());
    }
    QDialog::showEvent(event);
}

bool CT7HelperDlg::OnInitDialog()
{
    // No system menu exists on this platform, so the about item is not added.
    setWindowIcon(m_hIcon);
    m_bBusy = true;
    m_strDataDir = FindDataFolder();
    m_database.OpenFile(GetDatabasePath());
    m_ini.m_strFileName = GetConfigPath(m_strDataDir);
    m_nLanguage = m_ini.ReadInt("SYSTEM", "LANG", 1);
    // Copies that a crash or a kill cut short left their temporary files here.
    platform::RemoveLeftoverCopies(GetInstalledFolder());
    m_bDownloadList = false;
    SetTimer(kSetupTimerId, 10);
    // Default focus on the first tab stop, as a dialog manager does. A tree that took the
    // focus first would select its first item by itself, before the user chose anything.
    GetDlgItem(IDCANCEL)->setFocus();
    return true;
}

void CT7HelperDlg::OnTimer(int nIDEvent)
{
    KillTimer(nIDEvent);
    if (nIDEvent != kSetupTimerId)
        return;

    FindHelpSource();
    RefreshWindow();
    m_bBusy = false;
}

void CT7HelperDlg::RefreshWindow()
{
    ApplyDialogTexts();
    m_strVariantLabel[0] = GetConstText(10100);
    m_strVariantLabel[1] = GetConstText(10101);
    RefreshInstalledTree();
    RefreshSourceTree();
}

void CT7HelperDlg::SetTimer(int nIDEvent, int nElapse)
{
    auto it = m_timers.find(nIDEvent);
    if (it == m_timers.end()) {
        auto* timer = new QTimer(this);
        connect(timer, &QTimer::timeout, this, [this, nIDEvent] { OnTimer(nIDEvent); });
        it = m_timers.emplace(nIDEvent, timer).first;
    }
    it->second->start(nElapse);
}

void CT7HelperDlg::KillTimer(int nIDEvent)
{
    const auto it = m_timers.find(nIDEvent);
    if (it == m_timers.end())
        return;
    it->second->stop();
    // The timer may be the sender of the signal being handled.
    it->second->deleteLater();
    m_timers.erase(it);
}

bool CT7HelperDlg::IsTimerArmed(int nIDEvent) const
{
    return m_timers.count(nIDEvent) != 0;
}

QWidget* CT7HelperDlg::GetDlgItem(int nID) const
{
    const auto it = m_controls.find(nID);
    return it == m_controls.end() ? nullptr : it->second;
}

void CT7HelperDlg::SetDlgItemText(int nID, const std::string& text)
{
    if (auto* button = qobject_cast<QPushButton*>(GetDlgItem(nID)))
        button->setText(QString::fromStdString(text));
    else if (auto* label = qobject_cast<QLabel*>(GetDlgItem(nID)))
        label->setText(QString::fromStdString(text));
}

void CT7HelperDlg::EnableDlgItem(int nID, bool enable)
{
    if (QWidget* widget = GetDlgItem(nID))
        widget->setEnabled(enable);
}

void CT7HelperDlg::OnSysCommand(unsigned nID, long)
{
    // The about command is consumed; other system commands have no counterpart here.
    if ((nID & 0xFFF0) == IDM_ABOUTBOX)
        return;
}

void CT7HelperDlg::OnPaint()
{
    // The window manager draws the icon of a minimised window; nothing to paint here.
}

QIcon CT7HelperDlg::OnQueryDragIcon() const
{
    return m_hIcon;
}

void CT7HelperDlg::closeEvent(QCloseEvent* event)
{
    event->ignore();
    OnClose();
}

void CT7HelperDlg::OnClose()
{
    // A close refused while busy must leave the database open, or every later text
    // lookup would come back empty.
    if (m_bBusy)
        return;
    m_database.Close();
    OnCancel();
}

void CT7HelperDlg::accept()
{
    OnOK();
}

void CT7HelperDlg::reject()
{
    OnCancel();
}

void CT7HelperDlg::OnOK()
{
    // Enter never closes the window.
}

void CT7HelperDlg::OnCancel()
{
    if (!m_bBusy)
        QDialog::done(IDCANCEL);
}

void CT7HelperDlg::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton)
        OnRButtonDown();
    QDialog::mousePressEvent(event);
}

void CT7HelperDlg::OnRButtonDown() { }

bool CT7HelperDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonDblClick) {
        if (watched == m_treeSource.viewport())
            OnDblClkSource();
        else if (watched == m_treeInstalled.viewport())
            OnDblClkInstalled();
    }
    // The trees' own handling goes on (a double click on a group expands it).
    return QDialog::eventFilter(watched, event);
}

std::string CT7HelperDlg::FindDataFolder() const
{
    return ::FindDataFolder();
}

std::string CT7HelperDlg::GetParentFolder(const std::string& path) const
{
    return ::GetParentFolder(path);
}

std::string CT7HelperDlg::GetSiblingPath(const std::string& path, const std::string& name) const
{
    return ::GetSiblingPath(path, name);
}

bool CT7HelperDlg::PathExists(const std::string& path) const
{
    return ::PathExists(path);
}

std::string CT7HelperDlg::GetDatabasePath() const
{
    return ::GetDatabasePath(m_strDataDir);
}

std::string CT7HelperDlg::GetDataDir() const
{
    return m_strDataDir;
}
