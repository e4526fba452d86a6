/*
 * Runs the help viewer's main window: tabs of help pages on the right, and contents, index, search
 * and favourites on the left. A request from a menu, a panel or another program is resolved by the
 * library to a host, TabFor picks or makes the tab for that host, and the tab's view is given a
 * URL. The view's signals then come back through UrlChanged, TitleChanged and LoadFinished, which
 * bring the tab's host, the panels, the captions and the remembered topic up to date. m_pView and
 * m_pPage stand for the current tab and are moved by CurrentTabChanged, so code that uses them
 * must first have made the right tab current. An empty host means the start page or an error page
 * that belongs to no file.
 */
#include "ui/helpview/CHelpViewerWindow.h"

#include "core/helpview/CHelpLibrary.h"
#include "core/helpview/HelpViewerRequest.h"
#include "core/html/HelpTarget.h"
#include "core/search/CSearchIndex.h"
#include "ui/helpview/CContentsPanel.h"
#include "ui/helpview/CFavouritesPanel.h"
#include "ui/helpview/CFindBar.h"
#include "ui/helpview/CHelpPage.h"
#include "ui/helpview/CHelpRequestInterceptor.h"
#include "ui/helpview/CHelpSchemeHandler.h"
#include "ui/helpview/CHelpTab.h"
#include "ui/helpview/CIndexPanel.h"
#include "ui/helpview/CIndexRefresher.h"
#include "ui/helpview/CSearchPanel.h"
#include "ui/helpview/HelpPagePrinting.h"
#include "ui/helpview/HelpSchemes.h"
#include "ui/helpview/PageHighlight.h"

#include <QAction>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QSettings>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWebEngineHistory>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineView>

#include <algorithm>
#include <cmath>

namespace {

// The page's own title; empty when it has none (Chromium then gives the page's address).
QString PageTitle(const QWebEngineView& view)
{
    // A title that starts with the help scheme is the address standing in for a missing title, so
    // it counts as none and callers fall back to the help file's title.
    const QString title = view.title();
    return title.startsWith(QLatin1String(kHelpScheme) + QLatin1Char(':')) ? QString() : title;
}

// The limits and the step work as factors: from 1.0, the 17th step up would give 5.05 and is held
// at 5.0, and the 15th step down would give 0.239 and is held at 0.25.
constexpr double kMinZoom = 0.25;
constexpr double kMaxZoom = 5.0;
constexpr double kZoomStep = 1.1;
// A tab's caption is the page's title, shortened to this many characters.
constexpr int kTabTitleLength = 28;

QString TopicKey(const std::string& strFileName)
{
    // The name is put in lower case so that one file reached as Setup.CHM and as setup.chm shares
    // the key topics/setup.chm. RememberTopic writes under this key and LastTopic reads it.
    return QStringLiteral("topics/") + QString::fromStdString(strFileName).toLower();
}

// "/page.htm#anchor" of a t7help URL.
QString TopicOf(const QUrl& url)
{
    // Decoded, so /a%20b.htm#x becomes "/a b.htm#x". This text is stored in the settings and the
    // favourites, and is parsed as a topic again when the page is reopened.
    QString topic = url.path(QUrl::FullyDecoded);
    if (url.hasFragment())
        topic += QLatin1Char('#') + url.fragment(QUrl::FullyDecoded);
    return topic;
}

// The help file a URL of the viewer shows: its host; empty for the start page and others.
std::string HostOf(const QUrl& url)
{
    // The start host counts as no file, so a tab that shows the start page can be reused by TabFor
    // for the next file.
    if (url.scheme() != QLatin1String(kHelpScheme) || url.host() == QLatin1String(kStartHost))
        return {};
    return url.host().toStdString();
}

} // namespace

bool CHelpViewerWindow::IsDarkPalette(const QPalette& palette)
{
    // Lightness runs from 0 to 255, so a window colour in the lower half counts as dark: a grey of
    // 53 does, a grey of 240 does not.
    return palette.color(QPalette::Window).lightness() < 128;
}

// The library is built from m_options, not from the parameter, which has been moved from by then.
// The body builds from the inside out: profile, tab strip, panels, actions, then the first tab,
// and only then the saved state, which needs all of these.
CHelpViewerWindow::CHelpViewerWindow(Options options, QWidget* parent)
    : QMainWindow(parent)
    , m_options(std::move(options))
    , m_pLibrary(std::make_unique<CHelpLibrary>(m_options.strHelpFolder, m_options.host))
{
    // The default path is derived from the help folder, so without a folder the index path stays
    // empty. This has to come before the search panel and the refresher are made, as both are
    // given the path.
    if (m_options.strIndexPath.empty() && !m_options.strHelpFolder.empty())
        m_options.strIndexPath = DefaultIndexPath(m_options.strHelpFolder);

    // One profile for every tab, that keeps nothing on disk.
    m_pProfile = new QWebEngineProfile(this);
    m_pProfile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
    m_pProfile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    m_pProfile->setSpellCheckEnabled(false);
    // One handler answers for each of the help schemes and reads from the window's library, so a
    // page can be served only for what the library knows.
    m_pSchemeHandler = new CHelpSchemeHandler(*m_pLibrary, this);
    for (const QString& scheme : HelpSchemeNames())
        m_pProfile->installUrlSchemeHandler(scheme.toLatin1(), m_pSchemeHandler);
    m_pProfile->setUrlRequestInterceptor(new CHelpRequestInterceptor(m_pProfile));

    m_pPages = new QTabWidget(this);
    m_pPages->setDocumentMode(true);
    m_pPages->setTabsClosable(true);
    m_pPages->setMovable(true);
    m_pPages->setElideMode(Qt::ElideRight);
    m_pPages->setUsesScrollButtons(true);
    m_pPages->setAccessibleName(tr("Help files"));
    // The window watches the tab bar itself for middle clicks; see eventFilter.
    m_pPages->tabBar()->installEventFilter(this);
    connect(m_pPages, &QTabWidget::tabCloseRequested, this, &CHelpViewerWindow::CloseTab);
    connect(m_pPages, &QTabWidget::currentChanged, this, &CHelpViewerWindow::CurrentTabChanged);

    m_pContents = new CContentsPanel(this);
    m_pIndex = new CIndexPanel(this);
    m_pSearch = new CSearchPanel(
        m_options.strIndexPath, m_options.strHelpFolder,
        [this](const std::string& strFile, const std::string& strPath) {
            // Turns a search hit into a URL when the panel asks for one. The file has to be opened
            // here, because the URL needs the host that the library gives it.
            std::string host;
            std::string strError;
            // A help file from elsewhere comes by its full path, an installed one by its name.
            const bool bOpened = !strFile.empty() && strFile[0] == '/'
                ? m_pLibrary->OpenFile(strFile, host, strError)
                : m_pLibrary->OpenByName(strFile, {}, host, strError);
            // A file that does not open still gets a URL, on the start host and in the form
            // /name.chm::/page.htm. HostOf gives an empty host for it, so ShowUrl does not put it
            // in another file's tab.
            if (!bOpened)
                return MakeHelpUrl(std::string(kStartHost), "/" + strFile + "::" + strPath);
            return MakeHelpUrl(host, strPath);
        },
        this);
    m_pFavourites = new CFavouritesPanel(this);
    // m_pView is read when the signal arrives, not when it is connected, so the topic goes to the
    // tab that is current at that moment. A search hit goes through ShowUrl instead, as it may
    // belong to a file other than the one shown.
    connect(m_pContents, &CContentsPanel::topicActivated, this, [this](const QUrl& url) { m_pView->setUrl(url); });
    connect(m_pIndex, &CIndexPanel::topicActivated, this, [this](const QUrl& url) { m_pView->setUrl(url); });
    connect(m_pSearch, &CSearchPanel::hitActivated, this,
        [this](const QUrl& url, const std::vector<MatchedTerm>& terms) { ShowUrl(url, terms); });
    connect(m_pFavourites, &CFavouritesPanel::favouriteActivated, this, &CHelpViewerWindow::OpenFavourite);
    // Saved at each change rather than at closing, so the list does not depend on closeEvent being
    // reached.
    connect(m_pFavourites, &CFavouritesPanel::changed, this, [this] { m_pFavourites->Save(*Settings()); });

    m_pTabs = new QTabWidget(this);
    m_pTabs->addTab(m_pContents, tr("&Contents"));
    m_pTabs->addTab(m_pIndex, tr("I&ndex"));
    m_pTabs->addTab(m_pSearch, tr("&Search"));
    m_pTabs->addTab(m_pFavourites, tr("Favour&ites"));
    m_pTabs->setAccessibleName(tr("Navigation"));
    // All four tabs fit side by side, as in the platform's help window.
    m_pTabs->setMinimumWidth(m_pTabs->tabBar()->sizeHint().width() + 4);
    // The keyboard goes where the chosen tab is typed into.
    connect(m_pTabs, &QTabWidget::currentChanged, this, [this] {
        // Choosing a tab from code comes here too, but only if the tab really changes. Callers
        // that need the focus even when their panel is already in front set it themselves, as
        // ShowIndex does.
        QWidget* panel = m_pTabs->currentWidget();
        if (panel == m_pSearch)
            m_pSearch->Query()->setFocus(Qt::TabFocusReason);
        else if (panel == m_pIndex)
            m_pIndex->Filter()->setFocus(Qt::TabFocusReason);
        else if (panel == m_pFavourites)
            m_pFavourites->List()->setFocus(Qt::TabFocusReason);
        else if (panel == m_pContents)
            m_pContents->setFocus(Qt::TabFocusReason);
    });

    m_pFindBar = new CFindBar(this);
    auto* pageArea = new QWidget(this);
    auto* pageLayout = new QVBoxLayout(pageArea);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    pageLayout->setSpacing(0);
    pageLayout->addWidget(m_pPages, 1);
    pageLayout->addWidget(m_pFindBar);

    m_pSplitter = new QSplitter(this);
    m_pSplitter->addWidget(m_pTabs);
    m_pSplitter->addWidget(pageArea);
    // The page area takes the extra width when the window grows, and the side panel keeps its own.
    // The sizes below hold until a saved splitter state replaces them.
    m_pSplitter->setStretchFactor(1, 1);
    m_pSplitter->setSizes({ 300, 700 });
    setCentralWidget(m_pSplitter);

    m_pStatus = new QLabel(this);
    statusBar()->addWidget(m_pStatus, 1);
    m_pZoom = new QToolButton(this);
    m_pZoom->setAutoRaise(true);
    m_pZoom->setToolTip(tr("Zoom; a click goes back to the actual size (Ctrl+0)"));
    m_pZoom->setVisible(false);
    statusBar()->addPermanentWidget(m_pZoom);
    connect(m_pZoom, &QToolButton::clicked, this, [this] { SetZoom(1.0); });

    // The actions must exist before the first tab. Inserting that tab fires currentChanged, and
    // CurrentTabChanged then uses the back and forward actions, the find bar and the panels.
    CreateActions();
    AddTab();

    // On a first start there is nothing stored: the size set here, the splitter's 300 to 700 and a
    // zoom of 1.0 then stay. SetZoom comes after AddTab so that it reaches the first tab as well.
    const std::unique_ptr<QSettings> store = Settings();
    resize(1000, 700);
    restoreGeometry(store->value(QStringLiteral("window/geometry")).toByteArray());
    m_pSplitter->restoreState(store->value(QStringLiteral("window/splitter")).toByteArray());
    SetZoom(store->value(QStringLiteral("window/zoom"), 1.0).toDouble());
    m_pFavourites->Load(*store);
    setWindowTitle(tr("Help"));

    if (m_options.bRefreshIndex && !m_options.strHelpFolder.empty()) {
        // Started last, since its signals write to the search panel and the status line. The
        // progress text adds one to nDone to name the file being worked on: 0 done of 12 reads as
        // "1 of 12".
        m_pRefresher = new CIndexRefresher(m_options.strIndexPath, m_options.strHelpFolder, this);
        connect(m_pRefresher, &CIndexRefresher::progress, this, [this](int nDone, int nTotal, const QString& file) {
            m_pSearch->ShowRefreshProgress(nDone, nTotal, file);
            m_pStatus->setText(tr("Indexing the help files for the search: %1 of %2").arg(nDone + 1).arg(nTotal));
        });
        connect(m_pRefresher, &CIndexRefresher::refreshed, this,
            [this](bool bSucceeded, int nIndexed, int, const QString& message) {
                m_pSearch->ShowRefreshDone(bSucceeded, message);
                // A run that succeeded without indexing anything leaves the status line alone; a
                // failure is always told.
                if (nIndexed > 0 || !bSucceeded)
                    m_pStatus->setText(bSucceeded ? tr("The search index is up to date.")
                                                  : tr("The search index could not be brought up to date."));
            });
        m_pRefresher->start(QThread::LowPriority);
    }
}

CHelpViewerWindow::~CHelpViewerWindow()
{
    // The worker is stopped first, while the panel and the label its signals write to still exist.
    if (m_pRefresher)
        m_pRefresher->Stop();
    // The pages must go before their profile.
    m_pView = nullptr;
    m_pPage = nullptr;
    // Without the blocker, each deleted tab could fire currentChanged and run CurrentTabChanged,
    // which would point m_pView and m_pPage at tabs about to be deleted themselves.
    const QSignalBlocker blocker(m_pPages);
    qDeleteAll(findChildren<CHelpTab*>());
}

std::unique_ptr<QSettings> CHelpViewerWindow::Settings() const
{
    // Each call makes a new object, and what was set is written out at the latest when the caller
    // lets go of it. With no file given, QSettings finds its place from the application's
    // organisation and name.
    if (m_options.strSettingsFile.empty())
        return std::make_unique<QSettings>();
    return std::make_unique<QSettings>(QString::fromStdString(m_options.strSettingsFile), QSettings::IniFormat);
}

// Makes the actions, then places the same objects in menus and toolbar, so that enabling,
// shortcuts and checks are kept in one place. The handlers read m_pPage and m_pView when triggered
// and so follow the current tab.
void CHelpViewerWindow::CreateActions()
{
    QStyle* style = this->style();
    // The desktop theme's icon comes first, and the style's standard one is used where the theme
    // has none.
    const auto icon = [style](const char* theme, QStyle::StandardPixmap fallback) {
        return QIcon::fromTheme(QString::fromLatin1(theme), style->standardIcon(fallback));
    };

    // Our own actions on the history: the page's own ones do not always follow its state.
    m_pBack = new QAction(icon("go-previous", QStyle::SP_ArrowBack), tr("&Back"), this);
    m_pForward = new QAction(icon("go-next", QStyle::SP_ArrowForward), tr("&Forward"), this);
    m_pBack->setShortcuts(QKeySequence::Back);
    m_pForward->setShortcuts(QKeySequence::Forward);
    // Both start disabled; UpdateHistoryActions enables them from the current page's history after
    // each navigation and tab change.
    m_pBack->setEnabled(false);
    m_pForward->setEnabled(false);
    connect(m_pBack, &QAction::triggered, this, [this] { m_pPage->history()->back(); });
    connect(m_pForward, &QAction::triggered, this, [this] { m_pPage->history()->forward(); });
    QAction* back = m_pBack;
    QAction* forward = m_pForward;

    auto* home = new QAction(icon("go-home", QStyle::SP_DirHomeIcon), tr("&Home"), this);
    home->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Home));
    home->setToolTip(tr("The help file's first page"));
    connect(home, &QAction::triggered, this, [this] {
        // The start page and error pages without a file have no details, and for them Home leads
        // to the start page.
        const auto* details = m_pLibrary->Details(CurrentHost());
        if (details)
            m_pView->setUrl(MakeHelpUrl(details->strHost, details->strHomeTopic));
        else
            ShowStartPage();
    });

    auto* newTab = new QAction(QIcon::fromTheme(QStringLiteral("tab-new")), tr("New &Tab"), this);
    newTab->setShortcut(QKeySequence::AddTab);
    newTab->setToolTip(tr("A tab with the list of installed help files"));
    connect(newTab, &QAction::triggered, this, &CHelpViewerWindow::NewTab);
    auto* closeTab = new QAction(tr("&Close Tab"), this);
    closeTab->setShortcuts({ QKeySequence(Qt::CTRL | Qt::Key_W), QKeySequence(Qt::CTRL | Qt::Key_F4) });
    connect(closeTab, &QAction::triggered, this, [this] { CloseTab(m_pPages->currentIndex()); });
    const auto stepTab = [this](int nStep) {
        // Steps around the ends. The count is added before the remainder is taken because the sum
        // may be negative: from tab 0 of 3, one step back is (0 - 1 + 3) % 3 = 2.
        const int nCount = m_pPages->count();
        if (nCount > 1)
            m_pPages->setCurrentIndex((m_pPages->currentIndex() + nStep + nCount) % nCount);
    };
    auto* nextTab = new QAction(tr("Ne&xt Tab"), this);
    nextTab->setShortcuts({ QKeySequence(Qt::CTRL | Qt::Key_Tab), QKeySequence(Qt::CTRL | Qt::Key_PageDown) });
    connect(nextTab, &QAction::triggered, this, [stepTab] { stepTab(1); });
    auto* previousTab = new QAction(tr("Pre&vious Tab"), this);
    // Qt reports Shift+Tab as Backtab, so Ctrl+Shift+Tab needs that key as well as the plain one.
    previousTab->setShortcuts({ QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab),
        QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab), QKeySequence(Qt::CTRL | Qt::Key_PageUp) });
    connect(previousTab, &QAction::triggered, this, [stepTab] { stepTab(-1); });

    auto* addFavourite = new QAction(icon("bookmark-new", QStyle::SP_DialogYesButton), tr("Add to &Favourites"), this);
    addFavourite->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_D));
    addFavourite->setToolTip(tr("Keep the page shown among the favourites (Ctrl+D)"));
    connect(addFavourite, &QAction::triggered, this, &CHelpViewerWindow::AddFavourite);

    auto* open = new QAction(icon("document-open", QStyle::SP_DialogOpenButton), tr("&Open…"), this);
    open->setShortcut(QKeySequence::Open);
    connect(open, &QAction::triggered, this, &CHelpViewerWindow::OpenFileDialog);
    auto* print = new QAction(icon("document-print", QStyle::SP_FileIcon), tr("&Print…"), this);
    print->setShortcut(QKeySequence::Print);
    connect(print, &QAction::triggered, this, &CHelpViewerWindow::Print);
    auto* pdf = new QAction(tr("Save as P&DF…"), this);
    connect(pdf, &QAction::triggered, this, &CHelpViewerWindow::PrintToPdf);
    auto* quit = new QAction(tr("&Quit"), this);
    quit->setShortcut(QKeySequence::Quit);
    // Quitting closes the window rather than ending the application directly, so closeEvent runs
    // and saves the session.
    connect(quit, &QAction::triggered, this, &QWidget::close);

    auto* copy = new QAction(tr("&Copy"), this);
    copy->setShortcut(QKeySequence::Copy);
    connect(copy, &QAction::triggered, this, [this] { m_pPage->triggerAction(QWebEnginePage::Copy); });
    auto* find = new QAction(icon("edit-find", QStyle::SP_FileDialogContentsView), tr("&Find in Page…"), this);
    find->setShortcut(QKeySequence::Find);
    connect(find, &QAction::triggered, m_pFindBar, &CFindBar::Open);
    auto* findNext = new QAction(tr("Find &Next"), this);
    findNext->setShortcut(QKeySequence::FindNext);
    // The argument is the direction: false looks forward, true looks back.
    connect(findNext, &QAction::triggered, this, [this] { m_pFindBar->FindNext(false); });
    auto* findPrevious = new QAction(tr("Find Pre&vious"), this);
    findPrevious->setShortcut(QKeySequence::FindPrevious);
    connect(findPrevious, &QAction::triggered, this, [this] { m_pFindBar->FindNext(true); });
    auto* searchAll = new QAction(tr("&Search All Help Files…"), this);
    searchAll->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F));
    connect(searchAll, &QAction::triggered, this, [this] {
        // The old query is selected so that typing replaces it. The focus is set here too, because
        // the handler of currentChanged does not run when the search panel is already in front.
        m_pTabs->setCurrentWidget(m_pSearch);
        m_pSearch->Query()->setFocus();
        m_pSearch->Query()->selectAll();
    });

    auto* zoomIn = new QAction(icon("zoom-in", QStyle::SP_ArrowUp), tr("Zoom &In"), this);
    // On many keyboards the plus sign needs Shift; Ctrl and the equals key zoom in without it.
    zoomIn->setShortcuts({ QKeySequence::ZoomIn, QKeySequence(Qt::CTRL | Qt::Key_Equal) });
    connect(zoomIn, &QAction::triggered, this, [this] { SetZoom(m_dZoom * kZoomStep); });
    auto* zoomOut = new QAction(icon("zoom-out", QStyle::SP_ArrowDown), tr("Zoom &Out"), this);
    zoomOut->setShortcut(QKeySequence::ZoomOut);
    connect(zoomOut, &QAction::triggered, this, [this] { SetZoom(m_dZoom / kZoomStep); });
    auto* zoomReset = new QAction(tr("&Actual Size"), this);
    zoomReset->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_0));
    connect(zoomReset, &QAction::triggered, this, [this] { SetZoom(1.0); });
    auto* panel = new QAction(tr("Side &Panel"), this);
    panel->setCheckable(true);
    panel->setChecked(true);
    panel->setShortcut(QKeySequence(Qt::Key_F9));
    connect(panel, &QAction::toggled, m_pTabs, &QWidget::setVisible);

    QMenu* fileMenu = menuBar()->addMenu(tr("&File"));
    fileMenu->addActions({ newTab, open, print, pdf });
    fileMenu->addSeparator();
    fileMenu->addActions({ closeTab, quit });
    QMenu* editMenu = menuBar()->addMenu(tr("&Edit"));
    editMenu->addActions({ copy, find, findNext, findPrevious });
    editMenu->addSeparator();
    editMenu->addAction(searchAll);
    QMenu* viewMenu = menuBar()->addMenu(tr("&View"));
    viewMenu->addActions({ zoomIn, zoomOut, zoomReset });
    viewMenu->addSeparator();
    viewMenu->addAction(panel);
    QMenu* goMenu = menuBar()->addMenu(tr("&Go"));
    goMenu->addActions({ back, forward, home });
    goMenu->addSeparator();
    goMenu->addActions({ nextTab, previousTab });
    goMenu->addSeparator();
    goMenu->addAction(addFavourite);

    QToolBar* toolBar = addToolBar(tr("Navigation"));
    toolBar->setObjectName(QStringLiteral("navigation"));
    toolBar->setMovable(false);
    toolBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    toolBar->addActions({ back, forward, home });
    toolBar->addSeparator();
    toolBar->addActions({ find, print });
    toolBar->addSeparator();
    toolBar->addActions({ zoomOut, zoomIn });
    toolBar->addSeparator();
    toolBar->addAction(addFavourite);
    // The tab strip's own button for a new tab, as browsers have it.
    auto* newTabButton = new QToolButton(m_pPages);
    newTabButton->setText(QStringLiteral("+"));
    newTabButton->setToolTip(tr("New Tab (Ctrl+T)"));
    newTabButton->setAccessibleName(tr("New Tab"));
    newTabButton->setAutoRaise(true);
    connect(newTabButton, &QToolButton::clicked, this, &CHelpViewerWindow::NewTab);
    m_pPages->setCornerWidget(newTabButton, Qt::TopRightCorner);
}

CHelpTab* CHelpViewerWindow::CurrentTab() const
{
    // Null while the strip holds no tab, which is the case until the constructor has added the
    // first one.
    return qobject_cast<CHelpTab*>(m_pPages->currentWidget());
}

std::string CHelpViewerWindow::CurrentHost() const
{
    // An empty result covers both no tab and a tab without a help file. The library has no details
    // for it, and callers take that as "no file".
    const CHelpTab* tab = CurrentTab();
    return tab ? tab->Host() : std::string();
}

QString CHelpViewerWindow::CurrentFile() const
{
    const HelpFileDetails* details = m_pLibrary->Details(CurrentHost());
    return details ? QString::fromStdString(details->strPath) : QString();
}

// Makes a tab, connects it, inserts it to the right of the current one and makes it current.
// CurrentTabChanged has therefore run by the time this returns, and m_pView is the new tab's view.
// The tab has no host and no page yet; the caller must set them.
CHelpTab* CHelpViewerWindow::AddTab()
{
    auto* tab = new CHelpTab(m_pProfile, m_pPages);
    QWebEngineView* view = tab->View();
    // A new view starts at its own default zoom, so it is given the window's; SetZoom reaches only
    // the tabs that exist when it is called.
    view->setZoomFactor(m_dZoom);
    tab->installEventFilter(this);
    connect(
        tab->Page(), &CHelpPage::externalLinkClicked, this, [](const QUrl& url) { QDesktopServices::openUrl(url); });
    // The handlers are told which tab sent the signal, because a tab in the background may still
    // be loading. They compare it with CurrentTab before they touch anything the whole window
    // shares.
    connect(view, &QWebEngineView::urlChanged, this, [this, tab](const QUrl& url) { UrlChanged(tab, url); });
    connect(view, &QWebEngineView::loadFinished, this, [this, tab](bool bOk) { LoadFinished(tab, bOk); });
    connect(view, &QWebEngineView::titleChanged, this, [this, tab] { TitleChanged(tab); });
    connect(tab->Page(), &QWebEnginePage::linkHovered, this, [this](const QString& url) {
        if (url.isEmpty())
            statusBar()->clearMessage();
        else
            statusBar()->showMessage(url);
    });
    // With no tabs the current index is -1, so the first one lands at 0.
    const int nIndex = m_pPages->insertTab(m_pPages->currentIndex() + 1, tab, tr("New Tab"));
    m_pPages->setCurrentIndex(nIndex);
    // One tab needs no strip.
    m_pPages->tabBar()->setVisible(m_pPages->count() > 1);
    return tab;
}

CHelpTab* CHelpViewerWindow::NewTab()
{
    CHelpTab* tab = AddTab();
    // The tab just added is current and has an empty host, so TabFor inside ShowStartPage picks it
    // and does not add another.
    ShowStartPage();
    return tab;
}

void CHelpViewerWindow::CloseTab(int nIndex)
{
    // The index may come from the strip, an action or a middle click; one that names no tab is
    // ignored.
    auto* tab = qobject_cast<CHelpTab*>(m_pPages->widget(nIndex));
    if (!tab)
        return;
    // The window never stays open without a tab, so closing the last one closes the window. The
    // flag is read by SaveSession, which then stores an empty session, so the tab just closed does
    // not come back at the next start. close() runs closeEvent before it returns, which is why the
    // flag can be reset right after.
    if (m_pPages->count() == 1) {
        m_bClosingLastTab = true;
        close();
        m_bClosingLastTab = false;
        return;
    }
    // removeTab does not delete the tab. Taking it out first lets CurrentTabChanged move m_pView,
    // m_pPage and the find bar to a remaining tab before the old page is destroyed.
    m_pPages->removeTab(nIndex);
    delete tab;
    m_pPages->tabBar()->setVisible(m_pPages->count() > 1);
}

// Moves everything the window shows about one page over to the tab now current: the shared
// pointers, find bar, panels, history actions and title. The pointers come first because the later
// steps read them.
void CHelpViewerWindow::CurrentTabChanged()
{
    CHelpTab* tab = CurrentTab();
    if (!tab)
        return;
    m_pView = tab->View();
    m_pPage = tab->Page();
    // The find bar is closed while it still holds the page it was used on, and is given the new
    // one only afterwards.
    m_pFindBar->Close();
    m_pFindBar->SetPage(m_pPage);
    statusBar()->clearMessage();
    LoadPanels(tab->Host());
    m_pContents->FollowUrl(m_pView->url());
    UpdateHistoryActions();
    UpdateWindowTitle();
}

// Finds the tab for a host and makes it current: first the current tab, then the leftmost other
// one with that host, then the current tab if it has no file, and at last a new tab. So a file
// shown in several tabs stays in the one being read, and asking for the start page from a file's
// tab does not replace that file.
CHelpTab* CHelpViewerWindow::TabFor(const std::string& strHost)
{
    CHelpTab* current = CurrentTab();
    CHelpTab* found = current && current->Host() == strHost ? current : nullptr;
    for (int i = 0; !found && i < m_pPages->count(); ++i) {
        auto* tab = qobject_cast<CHelpTab*>(m_pPages->widget(i));
        if (tab && tab->Host() == strHost)
            found = tab;
    }
    // The start page, or a page about a file that was not opened, gives way.
    if (!found && current && current->Host().empty())
        found = current;
    if (!found)
        found = AddTab();
    // The host is set before the tab is made current, so that CurrentTabChanged already loads the
    // panels of the right file.
    found->SetHost(strHost);
    m_pPages->setCurrentWidget(found);
    // A tab already current has not changed, but what it shows may have.
    LoadPanels(strHost);
    return found;
}

void CHelpViewerWindow::LoadPanels(const std::string& strHost)
{
    // Called after nearly every change of tab or URL, so a repeated host returns at once. The
    // trees are then not rebuilt, and currentFileChanged is not sent, for a move within one file.
    if (strHost == m_strPanelHost)
        return;
    m_strPanelHost = strHost;
    if (strHost.empty()) {
        m_pContents->Load({}, {});
        m_pIndex->Clear();
    } else {
        // Contents and index are read from the file the first time its host is shown and kept in
        // m_sitemaps, so going back and forth between tabs does not read them again.
        auto found = m_sitemaps.find(strHost);
        if (found == m_sitemaps.end())
            found
                = m_sitemaps
                      .emplace(strHost, Sitemaps { m_pLibrary->ReadContents(strHost), m_pLibrary->ReadIndex(strHost) })
                      .first;
        // The host is captured by copy, so the function can still be called after this method has
        // returned.
        const auto resolve = [strHost](const SitemapTarget& target) { return TargetUrl(strHost, target); };
        m_pContents->Load(found->second.contents, resolve);
        m_pIndex->Load(found->second.index, resolve);
    }
    // Without a file both texts are empty, which tells the search panel that there is no current
    // file.
    const HelpFileDetails* details = m_pLibrary->Details(strHost);
    m_pSearch->SetCurrentFile(details ? QString::fromStdString(details->strPath) : QString(),
        details ? QString::fromStdString(details->strTitle) : QString());
    emit currentFileChanged(CurrentFile());
}

void CHelpViewerWindow::ShowUrl(const QUrl& url, std::vector<MatchedTerm> highlight)
{
    CHelpTab* tab = TabFor(HostOf(url));
    // The terms are handed over before the URL is set, so they are in place when LoadFinished asks
    // for them.
    if (!highlight.empty())
        tab->HighlightOnLoad(url, std::move(highlight));
    tab->View()->setUrl(url);
}

// Opens a target that names a file and perhaps a topic. On failure it only fills pError and leaves
// the tabs as they are; showing an error page is up to callers such as ShowTopic. True means that
// the file was opened, not that its page has loaded.
bool CHelpViewerWindow::OpenTarget(const QString& target, QString* pError)
{
    const HelpTarget parsed = ParseHelpTarget(target.toStdString());
    const QString file = QString::fromStdString(parsed.strFile);
    QString topic = QString::fromStdString(HelpTargetTopicLink(parsed));
    std::string host;
    std::string strError;
    if (!m_pLibrary->OpenFile(file.toStdString(), host, strError)) {
        if (pError)
            *pError = tr("%1 cannot be opened: %2").arg(file, QString::fromStdString(strError));
        return false;
    }
    const HelpFileDetails* details = m_pLibrary->Details(host);
    CHelpTab* tab = TabFor(host);
    // The file's tab stays at its page when no topic is asked for.
    if (topic.isEmpty() && HostOf(tab->View()->url()) == host)
        return true;
    // Without a topic the order is: the page the tab shows already, the topic last read in this
    // file, the file's default topic. The check above compares the view's URL and not the tab's
    // host, because TabFor has just set that host even on a tab with no page of the file yet.
    if (topic.isEmpty())
        topic = LastTopic(details->strName);
    // A topic that cannot be parsed gives an invalid URL, and the default topic takes its place.
    QUrl url = topic.isEmpty() ? MakeHelpUrl(host, details->strDefaultTopic) : TopicUrl(host, topic.toStdString());
    if (!url.isValid())
        url = MakeHelpUrl(host, details->strDefaultTopic);
    tab->View()->setUrl(url);
    return true;
}

void CHelpViewerWindow::ShowStartPage()
{
    TabFor({})->View()->setUrl(MakeHelpUrl(std::string(kStartHost), "/"));
}

void CHelpViewerWindow::ShowSearch(const QString& query)
{
    // The scope is set before the search starts, so a call from outside covers all files whatever
    // the user chose last.
    m_pTabs->setCurrentWidget(m_pSearch);
    m_pSearch->SetScope(CSearchPanel::Scope::AllFiles);
    m_pSearch->Search(query);
}

bool CHelpViewerWindow::ShowTopic(const QString& file, const QString& topic, QString* pError)
{
    // File and topic are joined into one target text, which OpenTarget takes apart again, so both
    // ways in follow the same rules.
    const QString target = QString::fromStdString(JoinHelpTarget(file.toStdString(), topic.toStdString()));
    if (OpenTarget(target, pError))
        return true;
    ShowMissingPage({}, tr("Help file not opened"), pError ? *pError : QString());
    return false;
}

// The first step of the calls that need the file open before they look something up. It returns
// the host with its tab current and its panels loaded, or an empty string once the error page is
// shown and pError is filled; the caller then only has to return false.
std::string CHelpViewerWindow::OpenForCall(const QString& file, QString* pError)
{
    std::string host;
    std::string strError;
    if (!m_pLibrary->OpenFile(file.toStdString(), host, strError)) {
        const QString message = tr("%1 cannot be opened: %2").arg(file, QString::fromStdString(strError));
        if (pError)
            *pError = message;
        ShowMissingPage({}, tr("Help file not opened"), message);
        return {};
    }
    TabFor(host);
    return host;
}

void CHelpViewerWindow::ShowFileUnlessShown(const std::string& strHost)
{
    CHelpTab* tab = TabFor(strHost);
    // Compares the page really shown, not the tab's host, which TabFor has set in any case. A page
    // of this file that is already open is left where the reader is.
    if (HostOf(tab->View()->url()) == strHost)
        return;
    const HelpFileDetails* details = m_pLibrary->Details(strHost);
    tab->View()->setUrl(MakeHelpUrl(strHost, details ? details->strDefaultTopic : std::string("/")));
}

void CHelpViewerWindow::ShowMissingPage(const std::string& strHost, const QString& title, const QString& text)
{
    // With a known file the message goes into that file's tab and offers a link to its first page.
    // Otherwise it goes into a tab without a file, on the start host, and the next file opened may
    // take that tab over.
    const HelpFileDetails* details = m_pLibrary->Details(strHost);
    const std::string html = details
        ? ErrorPage(title.toStdString(), text.toStdString(),
            tr("The first page of %1").arg(QString::fromStdString(details->strTitle)).toStdString(),
            MakeHelpUrl(strHost, details->strDefaultTopic).toString(QUrl::FullyEncoded).toStdString())
        : ErrorPage(title.toStdString(), text.toStdString());
    CHelpTab* tab = TabFor(details ? strHost : std::string());
    tab->View()->setHtml(
        QString::fromStdString(html), details ? MakeHelpUrl(strHost, "/") : MakeHelpUrl(std::string(kStartHost), "/"));
}

bool CHelpViewerWindow::ShowContext(const QString& file, quint32 nId, QString* pError)
{
    const std::string host = OpenForCall(file, pError);
    if (host.empty())
        return false;
    std::string topic;
    std::string strError;
    // OpenForCall has already made the file's tab current, so an id that is not found replaces the
    // page in that tab with the message.
    if (m_pLibrary->FindContextTopic(host, nId, topic, strError) != ChmStatus::Ok) {
        const QString message = QString::fromStdString(strError);
        if (pError)
            *pError = message;
        ShowMissingPage(host, tr("Context id %1 not found").arg(nId), message);
        return false;
    }
    // If the topic found does not parse as a link, it is used as a plain path in this file.
    // m_pView is the file's view here, because OpenForCall made its tab current.
    QUrl url = TopicUrl(host, topic);
    if (!url.isValid())
        url = MakeHelpUrl(host, topic);
    m_pView->setUrl(url);
    return true;
}

bool CHelpViewerWindow::ShowKeywords(const QString& file, const QString& keywords, QString* pError)
{
    const std::string host = OpenForCall(file, pError);
    if (host.empty())
        return false;
    // The index panel holds this file's keywords only because OpenForCall has run first. Keywords
    // are separated by semicolons and empty parts are dropped: "open;;save" gives two.
    m_pTabs->setCurrentWidget(m_pIndex);
    const QStringList list = keywords.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    const int nTopics = m_pIndex->ShowKeywords(list);
    if (nTopics == 0) {
        const auto* details = m_pLibrary->Details(host);
        const QString message = tr("The help file %1 has no keyword %2.")
                                    .arg(QString::fromStdString(details->strName), keywords.trimmed());
        if (pError)
            *pError = message;
        ShowMissingPage(host, tr("Keyword not found"), message);
        return false;
    }
    // One topic is on its way; for several the choice is offered over the file's page.
    if (nTopics > 1)
        ShowFileUnlessShown(host);
    return true;
}

bool CHelpViewerWindow::ShowIndex(const QString& file, const QString& text, QString* pError)
{
    const std::string host = OpenForCall(file, pError);
    if (host.empty())
        return false;
    ShowFileUnlessShown(host);
    m_pTabs->setCurrentWidget(m_pIndex);
    m_pIndex->ShowNearest(text);
    // Set here as well, since the index tab may have been in front already, and then no
    // currentChanged moves the focus.
    m_pIndex->Filter()->setFocus();
    return true;
}

void CHelpViewerWindow::Present()
{
    // Only the minimized flag is taken away, so a window that was maximized before comes back
    // maximized.
    if (isMinimized())
        setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    show();
    raise();
    activateWindow();
}

// Makes the URL on the given file's host. A target in another file is put into the path, as in
// /other.chm::/page.htm, so that filling a contents tree does not open every file it points to.
QUrl CHelpViewerWindow::TargetUrl(const std::string& strHost, const SitemapTarget& target)
{
    // Another help file is opened only when the topic is shown.
    if (!target.strFile.empty())
        return MakeHelpUrl(strHost, "/" + target.strFile + "::" + target.strPath, target.strFragment);
    return MakeHelpUrl(strHost, target.strPath, target.strFragment);
}

QUrl CHelpViewerWindow::TopicUrl(const std::string& strHost, const std::string& strLocal) const
{
    // An invalid URL means that the text is no link within help files; callers check isValid and
    // choose a page of their own.
    const std::optional<SitemapTarget> target = SitemapLinkTarget(strLocal);
    return target ? TargetUrl(strHost, *target) : QUrl();
}

void CHelpViewerWindow::UrlChanged(CHelpTab* tab, const QUrl& url)
{
    // Addresses outside the help scheme say nothing about the help file, so the tab keeps its
    // host.
    if (url.scheme() != QLatin1String(kHelpScheme))
        return;
    const std::string host = HostOf(url);
    // A link may lead the tab into another help file, or to the start page.
    if (host.empty() || m_pLibrary->Details(host))
        tab->SetHost(host);
    if (tab != CurrentTab())
        return;
    // From here on only shared parts are changed, and these belong to the current tab. A tab in
    // the background catches up in CurrentTabChanged.
    LoadPanels(tab->Host());
    m_pContents->FollowUrl(url);
    UpdateHistoryActions();
}

void CHelpViewerWindow::UpdateHistoryActions()
{
    m_pBack->setEnabled(m_pPage->history()->canGoBack());
    m_pForward->setEnabled(m_pPage->history()->canGoForward());
}

void CHelpViewerWindow::TitleChanged(CHelpTab* tab)
{
    // The tab may not be in the strip: its signals are connected before it is inserted, and
    // CloseTab removes it before deleting it.
    const int nIndex = m_pPages->indexOf(tab);
    if (nIndex < 0)
        return;
    const auto* details = m_pLibrary->Details(tab->Host());
    const QString file = details ? QString::fromStdString(details->strTitle) : QString();
    QString title = PageTitle(*tab->View());
    if (title.isEmpty())
        title = file.isEmpty() ? tr("Help") : file;
    // A longer title is cut to 27 characters plus the ellipsis, which keeps the limit of 28;
    // spaces left at the cut are trimmed. The tooltip keeps the full title and adds the file's,
    // unless the two are the same.
    m_pPages->setTabText(
        nIndex, title.size() > kTabTitleLength ? title.left(kTabTitleLength - 1).trimmed() + QChar(0x2026) : title);
    m_pPages->setTabToolTip(nIndex, file.isEmpty() || file == title ? title : title + QStringLiteral(" — ") + file);
    if (tab == CurrentTab())
        UpdateWindowTitle();
}

void CHelpViewerWindow::UpdateWindowTitle()
{
    const auto* details = m_pLibrary->Details(CurrentHost());
    const QString file = details ? QString::fromStdString(details->strTitle) : tr("Help");
    const QString title = PageTitle(*m_pView);
    // The file's title is not repeated when the page has the same one or none.
    setWindowTitle(title.isEmpty() || title == file ? file : title + QStringLiteral(" — ") + file);
}

void CHelpViewerWindow::LoadFinished(CHelpTab* tab, bool bOk)
{
    const QUrl url = tab->View()->url();
    if (tab == CurrentTab())
        UpdateHistoryActions();
    // Taken before the result is looked at, because the terms are given out once; a failed load of
    // that page does not leave them waiting for a later one.
    const std::vector<MatchedTerm> terms = tab->TakeHighlight(url);
    emit pageLoaded(tab->View(), bOk);
    if (!bOk)
        return;
    // The script runs in a world of its own, apart from the page's scripts and their variables.
    if (!terms.empty())
        tab->Page()->runJavaScript(HighlightScript(terms), QWebEngineScript::ApplicationWorld);
    // Only pages that loaded are remembered, so LastTopic does not lead back to one that failed.
    RememberTopic(url);
}

void CHelpViewerWindow::RememberTopic(const QUrl& url)
{
    // The start page has no host and therefore no details, and is not remembered.
    const auto* details = m_pLibrary->Details(HostOf(url));
    if (!details)
        return;
    Settings()->setValue(TopicKey(details->strName), TopicOf(url));
}

QString CHelpViewerWindow::LastTopic(const std::string& strFileName) const
{
    return Settings()->value(TopicKey(strFileName)).toString();
}

// The one place where the zoom changes. It clamps the factor, applies it to every open tab and
// shows it in the status bar. The value is kept in m_dZoom for tabs added later and for
// closeEvent.
void CHelpViewerWindow::SetZoom(double dFactor)
{
    m_dZoom = std::clamp(dFactor, kMinZoom, kMaxZoom);
    for (CHelpTab* tab : findChildren<CHelpTab*>())
        tab->View()->setZoomFactor(m_dZoom);
    // Rounded rather than cut off, so small errors from repeated steps do not show: one step in
    // and one out reads 100 again, and the button is hidden.
    const int nPercent = static_cast<int>(std::lround(m_dZoom * 100));
    m_pZoom->setText(tr("%1 %").arg(nPercent));
    m_pZoom->setAccessibleName(tr("Zoom %1 %").arg(nPercent));
    m_pZoom->setVisible(nPercent != 100);
}

void CHelpViewerWindow::AddFavourite()
{
    const HelpFileDetails* details = m_pLibrary->Details(CurrentHost());
    const QUrl url = m_pView->url();
    // The URL is checked as well as the tab's host, since a tab can belong to a file while its
    // view shows a page from elsewhere.
    if (!details || HostOf(url) != details->strHost) {
        m_pStatus->setText(tr("Only a page of a help file can be kept among the favourites."));
        return;
    }
    QString name = PageTitle(*m_pView).trimmed();
    if (name.isEmpty())
        name = QString::fromStdString(details->strTitle);
    m_pFavourites->Add({ name, QString::fromStdString(details->strPath), TopicOf(url) });
    m_pStatus->setText(tr("%1 is among the favourites.").arg(name));
}

void CHelpViewerWindow::OpenFavourite(const HelpFavourite& favourite)
{
    QString error;
    if (!ShowTopic(favourite.file, favourite.topic, &error))
        m_pStatus->setText(error);
}

// Opens the tabs of the last session and returns whether there was at least one. TabFor is not
// used, as it would put two saved tabs of the same file into one.
bool CHelpViewerWindow::RestoreSession()
{
    const std::unique_ptr<QSettings> store = Settings();
    struct Entry
    {
        QString file;
        QString topic;
    };
    std::vector<Entry> entries;
    const int nCount = store->beginReadArray(QStringLiteral("session"));
    for (int i = 0; i < nCount; ++i) {
        store->setArrayIndex(i);
        entries.push_back(
            { store->value(QStringLiteral("file")).toString(), store->value(QStringLiteral("topic")).toString() });
    }
    // The array must be ended before the next key is read, or that key would be looked up inside
    // the array.
    store->endArray();
    const int nCurrent = store->value(QStringLiteral("window/currentTab"), 0).toInt();
    CHelpTab* current = nullptr;
    int nRestored = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        std::string host;
        std::string strError;
        // A file that is gone since is left out.
        if (entries[i].file.isEmpty() || !m_pLibrary->OpenFile(entries[i].file.toStdString(), host, strError))
            continue;
        const HelpFileDetails* details = m_pLibrary->Details(host);
        // The first file takes over the empty tab from the constructor. Each further tab is
        // inserted after the current one and becomes current itself, which keeps the saved order.
        CHelpTab* tab = nRestored == 0 && CurrentTab() && CurrentTab()->Host().empty() ? CurrentTab() : AddTab();
        tab->SetHost(host);
        QUrl url = TopicUrl(host, entries[i].topic.toStdString());
        if (!url.isValid() || entries[i].topic.isEmpty())
            url = MakeHelpUrl(host, details->strDefaultTopic);
        tab->View()->setUrl(url);
        // nCurrent counts saved entries, including those that no longer open. The choice is the
        // last restored entry up to nCurrent, or else the first one restored: with nCurrent 2 and
        // entry 2 gone, entry 1 becomes current.
        if (static_cast<int>(i) <= nCurrent || !current)
            current = tab;
        ++nRestored;
    }
    if (current) {
        m_pPages->setCurrentWidget(current);
        // Needed when the chosen tab is current already. No currentChanged comes then, and its
        // host was set after the panels had last been loaded.
        LoadPanels(current->Host());
    }
    return nRestored > 0;
}

void CHelpViewerWindow::SaveSession(QSettings& store) const
{
    // The old array is removed first, so a shorter session leaves none of its entries behind.
    store.remove(QStringLiteral("session"));
    store.beginWriteArray(QStringLiteral("session"));
    int nSaved = 0;
    int nCurrent = 0;
    // Tabs without a file are skipped, so saved entries have a count of their own. With a start
    // page, a.chm and b.chm open and b.chm current, i is 2 but nCurrent becomes 1. After the last
    // tab was closed the loop does not run at all.
    for (int i = 0; !m_bClosingLastTab && i < m_pPages->count(); ++i) {
        const auto* tab = qobject_cast<const CHelpTab*>(m_pPages->widget(i));
        const HelpFileDetails* details = tab ? m_pLibrary->Details(tab->Host()) : nullptr;
        if (!details)
            continue;
        const QUrl url = tab->View()->url();
        store.setArrayIndex(nSaved);
        store.setValue(QStringLiteral("file"), QString::fromStdString(details->strPath));
        // An empty topic is stored when the view is not at a page of the tab's file;
        // RestoreSession then takes the default topic.
        store.setValue(QStringLiteral("topic"), HostOf(url) == tab->Host() ? TopicOf(url) : QString());
        if (i == m_pPages->currentIndex())
            nCurrent = nSaved;
        ++nSaved;
    }
    store.endArray();
    store.setValue(QStringLiteral("window/currentTab"), nCurrent);
}

bool CHelpViewerWindow::eventFilter(QObject* watched, QEvent* event)
{
    // A middle click on a tab closes it, as in browsers.
    if (watched == m_pPages->tabBar() && event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::MiddleButton) {
            const int nIndex = m_pPages->tabBar()->tabAt(mouse->position().toPoint());
            // A click beside the tabs gives -1 and goes on to the normal handling. For a tab
            // closed here the event ends, as the strip has changed under it.
            if (nIndex >= 0) {
                CloseTab(nIndex);
                return true;
            }
        }
    }
    // The address of a link goes from the status bar once the pointer leaves the page.
    if (event->type() == QEvent::Leave && qobject_cast<CHelpTab*>(watched))
        statusBar()->clearMessage();
    return QMainWindow::eventFilter(watched, event);
}

void CHelpViewerWindow::Print()
{
    // Shared with PrintHelpPage, because printing can go on after this method has returned and the
    // printer must last until then.
    auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
    SetHelpPageMargins(*printer);
    QPrintDialog dialog(printer.get(), this);
    dialog.setWindowTitle(tr("Print Topic"));
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The result may come after the window is gone, so the label is held by a QPointer, which is
    // null by then.
    PrintHelpPage(m_pView, printer, [status = QPointer<QLabel>(m_pStatus)](bool bOk) {
        if (status)
            status->setText(bOk ? tr("The topic was printed.") : tr("The topic could not be printed."));
    });
}

void CHelpViewerWindow::PrintToPdf()
{
    // The page's title is offered as the file name, or topic.pdf if it has none. An empty path
    // means that the dialog was cancelled.
    const QString path = QFileDialog::getSaveFileName(this, tr("Save Topic as PDF"),
        m_pView->title().isEmpty() ? QStringLiteral("topic.pdf") : m_pView->title() + QStringLiteral(".pdf"),
        tr("PDF files (*.pdf)"));
    if (path.isEmpty())
        return;
    SaveHelpPageAsPdf(m_pPage, path, [status = QPointer<QLabel>(m_pStatus), path](bool bOk, const QString& error) {
        if (status)
            status->setText(bOk ? tr("Saved %1.").arg(path) : tr("%1 could not be written: %2").arg(path, error));
    });
}

void CHelpViewerWindow::OpenFileDialog()
{
    const QString path = QFileDialog::getOpenFileName(
        this, tr("Open Help File"), QString::fromStdString(m_options.strHelpFolder), tr("Help files (*.chm *.CHM)"));
    if (path.isEmpty())
        return;
    QString error;
    // A failure is told in the status line only, and the page being read stays.
    if (!OpenTarget(path, &error))
        m_pStatus->setText(error);
}

void CHelpViewerWindow::closeEvent(QCloseEvent* event)
{
    // Saved while the tabs and the splitter still exist. SaveSession reads each view's URL, so
    // this cannot wait for the destructor, and m_bClosingLastTab is still set here if the last tab
    // is being closed.
    const std::unique_ptr<QSettings> store = Settings();
    store->setValue(QStringLiteral("window/geometry"), saveGeometry());
    store->setValue(QStringLiteral("window/splitter"), m_pSplitter->saveState());
    store->setValue(QStringLiteral("window/zoom"), m_dZoom);
    SaveSession(*store);
    if (m_pRefresher)
        m_pRefresher->Stop();
    event->accept();
}
