#include "ui/app/CT7HelperDlg.h"

#include "core/app/InstallationPaths.h"
#include "core/catalogue/CHelpCatalogue.h"
#include "core/catalogue/HelpDownload.h"
#include "core/catalogue/HelpFileOperations.h"
#include "core/catalogue/OutdatedHelpFiles.h"
#include "core/data/CTextLookup.h"
#include "core/details/FileTimeText.h"
#include "core/details/VersionField.h"
#include "platform/Platform.h"
#include "ui/mainwindow/CDownloadOffer.h"
#include "ui/mainwindow/CHelpFileDownload.h"
#include "ui/mainwindow/CInstalledMenu.h"
#include "ui/res/DialogTemplate.h"
#include "ui/res/ProgramIcon.h"
#include "ui/res/Resource.h"

#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QStyle>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <cmath>

namespace {

// Template 102 in dialog units: the window, then every control in tab order.
constexpr int kTemplateWidth = 550;
constexpr int kTemplateHeight = 358;

enum class Kind { Button, Tree, Label, Logo };

constexpr const char* kTemplateTitle = "T7Helper";

struct ControlTemplate
{
    int id;
    Kind kind;
    int x, y, width, height;
    const char* caption;
    const char* name; // the object name tests find the control by
    // The database's text replaces the caption at set-up; the caption is translated.
    bool bLookedUp = false;
};

// The captions the database replaces are the template's ("Abbrechen", "Kopieren", "Öffnen",
// "Löschen") in the desktop's language: they stay where no database is open. Copy all, blank
// in the template as the database always named it, is named too. Browse keeps its own.
constexpr ControlTemplate kTemplate102[] = {
    { IDCANCEL, Kind::Button, 7, 331, 536, 20, QT_TRANSLATE_NOOP("CT7HelperDlg", "Cancel"), "cancel", true },
    { IDC_TREE_SOURCE, Kind::Tree, 7, 61, 242, 178, "", "sourceTree" },
    { IDC_LABEL_SOURCE, Kind::Label, 43, 43, 206, 18, "", "sourceLabel" },
    { IDC_TREE_INSTALLED, Kind::Tree, 317, 61, 226, 178, "", "installedTree" },
    { IDC_LABEL_INSTALLED, Kind::Label, 317, 43, 226, 18, "", "installedLabel" },
    { IDC_COPY, Kind::Button, 7, 287, 242, 18, QT_TRANSLATE_NOOP("CT7HelperDlg", "Copy"), "copy", true },
    { IDC_OPEN_SOURCE, Kind::Button, 7, 266, 242, 18, QT_TRANSLATE_NOOP("CT7HelperDlg", "Open"), "openSource", true },
    { IDC_OPEN_INSTALLED, Kind::Button, 317, 266, 226, 18, QT_TRANSLATE_NOOP("CT7HelperDlg", "Open"), "openInstalled",
        true },
    { IDC_DELETE, Kind::Button, 317, 287, 226, 18, QT_TRANSLATE_NOOP("CT7HelperDlg", "Delete"), "delete", true },
    { IDC_STATUS, Kind::Label, 7, 243, 536, 18, "", "status" },
    { IDC_COPY_ALL, Kind::Button, 7, 309, 242, 18, QT_TRANSLATE_NOOP("CT7HelperDlg", "Copy all"), "copyAll", true },
    { IDC_LOGO_PRODUCT, Kind::Logo, 317, 7, 226, 34, "", "productLogo" },
    { IDC_LOGO_COMPANY, Kind::Logo, 7, 7, 242, 34, "", "companyLogo" },
    { IDC_BROWSE, Kind::Button, 7, 44, 36, 17, "Browse", "browse" },
};

QString TemplateCaption(const ControlTemplate& control)
{
    return control.bLookedUp ? QCoreApplication::translate("CT7HelperDlg", control.caption)
                             : QString::fromUtf8(control.caption);
}

const ControlTemplate* FindControlTemplate(int id)
{
    for (const ControlTemplate& control : kTemplate102) {
        if (control.id == id)
            return &control;
    }
    return nullptr;
}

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
    // The program's main window: the window manager's close box and minimise button, no
    // maximise button (the layout has one size).
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
        | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setWindowTitle(QString::fromLatin1(kTemplateTitle));
    setFont(DialogFont());
    CreateControls();
    WireMessageMap();
    KeepSelectionsVisible();
}

CT7HelperDlg::~CT7HelperDlg()
{
    StopFills();
    for (auto& [id, timer] : m_timers)
        timer->stop();
}

void CT7HelperDlg::CreateControls()
{
    for (const ControlTemplate& control : kTemplate102) {
        QWidget* widget = nullptr;
        switch (control.kind) {
        case Kind::Button: {
            auto* button = new QPushButton(TemplateCaption(control), this);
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
        widget->setObjectName(QString::fromLatin1(control.name));
        m_controls[control.id] = widget;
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
    // What acts on a click is reached with Tab as well.
    m_labelSource.SetKeyboardClickable(true);
    m_logoProduct.SetKeyboardClickable(true);
    m_logoCompany.SetKeyboardClickable(true);
    // After the focus policies: the order links only controls that take the focus.
    ApplyTabOrder();
    NameControls();
    // A long source path stays on one line, shortened in its middle.
    m_labelSource.SetElidedInMiddle(true);
    LayOutControls();
}

void CT7HelperDlg::ApplyTabOrder()
{
    static constexpr int kTabOrder[] = {
        IDC_LOGO_COMPANY,
        IDC_BROWSE,
        IDC_LABEL_SOURCE,
        IDC_TREE_SOURCE,
        IDC_OPEN_SOURCE,
        IDC_COPY,
        IDC_COPY_ALL,
        IDC_LOGO_PRODUCT,
        IDC_TREE_INSTALLED,
        IDC_OPEN_INSTALLED,
        IDC_DELETE,
        IDCANCEL,
    };
    QWidget* previous = nullptr;
    for (const int id : kTabOrder) {
        QWidget* widget = GetDlgItem(id);
        if (previous)
            setTabOrder(previous, widget);
        previous = widget;
    }
}

namespace {

struct AccessibleText
{
    int id;
    const char* name; // the caption for labels and pictures; for buttons, used while blank
    const char* description;
};

constexpr AccessibleText kAccessibleTexts[] = {
    { IDC_LOGO_COMPANY, QT_TRANSLATE_NOOP("CT7HelperDlg", "Company logo"),
        QT_TRANSLATE_NOOP("CT7HelperDlg", "Lists every help file of the catalogue for download") },
    { IDC_LOGO_PRODUCT, QT_TRANSLATE_NOOP("CT7HelperDlg", "Product logo"),
        QT_TRANSLATE_NOOP("CT7HelperDlg", "Lists every help file of the catalogue for download") },
    { IDC_BROWSE, QT_TRANSLATE_NOOP("CT7HelperDlg", "Browse"),
        QT_TRANSLATE_NOOP("CT7HelperDlg", "Chooses the folder the help files are copied from") },
    { IDC_LABEL_SOURCE, QT_TRANSLATE_NOOP("CT7HelperDlg", "Help-file source"),
        QT_TRANSLATE_NOOP("CT7HelperDlg", "Searches the help-file source again") },
    { IDC_TREE_SOURCE, QT_TRANSLATE_NOOP("CT7HelperDlg", "Help files of the source"), nullptr },
    { IDC_OPEN_SOURCE, QT_TRANSLATE_NOOP("CT7HelperDlg", "Open"),
        QT_TRANSLATE_NOOP("CT7HelperDlg", "Opens the selected help file of the source") },
    { IDC_COPY, QT_TRANSLATE_NOOP("CT7HelperDlg", "Copy"),
        QT_TRANSLATE_NOOP("CT7HelperDlg", "Installs the selected help files") },
    { IDC_COPY_ALL, QT_TRANSLATE_NOOP("CT7HelperDlg", "Copy all"),
        QT_TRANSLATE_NOOP("CT7HelperDlg", "Installs every help file of the source") },
    { IDC_STATUS, QT_TRANSLATE_NOOP("CT7HelperDlg", "Status"), nullptr },
    { IDC_LABEL_INSTALLED, QT_TRANSLATE_NOOP("CT7HelperDlg", "Installed help files"), nullptr },
    { IDC_TREE_INSTALLED, QT_TRANSLATE_NOOP("CT7HelperDlg", "Installed help files"), nullptr },
    { IDC_OPEN_INSTALLED, QT_TRANSLATE_NOOP("CT7HelperDlg", "Open"),
        QT_TRANSLATE_NOOP("CT7HelperDlg", "Opens the selected installed help file") },
    { IDC_DELETE, QT_TRANSLATE_NOOP("CT7HelperDlg", "Delete"),
        QT_TRANSLATE_NOOP("CT7HelperDlg", "Removes the selected installed help files") },
    { IDCANCEL, QT_TRANSLATE_NOOP("CT7HelperDlg", "Close"), nullptr },
};

const AccessibleText* FindAccessibleText(int id)
{
    for (const AccessibleText& text : kAccessibleTexts) {
        if (text.id == id)
            return &text;
    }
    return nullptr;
}

} // namespace

void CT7HelperDlg::NameControls()
{
    for (const AccessibleText& text : kAccessibleTexts) {
        QWidget* widget = GetDlgItem(text.id);
        if (text.description)
            widget->setAccessibleDescription(tr(text.description));
        if (qobject_cast<QPushButton*>(widget))
            NameBlankButton(text.id);
        else
            widget->setAccessibleName(tr(text.name));
    }
}

void CT7HelperDlg::NameBlankButton(int nID)
{
    auto* button = qobject_cast<QPushButton*>(GetDlgItem(nID));
    const AccessibleText* text = FindAccessibleText(nID);
    if (!button || !text)
        return;
    // An empty name lets the caption speak for the button.
    button->setAccessibleName(button->text().isEmpty() ? tr(text->name) : QString());
}

void CT7HelperDlg::LayOutControls()
{
    const DialogUnits units(font());
    setFixedSize(units.Size(kTemplateWidth, kTemplateHeight));
    for (const ControlTemplate& control : kTemplate102)
        GetDlgItem(control.id)->setGeometry(units.Rect(control.x, control.y, control.width, control.height));
}

QMargins CT7HelperDlg::ExpectedFrame() const
{
    // The window manager's frame is known once the window is on the screen; before, a
    // title bar of the style's height and thin borders.
    if (const QWindow* window = windowHandle(); window && window->isVisible()) {
        const QMargins frame = window->frameMargins();
        if (!frame.isNull())
            return frame;
    }
    const int border = 4;
    return QMargins(border, style()->pixelMetric(QStyle::PM_TitleBarHeight) + border, border, border);
}

void CT7HelperDlg::FitToScreenArea(const QRect& freeArea)
{
    const QSize room = freeArea.size().shrunkBy(ExpectedFrame());
    const auto fits = [&room](const QFont& font) {
        const QSize size = DialogUnits(font).Size(kTemplateWidth, kTemplateHeight);
        return size.width() <= room.width() && size.height() <= room.height();
    };
    // Dialog units follow the font: a smaller font scales the whole layout down.
    QFont font = DialogFont();
    if (!fits(font) && room.width() > 0 && room.height() > 0) {
        const QSize natural = DialogUnits(font).Size(kTemplateWidth, kTemplateHeight);
        const double scale = std::min(
            static_cast<double>(room.width()) / natural.width(), static_cast<double>(room.height()) / natural.height());
        constexpr double kStep = 0.25;
        double points = std::floor(font.pointSizeF() * scale / kStep) * kStep;
        font.setPointSizeF(std::max(points, 1.0));
        // Font heights do not scale exactly; a step or two more may be needed.
        while (!fits(font) && points > 1.0) {
            points -= kStep;
            font.setPointSizeF(std::max(points, 1.0));
        }
    }
    setFont(font);
    LayOutControls();
}

void CT7HelperDlg::CentreOnScreen(const QRect& freeArea)
{
    const QMargins frame = ExpectedFrame();
    const QSize outer = size().grownBy(frame);
    // Centred, but never with the title bar above or left of the free area.
    const int x = freeArea.left() + std::max(0, (freeArea.width() - outer.width()) / 2);
    const int y = freeArea.top() + std::max(0, (freeArea.height() - outer.height()) / 2);
    move(x, y);
}

void CT7HelperDlg::WireMessageMap()
{
    // In the order of the original message map. The system command, painting and the drag
    // icon have no counterpart here (no system menu, no minimised icon to draw or drag);
    // closing arrives through closeEvent.
    auto button = [this](int id) { return static_cast<QPushButton*>(GetDlgItem(id)); };

    // The selection, not the current item: the focus alone makes an item current.
    connect(&m_treeSource, &QTreeWidget::itemSelectionChanged, this, &CT7HelperDlg::OnSelChangedSource);
    connect(&m_treeInstalled, &QTreeWidget::itemSelectionChanged, this, &CT7HelperDlg::OnSelChangedInstalled);
    connect(button(IDC_OPEN_SOURCE), &QPushButton::clicked, this, &CT7HelperDlg::OnOpenSource);
    connect(button(IDC_OPEN_INSTALLED), &QPushButton::clicked, this, &CT7HelperDlg::OnOpenInstalled);
    connect(button(IDC_DELETE), &QPushButton::clicked, this, &CT7HelperDlg::OnDelete);
    connect(button(IDC_COPY), &QPushButton::clicked, this, &CT7HelperDlg::OnCopy);
    connect(&m_treeInstalled, &QWidget::customContextMenuRequested, this, &CT7HelperDlg::OnRClickInstalled);
    connect(button(IDC_COPY_ALL), &QPushButton::clicked, this, &CT7HelperDlg::OnCopyAll);
    // Double clicks (OnDblClkSource, OnDblClkInstalled) and the installed tree's right
    // button arrive through eventFilter.
    m_treeSource.viewport()->installEventFilter(this);
    m_treeInstalled.viewport()->installEventFilter(this);
    // Their keys: Return as a double click, the Menu key as the right button.
    m_treeSource.installEventFilter(this);
    m_treeInstalled.installEventFilter(this);
    connect(button(IDC_BROWSE), &QPushButton::clicked, this, &CT7HelperDlg::OnBrowse);
    // timer: SetTimer connects each armed timer to OnTimer.
    connect(&m_logoProduct, &CDIBStatic::clicked, this, &CT7HelperDlg::OnClickLogo);
    connect(&m_logoCompany, &CDIBStatic::clicked, this, &CT7HelperDlg::OnClickLogo);
    connect(&m_labelSource, &CColorStaticST::clicked, this, &CT7HelperDlg::OnClickSourceLabel);

    // The Cancel button is the IDCANCEL command.
    connect(button(IDCANCEL), &QPushButton::clicked, this, &CT7HelperDlg::OnCancel);
}

void CT7HelperDlg::KeepSelectionsVisible()
{
    connect(&m_treeSource, &QTreeWidget::itemCollapsed, this,
        [this](QTreeWidgetItem* group) { m_sourceTree.SelectCollapsedGroup(group); });
    connect(&m_treeInstalled, &QTreeWidget::itemCollapsed, this,
        [this](QTreeWidgetItem* group) { m_installedTree.SelectCollapsedGroup(group); });
}

// ---- Lifecycle ----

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
    // exec() creates the window before it shows it: placing waits for the first show.
    Create();
    if (!m_bPlaced) {
        m_bPlaced = true;
        if (const QScreen* screen = this->screen()) {
            FitToScreenArea(screen->availableGeometry());
            CentreOnScreen(screen->availableGeometry());
        }
        // Moved to another screen, the window fits that one.
        if (QWindow* window = windowHandle()) {
            connect(window, &QWindow::screenChanged, this, [this](QScreen* screen) {
                if (screen)
                    FitToScreenArea(screen->availableGeometry());
            });
        }
    }
    QDialog::showEvent(event);
}

bool CT7HelperDlg::OnInitDialog()
{
    // No system menu exists on this platform, so the about item is not added.
    setWindowIcon(m_hIcon);
    m_setUpPending = HoldBusy();
    // Data folder, database, configuration file, language; the leftovers of copies cut short.
    m_installation.Open();
    CheckDatabase();
    // The template's buttons would act on trees the first pass has not filled yet.
    DisableTreeButtons();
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

    ShowDatabaseProblem();
    // The pass is busy until both trees are filled; the first one takes over the hold of
    // the initialisation.
    std::shared_ptr<BusyHold> busy = m_setUpPending ? std::move(m_setUpPending) : HoldBusy();
    FindHelpSource();
    // A folder found ends the download list: the source tree and Copy both use it again.
    if (!m_strHelpSource.empty())
        m_bDownloadList = false;
    RefreshWindow([busy = std::move(busy)] {});
}

void CT7HelperDlg::RefreshWindow(CHelpTree::Done then)
{
    const unsigned pass = ++m_nPass;
    // An older pass's fill of the source tree would end in the label of a folder no longer
    // used; this pass fills the tree anew. Until then the old items stay on the screen, and
    // nothing acts on them.
    m_sourceTree.StopFill();
    m_bSourceRefillDue = true;
    DisableTreeButtons();
    ApplyDialogTexts();
    m_strVariantLabel[0] = GetConstText(10100);
    m_strVariantLabel[1] = GetConstText(10101);
    const unsigned sourceFills = m_sourceTree.GetFillCount();
    RefreshInstalledTree();
    // The installed tree first, then the source tree, as one pass. The steps run from the
    // event loop once a tree is filled; a newer pass or a newer fill of a tree wins.
    m_installedTree.WhenFilled([this, pass, sourceFills, then = std::move(then)]() mutable {
        if (pass != m_nPass)
            return;
        m_bSourceRefillDue = false;
        // The download list, asked for while the installed tree was filled, stays.
        if (m_sourceTree.GetFillCount() == sourceFills)
            RefreshSourceTree();
        else
            FollowSourceSelection();
        m_sourceTree.WhenFilled(std::move(then));
    });
}

class CT7HelperDlg::BusyHold final
{
public:
    explicit BusyHold(int& nHolds)
        : m_nHolds(nHolds)
    {
        ++m_nHolds;
    }
    ~BusyHold() { --m_nHolds; }
    BusyHold(const BusyHold&) = delete;
    BusyHold& operator=(const BusyHold&) = delete;

private:
    int& m_nHolds;
};

std::shared_ptr<CT7HelperDlg::BusyHold> CT7HelperDlg::HoldBusy()
{
    return std::make_shared<BusyHold>(m_nBusyHolds);
}

void CT7HelperDlg::StayBusyUntilInstalledFilled()
{
    m_installedTree.WhenFilled([busy = HoldBusy()] {});
}

void CT7HelperDlg::DisableTreeButtons()
{
    UpdateSourceButtons(0);
    EnableDlgItem(IDC_COPY_ALL, false);
    UpdateInstalledButtons(0);
}

void CT7HelperDlg::FollowSourceSelection()
{
    if (IsSourceSideReady() && GetSelectedSourceKey() > 0)
        OnSelChangedSource();
}

void CT7HelperDlg::FollowInstalledSelection()
{
    if (IsInstalledSideReady() && GetSelectedInstalledKey() > 0)
        OnSelChangedInstalled();
}

void CT7HelperDlg::HoldFill(int nTreeID, bool bHold)
{
    (nTreeID == IDC_TREE_SOURCE ? m_sourceTree : m_installedTree).HoldFill(bHold);
}

void CT7HelperDlg::StopFills()
{
    m_sourceTree.StopFill();
    m_installedTree.StopFill();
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

void CT7HelperDlg::closeEvent(QCloseEvent* event)
{
    event->ignore();
    OnClose();
}

void CT7HelperDlg::OnClose()
{
    // A close refused while busy must leave the database open, or every later text
    // lookup would come back empty.
    if (IsBusy())
        return;
    m_installation.m_database.Close();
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
    if (IsBusy())
        return;
    // A fill that is not busy work (the download list, a refill after Delete) ends with
    // the window.
    StopFills();
    QDialog::done(IDCANCEL);
}

void CT7HelperDlg::CheckDatabase()
{
    const CADODatabase& database = m_installation.m_database;
    if (database.IsOpen())
        return;
    std::string report = database.GetErrorDescription();
    if (report.empty())
        report = database.GetLastErrorString();
    m_databaseProblem.emplace(GetDataFolderCandidates(), report);
    m_databaseProblem->WriteToStderr();
}

void CT7HelperDlg::ShowDatabaseProblem()
{
    // Once, when the window is up; a later search (a click on the source label) says nothing.
    if (!m_databaseProblem)
        return;
    const CDatabaseProblem problem = *m_databaseProblem;
    m_databaseProblem.reset();
    problem.Show(this);
}

void CT7HelperDlg::keyPressEvent(QKeyEvent* event)
{
    // Return presses the focused button, as Space does. Not Close: Return never closes
    // the window, and the dialog's own handling would look for a default button.
    const int key = event->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        auto* button = qobject_cast<QPushButton*>(focusWidget());
        if (button && button != GetDlgItem(IDCANCEL) && button->isEnabled())
            button->click();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool CT7HelperDlg::HandleTreeKey(QObject* watched, const QKeyEvent& event)
{
    const int key = event.key();
    const Qt::KeyboardModifiers modifiers = event.modifiers() & ~Qt::KeypadModifier;
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && modifiers == Qt::NoModifier) {
        if (watched == &m_treeSource)
            OnDblClkSource();
        else
            OnDblClkInstalled();
        return true;
    }
    const bool menuKey = (key == Qt::Key_Menu && modifiers == Qt::NoModifier)
        || (key == Qt::Key_F10 && modifiers == Qt::ShiftModifier);
    if (menuKey && watched == &m_treeInstalled) {
        OnRClickInstalled();
        return true;
    }
    return false;
}

bool CT7HelperDlg::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (watched == &m_treeSource || watched == &m_treeInstalled) {
        if (type == QEvent::KeyPress && HandleTreeKey(watched, *static_cast<QKeyEvent*>(event)))
            return true;
        // The Menu key is handled as a key above; a context menu the system makes of it
        // would open the menu a second time.
        if (type == QEvent::ContextMenu
            && static_cast<QContextMenuEvent*>(event)->reason() == QContextMenuEvent::Keyboard)
            return true;
        return QDialog::eventFilter(watched, event);
    }
    if (type == QEvent::MouseButtonDblClick) {
        if (watched == m_treeSource.viewport())
            OnDblClkSource();
        else if (watched == m_treeInstalled.viewport())
            OnDblClkInstalled();
    }
    // The right button only opens the installed tree's menu (through its context-menu
    // request); the tree must not select the item under the mouse first, which would
    // enable Open and Delete for an item the menu does not act on.
    if ((type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick || type == QEvent::MouseButtonRelease)
        && watched == m_treeInstalled.viewport() && static_cast<QMouseEvent*>(event)->button() == Qt::RightButton)
        return true;
    // The trees' own handling goes on (a double click on a group expands it).
    return QDialog::eventFilter(watched, event);
}

// ---- Controls ----

QWidget* CT7HelperDlg::GetDlgItem(int nID) const
{
    const auto it = m_controls.find(nID);
    return it == m_controls.end() ? nullptr : it->second;
}

void CT7HelperDlg::SetDlgItemText(int nID, const std::string& text)
{
    if (auto* button = qobject_cast<QPushButton*>(GetDlgItem(nID))) {
        button->setText(QString::fromStdString(text));
        NameBlankButton(nID);
    } else if (auto* label = qobject_cast<QLabel*>(GetDlgItem(nID))) {
        label->setText(QString::fromStdString(text));
    }
}

void CT7HelperDlg::EnableDlgItem(int nID, bool enable)
{
    if (QWidget* widget = GetDlgItem(nID))
        widget->setEnabled(enable);
}

// ---- Installation and texts ----

std::string CT7HelperDlg::FindDataFolder() const
{
    return ::FindDataFolder();
}

std::string CT7HelperDlg::GetDatabasePath() const
{
    return ::GetDatabasePath(m_installation.m_strDataDir);
}

std::string CT7HelperDlg::GetDataDir() const
{
    return m_installation.m_strDataDir;
}

CTextLookup CT7HelperDlg::Texts()
{
    return m_installation.Texts();
}

std::string CT7HelperDlg::GetCommonText(int nNumber)
{
    return Texts().GetCommonText(nNumber);
}

std::string CT7HelperDlg::GetConstText(int nNumber)
{
    return Texts().GetConstText(nNumber);
}

std::string CT7HelperDlg::GetSystemText(int nNumber, int nField)
{
    return Texts().GetSystemText(nNumber, nField);
}

std::string CT7HelperDlg::GetHelpKeyPath(int key, const std::string& folder)
{
    const CTextLookup texts = Texts();
    return CHelpCatalogue(texts).GetHelpKeyPath(key, folder);
}

std::string CT7HelperDlg::GetCaptionText(int nID, int nNumber)
{
    if (m_installation.IsDatabaseOpen())
        return GetCommonText(nNumber);
    const ControlTemplate* control = FindControlTemplate(nID);
    return control ? TemplateCaption(*control).toStdString() : std::string();
}

void CT7HelperDlg::ApplyDialogTexts()
{
    const std::string title = m_installation.IsDatabaseOpen() ? GetCommonText(19000) : kTemplateTitle;
    setWindowTitle(QString::fromStdString(title + " " + GetVersionField(platform::ProgramPath(), 1)));

    SetDlgItemText(IDCANCEL, GetCaptionText(IDCANCEL, 1003));
    SetDlgItemText(IDC_OPEN_SOURCE, GetCaptionText(IDC_OPEN_SOURCE, 1026));
    SetDlgItemText(IDC_OPEN_INSTALLED, GetCaptionText(IDC_OPEN_INSTALLED, 1026));
    SetDlgItemText(IDC_COPY, GetCaptionText(IDC_COPY, 1017));
    SetDlgItemText(IDC_DELETE, GetCaptionText(IDC_DELETE, 1016));
    SetDlgItemText(IDC_COPY_ALL, GetCaptionText(IDC_COPY_ALL, 19034));

    const std::string& dataDir = m_installation.m_strDataDir;
    m_logoCompany.LoadFile(dataDir + "/BMP/MV.BMP");
    m_logoProduct.LoadFile(dataDir + "/BMP/TRVTLOGO0.bmp");

    // One level only; an existing folder or a missing data folder is passed over.
    platform::MakeDirectory(GetInstalledFolder());
}

// ---- Sources ----

void CT7HelperDlg::FindHelpSource()
{
    m_labelSource.ShowOnYellow("..Searching help files..");
    m_labelSource.repaint(); // the search blocks while discs and folders are probed
    const CTextLookup texts = Texts();
    m_strHelpSource = m_sources.Search(texts);
}

std::string CT7HelperDlg::GetSourceFolder() const
{
    return m_strHelpSource;
}

std::string CT7HelperDlg::GetInstalledFolder() const
{
    return m_installation.GetInstalledFolder();
}

void CT7HelperDlg::OnBrowse()
{
    // Titled as the button the user pressed, and opened where the help files come from now.
    const auto* browse = qobject_cast<QPushButton*>(GetDlgItem(IDC_BROWSE));
    const std::string path = m_sources.BrowseForFolder({ browse ? browse->text().toStdString() : std::string(),
        CHelpSourceChooser::GetBrowseStartFolder(GetSourceFolder(), GetDataDir()) });
    if (path.empty())
        return;
    m_bDownloadList = false;
    m_strHelpSource = path;
    m_sources.RememberBrowsed(path);
    RefreshWindow([busy = HoldBusy()] {});
}

void CT7HelperDlg::OnClickSourceLabel()
{
    m_sources.ForgetRemembered();
    SetTimer(kSetupTimerId, 100);
}

void CT7HelperDlg::OnClickLogo()
{
    ShowDownloadList();
}

void CT7HelperDlg::UpdateSourceLabel()
{
    if (!m_sourceTree.IsEmpty()) {
        m_labelSource.ShowOnGreen(GetCommonText(19002) + ": " + GetSourceFolder());
        EnableDlgItem(IDC_COPY_ALL, true);
        return;
    }
    EnableDlgItem(IDC_COPY_ALL, false);
    if (m_bDownloadList) {
        m_labelSource.ShowOnRed(GetCommonText(19050));
        return;
    }
    const CTextLookup texts = Texts();
    // Without a database the offer would be a blank message with two blank buttons.
    if (m_installation.IsDatabaseOpen() && CDownloadOffer(texts).Ask(this))
        ShowDownloadList();
    else
        m_labelSource.ShowOnRed(GetCommonText(19050));
}

// ---- Trees ----

void CT7HelperDlg::ShowDownloadList()
{
    m_bDownloadList = true;
    // Nothing is selected in the new list: nothing to copy or open yet.
    UpdateSourceButtons(0);
    m_sourceTree.FillDownloadList(Texts(), m_strVariantLabel, [this] { FollowSourceSelection(); });
    m_labelSource.ShowOnYellow(GetCommonText(19003));
    EnableDlgItem(IDC_COPY_ALL, false);
}

void CT7HelperDlg::RefreshSourceTree()
{
    // The selection goes with the old items: nothing to open or copy until the next one.
    m_status.ShowPlain("");
    UpdateSourceButtons(0);
    // The label tells of the folder once the tree is filled (at once for a small one).
    m_sourceTree.RebuildHelpTree(Texts(), GetSourceFolder(), m_strVariantLabel, [this] {
        UpdateSourceLabel();
        FollowSourceSelection();
    });
}

void CT7HelperDlg::RefreshInstalledTree()
{
    m_status.ShowPlain("");
    UpdateInstalledButtons(0);
    m_installedTree.RebuildHelpTree(Texts(), GetInstalledFolder(), m_strVariantLabel, [this] {
        if (!m_installedTree.IsEmpty()) {
            // Turns green the first time and stays so, even when the tree empties again.
            m_installedColours.SetBackground(kColorGreen);
            m_labelInstalled.ShowOnGreen(GetCommonText(19001) + ": " + GetDataDir());
        } else {
            m_labelInstalled.ShowOnRed(GetCommonText(19010));
        }
        FollowInstalledSelection();
    });
    // No current item, set as such: a tree without one takes its first item when the focus
    // comes back from the context menu, which would enable Open and Delete.
    m_treeInstalled.setCurrentItem(nullptr);
}

// A group can be copied or deleted, not opened.
void CT7HelperDlg::UpdateSourceButtons(int key)
{
    EnableDlgItem(IDC_OPEN_SOURCE, key > 0 && !IsGroupKey(key));
    EnableDlgItem(IDC_COPY, key > 0);
}

void CT7HelperDlg::UpdateInstalledButtons(int key)
{
    EnableDlgItem(IDC_OPEN_INSTALLED, key > 0 && !IsGroupKey(key));
    EnableDlgItem(IDC_DELETE, key > 0);
}

int CT7HelperDlg::GetSelectedSourceKey() const
{
    return m_sourceTree.GetSelectedKey();
}

int CT7HelperDlg::GetSelectedInstalledKey() const
{
    return m_installedTree.GetSelectedKey();
}

void CT7HelperDlg::OnSelChangedSource()
{
    // A selection made while the tree is filled counts once it is.
    if (!IsSourceSideReady())
        return;
    const int key = GetSelectedSourceKey();
    if (m_bDownloadList) {
        // A group leaves buttons and captions as they are.
        if (key > 0 && !IsGroupKey(key)) {
            EnableDlgItem(IDC_COPY, true);
            SetDlgItemText(IDC_COPY, GetCaptionText(IDC_COPY, 19302));
        }
        return;
    }
    SetDlgItemText(IDC_COPY, GetCaptionText(IDC_COPY, 1017));
    ShowSelection(m_sourceTree, key, GetSourceFolder(), &CT7HelperDlg::UpdateSourceButtons);
}

void CT7HelperDlg::OnSelChangedInstalled()
{
    if (!IsInstalledSideReady())
        return;
    ShowSelection(
        m_installedTree, GetSelectedInstalledKey(), GetInstalledFolder(), &CT7HelperDlg::UpdateInstalledButtons);
}

void CT7HelperDlg::ShowSelection(
    const CHelpTree& tree, int key, const std::string& folder, void (CT7HelperDlg::*updateButtons)(int))
{
    if (key <= 0) {
        // The selection was taken away (Ctrl+click): nothing to act on.
        (this->*updateButtons)(0);
        m_status.ShowPlain("");
        return;
    }
    if (IsGroupKey(key)) {
        // A group is good when it holds a file.
        const bool hasFiles = tree.SelectedHasChildren();
        (this->*updateButtons)(hasFiles ? key : 0);
        if (hasFiles)
            m_status.ShowOnGreen(GetCommonText(19011));
        else
            m_status.ShowOnRed(GetCommonText(19010));
        return;
    }
    (this->*updateButtons)(key);
    // The file's name is asked of the database once, for both folders.
    const CTextLookup texts = Texts();
    const std::string name = CHelpCatalogue(texts).GetHelpKeyName(key);
    const std::string path = JoinPath(folder, name);
    std::string line = GetCommonText(19011) + "  " + GetFileTimeText(path);
    // An installed file that update would copy again says so, in the desktop's language.
    const std::string source = &tree == &m_installedTree ? GetSourceFolder() : std::string();
    if (!source.empty() && IsOutdatedBySource(path, JoinPath(source, name)))
        line += "  " + tr("newer in the source").toStdString();
    m_status.ShowOnGreen(line);
}

// ---- Help-file operations ----
// Failures are not reported here: the installed tree is rebuilt afterwards and shows what
// is present.

namespace {

// The wait cursor for the length of a blocking command.
class WaitCursor final
{
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

} // namespace

void CT7HelperDlg::DropSourceSelection()
{
    // The side's buttons stay off until the user selects again; an item still drawn as
    // selected would say otherwise, and a click on it would select nothing new.
    const QSignalBlocker blocker(m_treeSource);
    m_treeSource.clearSelection();
}

void CT7HelperDlg::ShowCopyProgress(const std::string& sourcePath)
{
    m_status.ShowOnYellow(GetCommonText(19020) + " " + sourcePath);
    m_status.repaint(); // the copy blocks the event loop
}

void CT7HelperDlg::OnCopy()
{
    // The commands of a side wait for its tree, as its buttons do (a double click, Return).
    if (!IsSourceSideReady())
        return;
    const CBusyGuard busy(m_bBusy);
    const int key = GetSelectedSourceKey();
    UpdateSourceButtons(0);
    UpdateInstalledButtons(0);
    DropSourceSelection();
    if (!m_bDownloadList) {
        const WaitCursor wait;
        CopyHelpFiles(key);
    } else {
        DownloadHelpFile(key);
    }
    StayBusyUntilInstalledFilled();
}

void CT7HelperDlg::CopyHelpFiles(int key)
{
    const CTextLookup texts = Texts();
    ::CopyHelpFiles(CHelpCatalogue(texts), key, GetSourceFolder(), GetInstalledFolder(),
        [this](const std::string& source) { ShowCopyProgress(source); });
    RefreshInstalledTree();
}

void CT7HelperDlg::DownloadHelpFile(int key)
{
    const CTextLookup texts = Texts();
    CHelpFileDownload(texts, GetDataDir()).Run(key, GetInstalledFolder());
    RefreshInstalledTree();
}

std::string CT7HelperDlg::ReadDownloadBase(const std::string& path)
{
    return ::ReadDownloadBase(path, Texts());
}

void CT7HelperDlg::OnCopyAll()
{
    if (!IsSourceSideReady())
        return;
    const CBusyGuard busy(m_bBusy);
    UpdateSourceButtons(0);
    UpdateInstalledButtons(0);
    DropSourceSelection();
    const WaitCursor wait;
    CopyAllFromSource();
    RefreshInstalledTree();
    StayBusyUntilInstalledFilled();
}

void CT7HelperDlg::CopyAllFromSource()
{
    ::CopyAllFromSource(
        GetSourceFolder(), GetInstalledFolder(), [this](const std::string& source) { ShowCopyProgress(source); });
}

void CT7HelperDlg::UpdateInstalledFromSource()
{
    ::UpdateInstalledFromSource(
        GetSourceFolder(), GetInstalledFolder(), [this](const std::string& source) { ShowCopyProgress(source); });
}

void CT7HelperDlg::OnDelete()
{
    if (!IsInstalledSideReady())
        return;
    DeleteHelpFiles(GetSelectedInstalledKey());
}

void CT7HelperDlg::DeleteHelpFiles(int key)
{
    const CTextLookup texts = Texts();
    ::DeleteHelpFiles(CHelpCatalogue(texts), key, GetInstalledFolder());
    RefreshInstalledTree();
}

void CT7HelperDlg::OnOpenSource()
{
    if (!IsSourceSideReady())
        return;
    OpenDocument(GetHelpKeyPath(GetSelectedSourceKey(), GetSourceFolder()));
}

void CT7HelperDlg::OnOpenInstalled()
{
    if (!IsInstalledSideReady())
        return;
    OpenDocument(GetHelpKeyPath(GetSelectedInstalledKey(), GetInstalledFolder()));
}

void CT7HelperDlg::OnDblClkSource()
{
    if (!m_bDownloadList && !IsGroupKey(GetSelectedSourceKey()))
        OnOpenSource();
}

void CT7HelperDlg::OnDblClkInstalled()
{
    if (!IsGroupKey(GetSelectedInstalledKey()))
        OnOpenInstalled();
}

void CT7HelperDlg::OpenDocument(const std::string& path)
{
    m_documents.OpenDocument(path);
}

// ---- The installed tree's context menu ----

void CT7HelperDlg::OnRClickInstalled()
{
    ShowInstalledMenu();
}

void CT7HelperDlg::ShowInstalledMenu()
{
    const CTextLookup texts = Texts();
    switch (CInstalledMenu(texts).Track(m_treeInstalled)) {
    case CInstalledMenu::Choice::DeleteAll:
        DeleteMatchingFiles(GetInstalledFolder(), kHelpFilePattern, true);
        RefreshInstalledTree();
        break;
    case CInstalledMenu::Choice::UpdateAll:
        UpdateInstalledFromSource();
        RefreshInstalledTree();
        break;
    case CInstalledMenu::Choice::None:
        break;
    }
}
