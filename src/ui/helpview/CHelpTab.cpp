#include "ui/helpview/CHelpTab.h"

#include "ui/helpview/CHelpPage.h"

#include <QVBoxLayout>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineView>

namespace {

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

CHelpTab::CHelpTab(QWebEngineProfile* profile, QWidget* parent)
    : QWidget(parent)
    , m_pView(new QWebEngineView(this))
    , m_pPage(new CHelpPage(profile, m_pView))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_pView);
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
    // A page that loads leaves the keyboard where it is: typing in the side panel's fields
    // is not cut off by the page that the typing asked for.
    settings->setAttribute(QWebEngineSettings::FocusOnNavigationEnabled, false);
    QWebEngineScript chmLinks;
    chmLinks.setName(QStringLiteral("t7help-chm-links"));
    chmLinks.setInjectionPoint(QWebEngineScript::DocumentReady);
    chmLinks.setWorldId(QWebEngineScript::ApplicationWorld);
    chmLinks.setRunsOnSubFrames(true);
    chmLinks.setSourceCode(QString::fromLatin1(kChmLinkScript));
    m_pPage->scripts().insert(chmLinks);
    setFocusProxy(m_pView);
}

CHelpTab::~CHelpTab()
{
    // The page goes with its view, before the profile that the window owns.
    delete m_pView;
}

void CHelpTab::HighlightOnLoad(const QUrl& url, std::vector<MatchedTerm> terms)
{
    m_highlightUrl = url;
    m_highlightTerms = std::move(terms);
}

std::vector<MatchedTerm> CHelpTab::TakeHighlight(const QUrl& url)
{
    std::vector<MatchedTerm> terms;
    if (url.adjusted(QUrl::RemoveFragment) == m_highlightUrl.adjusted(QUrl::RemoveFragment))
        terms = std::move(m_highlightTerms);
    m_highlightTerms.clear();
    return terms;
}
