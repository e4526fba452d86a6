#pragma once

// The Contents tab: the help file's .hhc tree, with books (closed and open) and pages drawn
// as the platform's help window draws them, by the entry's image number where it gives one.
// A click on an entry shows its topic (a book without a page of its own shows the first page
// below it), and the entry of the page shown is kept selected as the user moves through the
// pages.

#include "core/helpview/SitemapTopics.h"
#include "core/html/Sitemap.h"

#include <QHash>
#include <QTreeWidget>
#include <QUrl>

#include <functional>
#include <string>
#include <vector>

class CContentsPanel final : public QTreeWidget
{
    Q_OBJECT
public:
    // Turns where an entry leads into the URL of its topic.
    using Resolver = std::function<QUrl(const SitemapTarget& target)>;

    // What an entry is drawn as.
    enum class EntryIcon { Page, Book };
    static EntryIcon IconOf(const SitemapItem& item);
    // An item's icon as drawn: "page", "book" or "book-open".
    static QString IconName(const QTreeWidgetItem* item);

    explicit CContentsPanel(QWidget* parent = nullptr);

    void Load(const std::vector<SitemapItem>& items, const Resolver& resolve);
    // Selects the entry of the page shown, if there is one, without showing it again.
    void FollowUrl(const QUrl& url);
    // What a click on the item does: shows its topic, or opens or closes a book that leads nowhere.
    void Activate(QTreeWidgetItem* item);

    static QString UrlKey(const QUrl& url);

signals:
    void topicActivated(const QUrl& url);

private:
    void AddItems(QTreeWidgetItem* parent, const std::vector<SitemapItem>& items, const Resolver& resolve, int nDepth);
    void UpdateIcon(QTreeWidgetItem* item);

    QHash<QString, QTreeWidgetItem*> m_itemOfUrl;
};
