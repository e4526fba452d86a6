#pragma once

// The Search tab: one full-text search over every installed help file. The index answers on
// a thread of its own: the panel asks, shows that it is searching, and shows only the answer
// to the latest text, so typing never waits for a query. Results are ranked, each with its
// help file, the topic's title and a snippet with the hits marked; opening one shows the
// topic with the words the index matched highlighted.

#include "core/search/CSearchWorker.h"
#include "core/search/SearchResult.h"

#include <QUrl>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QProgressBar;

class CSearchPanel final : public QWidget
{
    Q_OBJECT
public:
    // Turns a hit (help file name, path inside it) into the URL that shows it.
    using Resolver = std::function<QUrl(const std::string& strFile, const std::string& strPath)>;

    CSearchPanel(std::string strIndexPath, std::string strHelpFolder, Resolver resolve, QWidget* parent = nullptr);
    ~CSearchPanel() override;

    QLineEdit* Query() const { return m_pQuery; }
    QListWidget* Results() const { return m_pResults; }
    QLabel* Status() const { return m_pStatus; }
    bool IsSearching() const { return m_bSearching; }
    // Asks for the topics that hold the text; the list shows them when the answer comes.
    void Search(const QString& query);
    void ShowRefreshProgress(int nDone, int nTotal, const QString& file);
    void ShowRefreshDone(bool bSucceeded, const QString& message);

    // Where searches are answered; by default the index of the panel's folder. Tests give a
    // source of their own, before the first search.
    void SetSourceFactory(CSearchWorker::SourceFactory makeSource);

    static constexpr int kResultLimit = 200;
    // A result's rich text: its title, help file and snippet with the hits bold.
    static constexpr int kItemHtmlRole = Qt::UserRole;

signals:
    // The topic to show and the terms to highlight in it.
    void hitActivated(const QUrl& url, const std::vector<MatchedTerm>& terms);
    // The answer to the latest text is shown (also when the search failed).
    void searchFinished(const QString& query);

private:
    void ShowAnswer(const SearchAnswer& answer);
    void Activate(QListWidgetItem* item);

    std::string m_strIndexPath;
    std::string m_strHelpFolder;
    Resolver m_resolve;
    CSearchWorker::SourceFactory m_makeSource;
    std::unique_ptr<CSearchWorker> m_pWorker; // made at the first search
    std::uint64_t m_nAsked = 0; // the generation of the latest question
    std::vector<MatchedTerm> m_terms; // of the answer shown
    QLineEdit* m_pQuery;
    QListWidget* m_pResults;
    QLabel* m_pStatus;
    QProgressBar* m_pProgress;
    bool m_bRefreshing = false;
    bool m_bSearching = false;
};
