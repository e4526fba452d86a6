#include "ui/helpview/CHelpViewerWindow.h"

#include "core/helpview/CHelpLibrary.h"
#include "core/helpview/HelpViewerRequest.h"
#include "core/html/HelpLink.h"
#include "core/html/HelpTarget.h"
#include "core/search/CSearchIndex.h"
#include "ui/helpview/CContentsPanel.h"
#include "ui/helpview/CFindBar.h"
#include "ui/helpview/CHelpPage.h"
#include "ui/helpview/CHelpRequestInterceptor.h"
#include "ui/helpview/CHelpSchemeHandler.h"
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
#include <QMenuBar>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QSettings>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWebEngineHistory>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include <algorithm>

namespace {

constexpr double kMinZoom = 0.25;
constexpr double kMaxZoom = 5.0;
constexpr double kZoomStep = 1.1;

QString TopicKey(const std::string& strFileName)
{
    return QStringLiteral("topics/") + QString::fromStdString(strFileName).toLower();
}

// A link written "other.chm::/p.htm" reads to a browser as an address of the scheme
// "other.chm", which it does not even ask about. Made relative ("./other.chm::/p.htm"), it
// reaches the viewer's scheme, which follows it into the other help file.
const char kChmLinkScript[] = R"JS(
(function () {
  var chm = /^[a-z0-9+.\-]*\.chm::/i;
  var fix = function (element, name) {
    var value = element.getAttribute(name);
    if (value && chm.test(value)) element.setAttribute(name, './' + value);
  };
  var fixAll = function () {
    document.querySelectorAll('[href]').forEach(function (e) { fix(e, 'href'); });
    document.querySelectorAll('[src]').forEach(function (e) { fix(e, 'src'); });
  };
  fixAll();
  document.addEventListener('click', function (event) {
    var link = event.target && event.target.closest ? event.target.closest('a[href]') : null;
    if (link) fix(link, 'href');
  }, true);
})();
)JS";

} // namespace

bool CHelpViewerWindow::IsDarkPalette(const QPalette& palette)
{
    return palette.color(QPalette::Window).lightness() < 128;
}

CHelpViewerWindow::CHelpViewerWindow(Options options, QWidget* parent)
    : QMainWindow(parent)
    , m_options(std::move(options))
    , m_pLibrary(std::make_unique<CHelpLibrary>(m_options.strHelpFolder, m_options.host))
{
    if (m_options.strIndexPath.empty() && !m_options.strHelpFolder.empty())
        m_options.strIndexPath = DefaultIndexPath(m_options.strHelpFolder);

    // A profile of its own that keeps nothing on disk.
    m_pProfile = new QWebEngineProfile(this);
    m_pProfile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
    m_pProfile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    m_pProfile->setSpellCheckEnabled(false);
    m_pSchemeHandler = new CHelpSchemeHandler(*m_pLibrary, this);
    for (const QString& scheme : HelpSchemeNames())
        m_pProfile->installUrlSchemeHandler(scheme.toLatin1(), m_pSchemeHandler);
    m_pProfile->setUrlRequestInterceptor(new CHelpRequestInterceptor(m_pProfile));

    m_pView = new QWebEngineView(this);
    m_pPage = new CHelpPage(m_pProfile, m_pView);
    m_pView->setPage(m_pPage);
    m_pView->setAccessibleName(tr("Help page"));
    QWebEngineSettings* settings = m_pPage->settings();
    settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    settings->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    settings->setAttribute(QWebEngineSettings::DnsPrefetchEnabled, false);
    settings->setAttribute(QWebEngineSettings::HyperlinkAuditingEnabled, false);
    settings->setAttribute(QWebEngineSettings::PdfViewerEnabled, false);
    settings->setAttribute(QWebEngineSettings::NavigateOnDropEnabled, false);
    settings->setAttribute(QWebEngineSettings::FocusOnNavigationEnabled, true);
    QWebEngineScript chmLinks;
    chmLinks.setName(QStringLiteral("t7help-chm-links"));
    chmLinks.setInjectionPoint(QWebEngineScript::DocumentReady);
    chmLinks.setWorldId(QWebEngineScript::ApplicationWorld);
    chmLinks.setRunsOnSubFrames(true);
    chmLinks.setSourceCode(QString::fromLatin1(kChmLinkScript));
    m_pPage->scripts().insert(chmLinks);
    connect(m_pPage, &CHelpPage::externalLinkClicked, this, [](const QUrl& url) { QDesktopServices::openUrl(url); });
    connect(m_pView, &QWebEngineView::urlChanged, this, &CHelpViewerWindow::UrlChanged);
    connect(m_pView, &QWebEngineView::loadFinished, this, &CHelpViewerWindow::LoadFinished);
    connect(m_pView, &QWebEngineView::titleChanged, this, [this](const QString& title) {
        const auto* details = m_pLibrary->Details(m_strCurrentHost);
        const QString file = details ? QString::fromStdString(details->strTitle) : tr("Help");
        setWindowTitle(title.isEmpty() || title == file ? file : title + QStringLiteral(" — ") + file);
    });

    m_pContents = new CContentsPanel(this);
    m_pIndex = new CIndexPanel(this);
    m_pSearch = new CSearchPanel(
        m_options.strIndexPath, m_options.strHelpFolder,
        [this](const std::string& strFile, const std::string& strPath) {
            std::string host;
            std::string strError;
            // A help file from elsewhere comes by its full path, an installed one by its name.
            const bool bOpened = !strFile.empty() && strFile[0] == '/'
                ? m_pLibrary->OpenFile(strFile, host, strError)
                : m_pLibrary->OpenByName(strFile, {}, host, strError);
            if (!bOpened)
                return MakeHelpUrl(std::string(kStartHost), "/" + strFile + "::" + strPath);
            return MakeHelpUrl(host, strPath);
        },
        this);
    connect(m_pContents, &CContentsPanel::topicActivated, m_pView, [this](const QUrl& url) { m_pView->setUrl(url); });
    connect(m_pIndex, &CIndexPanel::topicActivated, m_pView, [this](const QUrl& url) { m_pView->setUrl(url); });
    connect(
        m_pSearch, &CSearchPanel::hitActivated, this, [this](const QUrl& url, const std::vector<MatchedTerm>& terms) {
            m_highlightUrl = url;
            m_highlightTerms = terms;
            m_pView->setUrl(url);
        });

    m_pTabs = new QTabWidget(this);
    m_pTabs->addTab(m_pContents, tr("&Contents"));
    m_pTabs->addTab(m_pIndex, tr("I&ndex"));
    m_pTabs->addTab(m_pSearch, tr("&Search"));
    m_pTabs->setAccessibleName(tr("Navigation"));

    m_pFindBar = new CFindBar(this);
    m_pFindBar->SetPage(m_pPage);
    auto* pageArea = new QWidget(this);
    auto* pageLayout = new QVBoxLayout(pageArea);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    pageLayout->setSpacing(0);
    pageLayout->addWidget(m_pView, 1);
    pageLayout->addWidget(m_pFindBar);

    m_pSplitter = new QSplitter(this);
    m_pSplitter->addWidget(m_pTabs);
    m_pSplitter->addWidget(pageArea);
    m_pSplitter->setStretchFactor(1, 1);
    m_pSplitter->setSizes({ 280, 720 });
    setCentralWidget(m_pSplitter);

    m_pStatus = new QLabel(this);
    statusBar()->addWidget(m_pStatus, 1);
    connect(m_pPage, &QWebEnginePage::linkHovered, this, [this](const QString& url) { m_pStatus->setText(url); });

    CreateActions();

    QSettings store;
    resize(1000, 700);
    restoreGeometry(store.value(QStringLiteral("window/geometry")).toByteArray());
    m_pSplitter->restoreState(store.value(QStringLiteral("window/splitter")).toByteArray());
    SetZoom(store.value(QStringLiteral("window/zoom"), 1.0).toDouble());
    setWindowTitle(tr("Help"));

    if (m_options.bRefreshIndex && !m_options.strHelpFolder.empty()) {
        m_pRefresher = new CIndexRefresher(m_options.strIndexPath, m_options.strHelpFolder, this);
        connect(m_pRefresher, &CIndexRefresher::progress, this, [this](int nDone, int nTotal, const QString& file) {
            m_pSearch->ShowRefreshProgress(nDone, nTotal, file);
            m_pStatus->setText(tr("Indexing the help files for the search: %1 of %2").arg(nDone + 1).arg(nTotal));
        });
        connect(m_pRefresher, &CIndexRefresher::refreshed, this,
            [this](bool bSucceeded, int nIndexed, int, const QString& message) {
                m_pSearch->ShowRefreshDone(bSucceeded, message);
                if (nIndexed > 0 || !bSucceeded)
                    m_pStatus->setText(bSucceeded ? tr("The search index is up to date.")
                                                  : tr("The search index could not be brought up to date."));
            });
        m_pRefresher->start(QThread::LowPriority);
    }
}

CHelpViewerWindow::~CHelpViewerWindow()
{
    if (m_pRefresher)
        m_pRefresher->Stop();
    // The page must go before its profile.
    delete m_pView;
    m_pView = nullptr;
}

void CHelpViewerWindow::CreateActions()
{
    QStyle* style = this->style();
    const auto icon = [style](const char* theme, QStyle::StandardPixmap fallback) {
        return QIcon::fromTheme(QString::fromLatin1(theme), style->standardIcon(fallback));
    };

    // Our own actions on the history: the page's own ones do not always follow its state.
    m_pBack = new QAction(icon("go-previous", QStyle::SP_ArrowBack), tr("&Back"), this);
    m_pForward = new QAction(icon("go-next", QStyle::SP_ArrowForward), tr("&Forward"), this);
    m_pBack->setShortcuts(QKeySequence::Back);
    m_pForward->setShortcuts(QKeySequence::Forward);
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
        const auto* details = m_pLibrary->Details(m_strCurrentHost);
        if (details)
            m_pView->setUrl(MakeHelpUrl(details->strHost, details->strHomeTopic));
        else
            ShowStartPage();
    });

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
    connect(quit, &QAction::triggered, this, &QWidget::close);

    QAction* copy = m_pPage->action(QWebEnginePage::Copy);
    copy->setShortcut(QKeySequence::Copy);
    auto* find = new QAction(icon("edit-find", QStyle::SP_FileDialogContentsView), tr("&Find in Page…"), this);
    find->setShortcut(QKeySequence::Find);
    connect(find, &QAction::triggered, m_pFindBar, &CFindBar::Open);
    auto* findNext = new QAction(tr("Find &Next"), this);
    findNext->setShortcut(QKeySequence::FindNext);
    connect(findNext, &QAction::triggered, this, [this] { m_pFindBar->FindNext(false); });
    auto* findPrevious = new QAction(tr("Find Pre&vious"), this);
    findPrevious->setShortcut(QKeySequence::FindPrevious);
    connect(findPrevious, &QAction::triggered, this, [this] { m_pFindBar->FindNext(true); });
    auto* searchAll = new QAction(tr("&Search All Help Files…"), this);
    searchAll->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F));
    connect(searchAll, &QAction::triggered, this, [this] {
        m_pTabs->setCurrentWidget(m_pSearch);
        m_pSearch->Query()->setFocus();
        m_pSearch->Query()->selectAll();
    });

    auto* zoomIn = new QAction(icon("zoom-in", QStyle::SP_ArrowUp), tr("Zoom &In"), this);
    zoomIn->setShortcuts({ QKeySequence::ZoomIn, QKeySequence(Qt::CTRL | Qt::Key_Equal) });
    connect(zoomIn, &QAction::triggered, this, [this] { SetZoom(m_pView->zoomFactor() * kZoomStep); });
    auto* zoomOut = new QAction(icon("zoom-out", QStyle::SP_ArrowDown), tr("Zoom &Out"), this);
    zoomOut->setShortcut(QKeySequence::ZoomOut);
    connect(zoomOut, &QAction::triggered, this, [this] { SetZoom(m_pView->zoomFactor() / kZoomStep); });
    auto* zoomReset = new QAction(tr("&Actual Size"), this);
    zoomReset->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_0));
    connect(zoomReset, &QAction::triggered, this, [this] { SetZoom(1.0); });
    auto* panel = new QAction(tr("Side &Panel"), this);
    panel->setCheckable(true);
    panel->setChecked(true);
    panel->setShortcut(QKeySequence(Qt::Key_F9));
    connect(panel, &QAction::toggled, m_pTabs, &QWidget::setVisible);

    QMenu* fileMenu = menuBar()->addMenu(tr("&File"));
    fileMenu->addActions({ open, print, pdf });
    fileMenu->addSeparator();
    fileMenu->addAction(quit);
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

    QToolBar* toolBar = addToolBar(tr("Navigation"));
    toolBar->setObjectName(QStringLiteral("navigation"));
    toolBar->setMovable(false);
    toolBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    toolBar->addActions({ back, forward, home });
    toolBar->addSeparator();
    toolBar->addActions({ find, print });
    toolBar->addSeparator();
    toolBar->addActions({ zoomOut, zoomIn });
}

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
    if (topic.isEmpty())
        topic = LastTopic(details->strName);
    QUrl url = topic.isEmpty() ? MakeHelpUrl(host, details->strDefaultTopic) : TopicUrl(host, topic.toStdString());
    if (!url.isValid())
        url = MakeHelpUrl(host, details->strDefaultTopic);
    ShowFile(host);
    m_pView->setUrl(url);
    return true;
}

void CHelpViewerWindow::ShowStartPage()
{
    m_pView->setUrl(MakeHelpUrl(std::string(kStartHost), "/"));
}

void CHelpViewerWindow::ShowSearch(const QString& query)
{
    m_pTabs->setCurrentWidget(m_pSearch);
    m_pSearch->SetScope(CSearchPanel::Scope::AllFiles);
    m_pSearch->Search(query);
}

bool CHelpViewerWindow::ShowTopic(const QString& file, const QString& topic, QString* pError)
{
    const QString target = QString::fromStdString(JoinHelpTarget(file.toStdString(), topic.toStdString()));
    if (OpenTarget(target, pError))
        return true;
    ShowMissingPage({}, tr("Help file not opened"), pError ? *pError : QString());
    return false;
}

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
    ShowFile(host);
    return host;
}

void CHelpViewerWindow::ShowFileUnlessShown(const std::string& strHost)
{
    if (m_pView->url().scheme() == QLatin1String(kHelpScheme) && m_pView->url().host().toStdString() == strHost)
        return;
    const HelpFileDetails* details = m_pLibrary->Details(strHost);
    m_pView->setUrl(MakeHelpUrl(strHost, details ? details->strDefaultTopic : std::string("/")));
}

void CHelpViewerWindow::ShowMissingPage(const std::string& strHost, const QString& title, const QString& text)
{
    const HelpFileDetails* details = m_pLibrary->Details(strHost);
    const std::string html = details
        ? ErrorPage(title.toStdString(), text.toStdString(),
            tr("The first page of %1").arg(QString::fromStdString(details->strTitle)).toStdString(),
            MakeHelpUrl(strHost, details->strDefaultTopic).toString(QUrl::FullyEncoded).toStdString())
        : ErrorPage(title.toStdString(), text.toStdString());
    m_pView->setHtml(
        QString::fromStdString(html), details ? MakeHelpUrl(strHost, "/") : MakeHelpUrl(std::string(kStartHost), "/"));
}

bool CHelpViewerWindow::ShowContext(const QString& file, quint32 nId, QString* pError)
{
    const std::string host = OpenForCall(file, pError);
    if (host.empty())
        return false;
    std::string topic;
    std::string strError;
    if (m_pLibrary->FindContextTopic(host, nId, topic, strError) != ChmStatus::Ok) {
        const QString message = QString::fromStdString(strError);
        if (pError)
            *pError = message;
        ShowMissingPage(host, tr("Context id %1 not found").arg(nId), message);
        return false;
    }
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
    m_pIndex->Filter()->setFocus();
    return true;
}

void CHelpViewerWindow::Present()
{
    if (isMinimized())
        setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    show();
    raise();
    activateWindow();
}

QUrl CHelpViewerWindow::TopicUrl(const std::string& strHost, const std::string& strLocal) const
{
    const HelpLink link = ParseHelpLink(strLocal);
    if (!link.bValid)
        return {};
    // Another help file is opened only when the topic is shown.
    if (!link.strFile.empty())
        return MakeHelpUrl(strHost, "/" + link.strFile + "::" + NormaliseChmPath(link.strPath), link.strFragment);
    return MakeHelpUrl(strHost, NormaliseChmPath(link.strPath), link.strFragment);
}

void CHelpViewerWindow::ShowFile(const std::string& strHost)
{
    if (strHost == m_strCurrentHost)
        return;
    m_strCurrentHost = strHost;
    const auto resolve = [this, strHost](const std::string& strLocal) { return TopicUrl(strHost, strLocal); };
    m_pContents->Load(m_pLibrary->ReadContents(strHost), resolve);
    m_pIndex->Load(m_pLibrary->ReadIndex(strHost), resolve);
    const auto* details = m_pLibrary->Details(strHost);
    if (details)
        setWindowTitle(QString::fromStdString(details->strTitle));
    if (details)
        m_pSearch->SetCurrentFile(QString::fromStdString(details->strPath), QString::fromStdString(details->strTitle));
}

void CHelpViewerWindow::UrlChanged(const QUrl& url)
{
    if (url.scheme() != QLatin1String(kHelpScheme))
        return;
    const std::string host = url.host().toStdString();
    if (host != kStartHost && m_pLibrary->Details(host))
        ShowFile(host);
    m_pContents->FollowUrl(url);
    UpdateHistoryActions();
}

void CHelpViewerWindow::UpdateHistoryActions()
{
    m_pBack->setEnabled(m_pPage->history()->canGoBack());
    m_pForward->setEnabled(m_pPage->history()->canGoForward());
}

void CHelpViewerWindow::LoadFinished(bool bOk)
{
    const QUrl url = m_pView->url();
    UpdateHistoryActions();
    if (!bOk)
        return;
    if (!m_highlightTerms.empty()
        && url.adjusted(QUrl::RemoveFragment) == m_highlightUrl.adjusted(QUrl::RemoveFragment)) {
        Highlight(m_highlightTerms);
    }
    m_highlightTerms.clear();
    RememberTopic(url);
}

void CHelpViewerWindow::Highlight(const std::vector<MatchedTerm>& terms)
{
    m_pPage->runJavaScript(HighlightScript(terms), QWebEngineScript::ApplicationWorld);
}

void CHelpViewerWindow::RememberTopic(const QUrl& url)
{
    const auto* details = m_pLibrary->Details(url.host().toStdString());
    if (!details || url.scheme() != QLatin1String(kHelpScheme))
        return;
    QString topic = url.path(QUrl::FullyDecoded);
    if (url.hasFragment())
        topic += QLatin1Char('#') + url.fragment(QUrl::FullyDecoded);
    QSettings().setValue(TopicKey(details->strName), topic);
}

QString CHelpViewerWindow::LastTopic(const std::string& strFileName) const
{
    return QSettings().value(TopicKey(strFileName)).toString();
}

void CHelpViewerWindow::SetZoom(double dFactor)
{
    m_pView->setZoomFactor(std::clamp(dFactor, kMinZoom, kMaxZoom));
}

void CHelpViewerWindow::Print()
{
    auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
    SetHelpPageMargins(*printer);
    QPrintDialog dialog(printer.get(), this);
    dialog.setWindowTitle(tr("Print Topic"));
    if (dialog.exec() != QDialog::Accepted)
        return;
    PrintHelpPage(m_pView, printer, [status = QPointer<QLabel>(m_pStatus)](bool bOk) {
        if (status)
            status->setText(bOk ? tr("The topic was printed.") : tr("The topic could not be printed."));
    });
}

void CHelpViewerWindow::PrintToPdf()
{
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
    if (!OpenTarget(path, &error))
        m_pStatus->setText(error);
}

void CHelpViewerWindow::closeEvent(QCloseEvent* event)
{
    QSettings store;
    store.setValue(QStringLiteral("window/geometry"), saveGeometry());
    store.setValue(QStringLiteral("window/splitter"), m_pSplitter->saveState());
    store.setValue(QStringLiteral("window/zoom"), m_pView->zoomFactor());
    if (m_pRefresher)
        m_pRefresher->Stop();
    event->accept();
}
