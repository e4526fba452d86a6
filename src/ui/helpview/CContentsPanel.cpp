/*
 * Builds the tree from the parsed contents entries and links it to the pages in both directions.
 * Each item carries the URL that Activate emits, and a map from URL key to item lets FollowUrl
 * find the entry of a page. Load replaces both together.
 */
#include "ui/helpview/CContentsPanel.h"

#include <QHeaderView>

namespace {
constexpr int kUrlRole = Qt::UserRole;
constexpr int kMaxDepth = 64;
} // namespace

CContentsPanel::CContentsPanel(QWidget* parent)
    : QTreeWidget(parent)
{
    setHeaderHidden(true);
    setColumnCount(1);
    setUniformRowHeights(true);
    setAccessibleName(tr("Contents"));
    connect(this, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) { Activate(item); });
    connect(this, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* item) { Activate(item); });
}

// Scheme, query and fragment are left out and case is ignored, so a page opened at an anchor still
// finds the entry of the page itself.
QString CContentsPanel::UrlKey(const QUrl& url)
{
    return (url.host() + url.path(QUrl::FullyDecoded)).toLower();
}

void CContentsPanel::Load(const std::vector<SitemapItem>& items, const Resolver& resolve)
{
    clear();
    // The map holds plain pointers to items that clear() has just deleted.
    m_itemOfUrl.clear();
    AddItems(nullptr, items, resolve, 0);
    // A contents file with a single book shows its chapters at once.
    if (topLevelItemCount() == 1)
        topLevelItem(0)->setExpanded(true);
}

void CContentsPanel::AddItems(
    QTreeWidgetItem* parent, const std::vector<SitemapItem>& items, const Resolver& resolve, int nDepth)
{
    for (const auto& entry : items) {
        auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(this);
        item->setText(0, QString::fromStdString(entry.strName));
        if (!entry.topics.empty() && !entry.topics.front().strLocal.empty()) {
            const QUrl url = resolve(entry.topics.front().strLocal);
            if (url.isValid()) {
                item->setData(0, kUrlRole, url);
                item->setToolTip(0, item->text(0));
                const QString key = UrlKey(url);
                // When several entries lead to the same page, the first in tree order is the one
                // FollowUrl selects.
                if (!m_itemOfUrl.contains(key))
                    m_itemOfUrl.insert(key, item);
            }
        }
        // Bounds the recursion: items at depth 64 are still added, but their children are dropped.
        if (nDepth < kMaxDepth)
            AddItems(item, entry.children, resolve, nDepth + 1);
    }
}

// An entry without a valid URL, such as a mere heading, opens or closes instead.
void CContentsPanel::Activate(QTreeWidgetItem* item)
{
    const QUrl url = item ? item->data(0, kUrlRole).toUrl() : QUrl();
    if (url.isValid())
        emit topicActivated(url);
    else if (item)
        item->setExpanded(!item->isExpanded());
}

void CContentsPanel::FollowUrl(const QUrl& url)
{
    QTreeWidgetItem* item = m_itemOfUrl.value(UrlKey(url), nullptr);
    if (!item) {
        clearSelection();
        return;
    }
    const QSignalBlocker blocker(this);
    for (auto* up = item->parent(); up; up = up->parent())
        up->setExpanded(true);
    setCurrentItem(item);
    scrollToItem(item);
}
