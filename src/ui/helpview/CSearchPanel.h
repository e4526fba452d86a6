#pragma once

// The Search tab: a full-text search over every installed help file, or over the help file
// shown alone, installed or not. The index answers on a thread of its own: the panel asks
// as the user types (after a short pause; Return asks at once), shows that it is searching,
// and shows only the answer to the latest text, so typing never waits for a query. Results
// are ranked, each with its topic's title, its help file's own title and a snippet with the
// hits marked; opening one shows the topic with the words the index matched highlighted.
// A help file shown that is not installed is indexed in the background, in the index of
// opened help files; without an installed folder (no suite) the search looks through the
// help files opened.

#include "core/search/CSearchWorker.h"
#include "core/search/SearchResult.h"

#include <QStringList>
#include <QUrl>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CIndexRefresher;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QProgressBar;
class QTimer;

class CSearchPanel final : public QWidget
{
    Q_OBJECT
public:
    // Turns a hit (help file as the index names it: an installed file's name or another's
    // full path; path inside it) into the URL that shows it.
    using Resolver = std::function<QUrl(const std::string& strFile, const std::string& strPath)>;

    // Where a search looks: every installed help file (without an installed folder, every
    // help file opened), or the help file shown.
    enum class Scope { AllFiles, CurrentFile };

    CSearchPanel(std::string strIndexPath, std::string strHelpFolder, Resolver resolve, QWidget* parent = nullptr);
    ~CSearchPanel() override;

    QLineEdit* Query() const { return m_pQuery; }
    QComboBox* ScopeBox() const { return m_pScope; }
    QListWidget* Results() const { return m_pResults; }
    QLabel* Status() const { return m_pStatus; }
    bool IsSearching() const { return m_bSearching; }
    // Asks for the topics that hold the text; the list shows them when the answer comes.
    void Search(const QString& query);
    void ShowRefreshProgress(int nDone, int nTotal, const QString& file);
    void ShowRefreshDone(bool bSucceeded, const QString& message);

    // The help file shown (its path on disk, and its title); an empty path for none. One
    // that is not installed is indexed in the background, once a session.
    void SetCurrentFile(const QString& path, const QString& title = {});
    void SetScope(Scope scope);
    Scope CurrentScope() const;
    // The help files the next search looks through, as the scope says.
    SearchScope SearchScopeNow() const;
    // Whether a help file opened from elsewhere is being indexed.
    bool IsIndexingOpenedFiles() const { return m_pOpenedIndexer != nullptr; }

    // Where searches are answered; by default the installed folder's index and the index of
    // opened help files (CHelpSearchSource). Tests give a source of their own, before the
    // first search.
    void SetSourceFactory(CSearchWorker::SourceFactory makeSource);
    // Where help files opened from elsewhere are indexed; by default DefaultOpenedIndexPath().
    void SetOpenedIndexPath(std::string strPath);

    static constexpr int kResultLimit = 200;
    // The pause in typing after which the text is searched.
    static constexpr int kTypingDelayMs = 150;
    // A result's rich text: its title, help file and snippet with the hits bold.
    static constexpr int kItemHtmlRole = Qt::UserRole;

signals:
    // The topic to show and the terms to highlight in it.
    void hitActivated(const QUrl& url, const std::vector<MatchedTerm>& terms);
    // The answer to the latest text is shown (also when the search failed).
    void searchFinished(const QString& query);
    // A help file opened from elsewhere has been indexed (bSucceeded false: message says why).
    void openedFileIndexed(const QString& path, bool bSucceeded, const QString& message);

private:
    void ShowAnswer(const SearchAnswer& answer);
    void Activate(QListWidgetItem* item);
    void UpdateScopeBox();
    // Searches the text again, when there is one.
    void SearchAgain();
    // The text has changed: the search of the text before it is no longer wanted.
    void ForgetOlderText();
    void IndexNextOpenedFile();
    void ShowProgress(int nDone, int nTotal, const QString& file);

    std::string m_strIndexPath;
    std::string m_strHelpFolder;
    std::string m_strOpenedIndexPath;
    Resolver m_resolve;
    CSearchWorker::SourceFactory m_makeSource;
    std::unique_ptr<CSearchWorker> m_pWorker; // made at the first search
    std::uint64_t m_nAsked = 0; // the generation of the latest question
    std::vector<MatchedTerm> m_terms; // of the answer shown
    QLineEdit* m_pQuery;
    QComboBox* m_pScope;
    QListWidget* m_pResults;
    QLabel* m_pStatus;
    QProgressBar* m_pProgress;
    QTimer* m_pTyping;
    bool m_bRefreshing = false;
    bool m_bSearching = false;

    std::string m_strCurrentFile;
    QString m_currentTitle;
    std::vector<std::string> m_openedFiles; // in the order they were opened
    // Help files from elsewhere waiting to be indexed.
    std::vector<std::string> m_toIndex;
    CIndexRefresher* m_pOpenedIndexer = nullptr;
};
