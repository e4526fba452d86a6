#pragma once

// The Contents tab: the help file's .hhc tree. A click on an entry shows its topic, and the
// entry of the page shown is kept selected as the user moves through the pages.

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
    // Turns a Local of the contents file into the URL of its topic.
    using Resolver = std::function<QUrl(const std::string& strLocal)>;

    explicit CContentsPanel(QWidget* parent = nullptr);

    void Load(const std::vector<SitemapItem>& items, const Resolver& resolve);
    // Selects the entry of the page shown, if there is one, without showing it again.
    void FollowUrl(const QUrl& url);

    static QString UrlKey(const QUrl& url);

signals:
    void topicActivated(const QUrl& url);

private:
    void AddItems(QTreeWidgetItem* parent, const std::vector<SitemapItem>& items, const Resolver& resolve, int nDepth);
    void Activate(QTreeWidgetItem* item);

    QHash<QString, QTreeWidgetItem*> m_itemOfUrl;
};
