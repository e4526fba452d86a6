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

    // What the help host asks of the window. Each shows what is asked for; false, with the
    // reason, when the file cannot be opened or has no such context id or keyword, which
    // the page then says, with a link to the file's first page.
    bool ShowTopic(const QString& file, const QString& topic, QString* pError);
    bool ShowContext(const QString& file, quint32 nId, QString* pError);
    // Keywords separated by ';'.
    bool ShowKeywords(const QString& file, const QString& keywords, QString* pError);
    // The Index tab at the keyword nearest to text.
    bool ShowIndex(const QString& file, const QString& text, QString* pError);
    // Shows the window in front of the others.
    void Present();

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
    // Opens a help file for one of the host's calls and makes it the window's; its host, or
    // empty when it cannot be opened (the page then says why).
    std::string OpenForCall(const QString& file, QString* pError);
    // The file's first page, unless a page of it is shown.
    void ShowFileUnlessShown(const std::string& strHost);
    // A page in place of a topic that is missing; it links to the file's first page.
    void ShowMissingPage(const std::string& strHost, const QString& title, const QString& text);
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
