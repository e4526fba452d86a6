#pragma once

// The Search tab: one full-text search over every installed help file. Results are ranked,
// each with its help file, the topic's title and a snippet with the hits marked; opening
// one shows the topic with the words highlighted.

#include <QUrl>
#include <QWidget>

#include <functional>
#include <string>

class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QProgressBar;
class CSearchIndex;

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
    void Search(const QString& query);
    void ShowRefreshProgress(int nDone, int nTotal, const QString& file);
    void ShowRefreshDone(bool bSucceeded, const QString& message);

    static constexpr int kResultLimit = 200;

signals:
    // The topic to show and the words to highlight in it.
    void hitActivated(const QUrl& url, const QStringList& terms);

private:
    void Activate(QListWidgetItem* item);

    std::string m_strIndexPath;
    std::string m_strHelpFolder;
    Resolver m_resolve;
    std::unique_ptr<CSearchIndex> m_pIndex;
    QLineEdit* m_pQuery;
    QListWidget* m_pResults;
    QLabel* m_pStatus;
    QProgressBar* m_pProgress;
    bool m_bRefreshing = false;
};
