#pragma once

// The help viewer's window: a tab per help file, each a page of its own (Qt WebEngine,
// through the viewer's own scheme, on one profile), and a side panel with the contents and
// index of the tab's help file, one search over every installed help file, and the user's
// favourites. Back, Forward, Home, Find in page, zoom, print and copy; the window's size, the
// last topic of each help file, the open tabs and the favourites are kept in the viewer's
// settings.

#include "core/help/ChmHost.h"
#include "core/helpview/SitemapTopics.h"
#include "core/html/Sitemap.h"
#include "core/search/SearchResult.h"

#include <QMainWindow>
#include <QStringList>
#include <QUrl>

#include <map>
#include <memory>
#include <string>
#include <vector>

class CContentsPanel;
class CFavouritesPanel;
class CFindBar;
class CHelpLibrary;
class CHelpPage;
class CHelpSchemeHandler;
class CHelpTab;
class CIndexPanel;
class CIndexRefresher;
class CSearchPanel;
class QAction;
class QLabel;
class QSettings;
class QSplitter;
class QTabWidget;
class QToolButton;
class QWebEngineProfile;
class QWebEngineView;
struct HelpFavourite;

class CHelpViewerWindow final : public QMainWindow
{
    Q_OBJECT
public:
    struct Options
    {
        std::string strHelpFolder; // the installed help files: links and the search
        std::string strIndexPath; // empty: the default in the user's cache
        bool bRefreshIndex = true; // bring the index up to date in the background at start
        // The viewer's settings file; empty: ~/.config/t7helper/t7helpview.conf.
        std::string strSettingsFile;
        CChmHost::Options host;
    };

    explicit CHelpViewerWindow(Options options, QWidget* parent = nullptr);
    ~CHelpViewerWindow() override;

    // Shows "FILE.chm", "FILE.chm::/topic.htm" or "FILE.chm::/topic.htm#anchor" in the
    // file's tab (a new one when it has none). False, with the reason, when the file is not
    // a help file that can be read.
    bool OpenTarget(const QString& target, QString* pError);
    // Shows the page that lists the installed help files.
    void ShowStartPage();
    // Switches to the Search tab and searches.
    void ShowSearch(const QString& query);
    // Opens the tabs that were open when the viewer last closed; false when there were none
    // (or none of their files can be opened any more).
    bool RestoreSession();

    // What the help host asks of the window. Each shows what is asked for in the file's tab;
    // false, with the reason, when the file cannot be opened or has no such context id or
    // keyword, which the page then says, with a link to the file's first page.
    bool ShowTopic(const QString& file, const QString& topic, QString* pError);
    bool ShowContext(const QString& file, quint32 nId, QString* pError);
    // Keywords separated by ';'.
    bool ShowKeywords(const QString& file, const QString& keywords, QString* pError);
    // The Index tab at the keyword nearest to text.
    bool ShowIndex(const QString& file, const QString& text, QString* pError);
    // Shows the window in front of the others.
    void Present();

    // A tab with the start page, made the current one.
    CHelpTab* NewTab();
    // Closes a tab; closing the last one closes the window, as in browsers.
    void CloseTab(int nIndex);
    // Keeps the page shown among the favourites, under its title.
    void AddFavourite();

    // The current tab's page.
    QWebEngineView* View() const { return m_pView; }
    CHelpTab* CurrentTab() const;
    QTabWidget* Pages() const { return m_pPages; }
    CContentsPanel* Contents() const { return m_pContents; }
    CIndexPanel* Index() const { return m_pIndex; }
    CSearchPanel* Search() const { return m_pSearch; }
    CFavouritesPanel* Favourites() const { return m_pFavourites; }
    QTabWidget* SidePanel() const { return m_pTabs; }
    CFindBar* FindBar() const { return m_pFindBar; }
    CIndexRefresher* Refresher() const { return m_pRefresher; }
    QAction* BackAction() const { return m_pBack; }
    QAction* ForwardAction() const { return m_pForward; }
    // Shows the zoom factor while it is not 100 %; a click goes back to 100 %.
    QToolButton* ZoomIndicator() const { return m_pZoom; }
    QLabel* StatusText() const { return m_pStatus; }
    double Zoom() const { return m_dZoom; }
    void SetZoom(double dFactor);
    // The help file of the current tab (its host in the viewer's URLs); empty for none.
    std::string CurrentHost() const;
    // Its path on disk; empty for none.
    QString CurrentFile() const;

    // True when the palette is a dark one (dark window background).
    static bool IsDarkPalette(const QPalette& palette);

signals:
    // The current tab shows another help file (path; empty for none), for the search's scope.
    void currentFileChanged(const QString& file);
    // A page of a tab has loaded (or failed to).
    void pageLoaded(QWebEngineView* view, bool bOk);

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Sitemaps
    {
        std::vector<SitemapItem> contents;
        std::vector<SitemapItem> index;
    };

    void CreateActions();
    CHelpTab* AddTab();
    void CurrentTabChanged();
    void UrlChanged(CHelpTab* tab, const QUrl& url);
    void LoadFinished(CHelpTab* tab, bool bOk);
    void TitleChanged(CHelpTab* tab);
    void UpdateHistoryActions();
    void UpdateWindowTitle();
    // The tab for a help file (host empty: for a page that shows none): the current one when
    // it shows the file, else the first that does, else the current one when it shows no
    // file, else a new one. The tab found is the current one on return.
    CHelpTab* TabFor(const std::string& strHost);
    // The contents and index of a help file in the panels.
    void LoadPanels(const std::string& strHost);
    // Shows a URL of the viewer in the tab of its help file.
    void ShowUrl(const QUrl& url, std::vector<MatchedTerm> highlight = {});
    // Opens a help file for one of the host's calls and makes its tab the current one; its
    // host, or empty when it cannot be opened (the page then says why).
    std::string OpenForCall(const QString& file, QString* pError);
    // The file's first page, unless a page of it is shown.
    void ShowFileUnlessShown(const std::string& strHost);
    // A page in place of a topic that is missing; it links to the file's first page.
    void ShowMissingPage(const std::string& strHost, const QString& title, const QString& text);
    QUrl TopicUrl(const std::string& strHost, const std::string& strLocal) const;
    static QUrl TargetUrl(const std::string& strHost, const SitemapTarget& target);
    void OpenFavourite(const HelpFavourite& favourite);
    void Print();
    void PrintToPdf();
    void OpenFileDialog();
    void RememberTopic(const QUrl& url);
    QString LastTopic(const std::string& strFileName) const;
    void SaveSession(QSettings& store) const;
    std::unique_ptr<QSettings> Settings() const;

    Options m_options;
    std::unique_ptr<CHelpLibrary> m_pLibrary;
    QWebEngineProfile* m_pProfile = nullptr;
    CHelpSchemeHandler* m_pSchemeHandler = nullptr;
    QTabWidget* m_pPages = nullptr;
    // The current tab's view and page.
    CHelpPage* m_pPage = nullptr;
    QWebEngineView* m_pView = nullptr;
    QSplitter* m_pSplitter = nullptr;
    QTabWidget* m_pTabs = nullptr;
    CContentsPanel* m_pContents = nullptr;
    CIndexPanel* m_pIndex = nullptr;
    CSearchPanel* m_pSearch = nullptr;
    CFavouritesPanel* m_pFavourites = nullptr;
    CFindBar* m_pFindBar = nullptr;
    CIndexRefresher* m_pRefresher = nullptr;
    QLabel* m_pStatus = nullptr;
    QToolButton* m_pZoom = nullptr;
    QAction* m_pBack = nullptr;
    QAction* m_pForward = nullptr;
    double m_dZoom = 1.0;
    std::string m_strPanelHost; // whose contents and index the panels show
    std::map<std::string, Sitemaps> m_sitemaps; // host -> its contents and index, read once
    bool m_bClosingLastTab = false; // the session then keeps no tab
};
