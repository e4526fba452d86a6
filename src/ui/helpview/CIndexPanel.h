#pragma once

// The Index tab: the help file's .hhk keywords with a type-ahead field. Typing moves to the
// first keyword that starts with the text; Return or a double-click shows the keyword's
// topic, or offers its topics when it has several. The arrow and page keys in the field move
// through the list; a help file without an index says so.

#include "core/helpview/SitemapTopics.h"
#include "core/html/Sitemap.h"

#include <QUrl>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;

class CIndexPanel final : public QWidget
{
    Q_OBJECT
public:
    using Resolver = std::function<QUrl(const SitemapTarget& target)>;

    explicit CIndexPanel(QWidget* parent = nullptr);

    void Load(const std::vector<SitemapItem>& items, const Resolver& resolve);
    // No help file: an empty list, and no note about it.
    void Clear();
    QLineEdit* Filter() const { return m_pFilter; }
    QListWidget* Keywords() const { return m_pKeywords; }
    // "This help file has no index.", shown in place of an empty list.
    QLabel* EmptyNote() const { return m_pEmpty; }
    // Shows the keyword's topic, or offers the topics to choose from; for tests the choice
    // can be made without the menu.
    void ActivateItem(QListWidgetItem* item);
    // The topics of the keywords, matched as typing matches (accents and case do not
    // matter): one is shown, several are offered to choose from once this has returned, and
    // with none the list moves to the keyword nearest the first one. Returns how many
    // topics there were.
    int ShowKeywords(const QStringList& keywords);
    // Puts text in the field and moves to the keyword nearest to it.
    void ShowNearest(const QString& text);

    // Test seam: answers the topic choice instead of the menu (-1: none chosen).
    std::function<int(const QStringList& titles)> m_chooseTopic;

signals:
    void topicActivated(const QUrl& url);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void AddItems(const std::vector<SitemapItem>& items, const Resolver& resolve, int nDepth);
    void FilterChanged(const QString& text);
    // The chooser between several topics, shown at item.
    void OfferTopics(const QStringList& titles, const QList<QVariant>& urls, QListWidgetItem* item);

    QLineEdit* m_pFilter;
    QListWidget* m_pKeywords;
    QLabel* m_pEmpty;
};
