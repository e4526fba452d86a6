#pragma once

// The help viewer's window: the page (Qt WebEngine, through the viewer's own scheme), and a
// side panel with the help file's contents, its index, and one search over every installed
// help file. Back, Forward, Home, Find in page, zoom, print and copy; the window's size and
// the last topic of each help file are remembered in the user's configuration.

#include "core/help/ChmHost.h"
#include "core/search/SearchResult.h"

#include <QMainWindow>
#include <QStringList>
#include <QUrl>

#include <memory>
#include <string>
#include <vector>

class CContentsPanel;
class CFindBar;
class CHelpLibrary;
class CHelpPage;
class CHelpSchemeHandler;
class CIndexPanel;
class CIndexRefresher;
class CSearchPanel;
class QAction;
class QLabel;
class QSplitter;
class QTabWidget;
class QWebEngineProfile;
class QWebEngineView;

class CHelpViewerWindow final : public QMainWindow
{
    Q_OBJECT
public:
    struct Options
    {
        std::string strHelpFolder; // the installed help files: links and the search
        std::string strIndexPath; // empty: the default in the user's cache
        bool bRefreshIndex = true; // bring the index up to date in the background at start
        CChmHost::Options host;
    };

    explicit CHelpViewerWindow(Options options, QWidget* parent = nullptr);
    ~CHelpViewerWindow() override;

    // Shows "FILE.chm", "FILE.chm::/topic.htm" or "FILE.chm::/topic.htm#anchor". False, with
    // the reason, when the file is not a help file that can be read.
    bool OpenTarget(const QString& target, QString* pError);
    // Shows the page that lists the installed help files.
    void ShowStartPage();
    // Switches to the Search tab and searches.
    void ShowSearch(const QString& query);

    QWebEngineView* View() const { return m_pView; }
    CContentsPanel* Contents() const { return m_pContents; }
    CIndexPanel* Index() const { return m_pIndex; }
    CSearchPanel* Search() const { return m_pSearch; }
    QTabWidget* SidePanel() const { return m_pTabs; }
    CFindBar* FindBar() const { return m_pFindBar; }
    CIndexRefresher* Refresher() const { return m_pRefresher; }
    QAction* BackAction() const { return m_pBack; }
    QAction* ForwardAction() const { return m_pForward; }
    // The help file of the page shown (its host in the viewer's URLs); empty for none.
    std::string CurrentHost() const { return m_strCurrentHost; }

    // True when the palette is a dark one (dark window background).
    static bool IsDarkPalette(const QPalette& palette);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void CreateActions();
    void UrlChanged(const QUrl& url);
    void LoadFinished(bool bOk);
    void UpdateHistoryActions();
    void ShowFile(const std::string& strHost);
    QUrl TopicUrl(const std::string& strHost, const std::string& strLocal) const;
    void Highlight(const std::vector<MatchedTerm>& terms);
    void Print();
    void PrintToPdf();
    void OpenFileDialog();
    void SetZoom(double dFactor);
    void RememberTopic(const QUrl& url);
    QString LastTopic(const std::string& strFileName) const;

    Options m_options;
    std::unique_ptr<CHelpLibrary> m_pLibrary;
    QWebEngineProfile* m_pProfile = nullptr;
    CHelpSchemeHandler* m_pSchemeHandler = nullptr;
    CHelpPage* m_pPage = nullptr;
    QWebEngineView* m_pView = nullptr;
    QSplitter* m_pSplitter = nullptr;
    QTabWidget* m_pTabs = nullptr;
    CContentsPanel* m_pContents = nullptr;
    CIndexPanel* m_pIndex = nullptr;
    CSearchPanel* m_pSearch = nullptr;
    CFindBar* m_pFindBar = nullptr;
    CIndexRefresher* m_pRefresher = nullptr;
    QLabel* m_pStatus = nullptr;
    QAction* m_pBack = nullptr;
    QAction* m_pForward = nullptr;
    std::string m_strCurrentHost;
    QUrl m_highlightUrl;
    std::vector<MatchedTerm> m_highlightTerms;
};
