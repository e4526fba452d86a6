/*
 * Builds a tree of help topics from sitemap entries and keeps it in step with the page shown. Load
 * fills the tree, storing in each item whether it is a book and, where one can be found, its URL;
 * Activate reads that URL and emits topicActivated. FollowUrl goes the other way and finds an item
 * through m_itemOfUrl, whose pointers are valid only until the next Load. Icons are painted once
 * per kind and shared by the items.
 */
#include "ui/helpview/CContentsPanel.h"

#include <QHeaderView>
#include <QIcon>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

constexpr int kUrlRole = Qt::UserRole;
constexpr int kBookRole = Qt::UserRole + 1;
// Numbers 1 to 8 of the help window's image list are books in pairs, closed then open.
constexpr int kLastBookImage = 8;

// The values index the array in IconFor, so that array must grow with this list.
enum class Drawn { Page, Book, OpenBook };

// Our own pictures of a page, a closed and an open book, drawn in a 16-unit square.
void Draw(QPainter& painter, Drawn what)
{
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor outline(0x4a, 0x4a, 0x4a);
    const QColor cover(0x2f, 0x6d, 0xb5);
    const QColor paper(0xfc, 0xfc, 0xf8);
    switch (what) {
    case Drawn::Page: {
        QPainterPath sheet;
        sheet.moveTo(3.5, 1.5);
        sheet.lineTo(10, 1.5);
        sheet.lineTo(13.5, 5);
        sheet.lineTo(13.5, 14.5);
        sheet.lineTo(3.5, 14.5);
        sheet.closeSubpath();
        painter.setPen(QPen(outline, 1));
        painter.setBrush(paper);
        painter.drawPath(sheet);
        painter.drawLine(QPointF(10, 1.5), QPointF(10, 5));
        painter.drawLine(QPointF(10, 5), QPointF(13.5, 5));
        painter.setPen(QPen(QColor(0x8a, 0x9b, 0xb0), 1));
        for (double y : { 7.5, 9.5, 11.5 })
            painter.drawLine(QPointF(5.5, y), QPointF(11.5, y));
        break;
    }
    case Drawn::Book:
        // The paper reaches to 13.5 by 14.5 and the cover, painted over it, only to 12.5 by 13.5,
        // so one unit of paper shows at the right and below.
        painter.setPen(QPen(outline, 1));
        painter.setBrush(paper);
        painter.drawRect(QRectF(4.5, 3.5, 9, 11));
        painter.setBrush(cover);
        painter.drawRect(QRectF(2.5, 1.5, 10, 12));
        painter.setPen(QPen(cover.lighter(150), 1.5));
        painter.drawLine(QPointF(4.5, 2.5), QPointF(4.5, 12.5));
        break;
    case Drawn::OpenBook: {
        painter.setPen(QPen(outline, 1));
        painter.setBrush(cover);
        painter.drawRect(QRectF(0.5, 4.5, 15, 9));
        painter.setBrush(paper);
        QPainterPath left;
        left.moveTo(8, 5);
        left.quadTo(5, 2.5, 1.5, 3.5);
        left.lineTo(1.5, 12.5);
        left.quadTo(5, 11.5, 8, 13);
        left.closeSubpath();
        QPainterPath right;
        right.moveTo(8, 5);
        right.quadTo(11, 2.5, 14.5, 3.5);
        right.lineTo(14.5, 12.5);
        right.quadTo(11, 11.5, 8, 13);
        right.closeSubpath();
        painter.drawPath(left);
        painter.drawPath(right);
        break;
    }
    }
}

const QIcon& IconFor(Drawn what)
{
    static QIcon icons[3];
    QIcon& icon = icons[static_cast<int>(what)];
    if (icon.isNull()) {
        // The pictures are drawn in 16 units, so the 48-pixel one is painted at a scale of 3 and
        // stays sharp instead of being enlarged from a small picture.
        for (const int nSize : { 16, 32, 48 }) {
            QPixmap pixmap(nSize, nSize);
            pixmap.fill(Qt::transparent);
            QPainter painter(&pixmap);
            painter.scale(nSize / 16.0, nSize / 16.0);
            Draw(painter, what);
            // The painter must let go of the pixmap before it is copied into the icon.
            painter.end();
            icon.addPixmap(pixmap);
        }
    }
    return icon;
}

} // namespace

CContentsPanel::EntryIcon CContentsPanel::IconOf(const SitemapItem& item)
{
    // A positive image number decides alone: 7 is a book even without children, 9 is a page even
    // with them. With 0 or less the children decide.
    if (item.nImageNumber > 0)
        return item.nImageNumber <= kLastBookImage ? EntryIcon::Book : EntryIcon::Page;
    return item.children.empty() ? EntryIcon::Page : EntryIcon::Book;
}

QString CContentsPanel::IconName(const QTreeWidgetItem* item)
{
    if (!item->data(0, kBookRole).toBool())
        return QStringLiteral("page");
    return item->isExpanded() ? QStringLiteral("book-open") : QStringLiteral("book");
}

CContentsPanel::CContentsPanel(QWidget* parent)
    : QTreeWidget(parent)
{
    setHeaderHidden(true);
    setColumnCount(1);
    setUniformRowHeights(true);
    setAccessibleName(tr("Contents"));
    connect(this, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) { Activate(item); });
    connect(this, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* item) { Activate(item); });
    connect(this, &QTreeWidget::itemExpanded, this, &CContentsPanel::UpdateIcon);
    connect(this, &QTreeWidget::itemCollapsed, this, &CContentsPanel::UpdateIcon);
}

QString CContentsPanel::UrlKey(const QUrl& url)
{
    // Scheme, query and fragment are left out and case is ignored, so the host Guide with
    // /Intro.htm#top gives guide/intro.htm, and different anchors of a page find the same entry.
    return (url.host() + url.path(QUrl::FullyDecoded)).toLower();
}

void CContentsPanel::Load(const std::vector<SitemapItem>& items, const Resolver& resolve)
{
    clear();
    // clear() has deleted the items, so the pointers to them must go as well.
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
        item->setToolTip(0, item->text(0));
        item->setData(0, kBookRole, IconOf(entry) == EntryIcon::Book);
        UpdateIcon(item);
        if (const std::optional<SitemapTarget> own = ContentsTarget(entry)) {
            const QUrl url = resolve(*own);
            item->setData(0, kUrlRole, url);
            const QString key = UrlKey(url);
            // Where several entries lead to one page, the first in tree order stays the one that
            // FollowUrl selects.
            if (!m_itemOfUrl.contains(key))
                m_itemOfUrl.insert(key, item);
        } else if (const std::optional<SitemapTarget> below = ContentsFirstPage(entry, nDepth)) {
            // Selected by its own page, which is the entry below it.
            item->setData(0, kUrlRole, resolve(*below));
        }
        // Top entries have depth 0 and the last level added has depth kContentsShownDepth;
        // anything nested deeper is left out, which also bounds the recursion.
        if (nDepth < kContentsShownDepth)
            AddItems(item, entry.children, resolve, nDepth + 1);
    }
}

void CContentsPanel::UpdateIcon(QTreeWidgetItem* item)
{
    const bool bBook = item->data(0, kBookRole).toBool();
    item->setIcon(0, IconFor(!bBook ? Drawn::Page : item->isExpanded() ? Drawn::OpenBook : Drawn::Book));
}

void CContentsPanel::Activate(QTreeWidgetItem* item)
{
    if (!item)
        return;
    // With a URL, a closed book opens and an open one stays open; without one, each call flips it.
    // An item that has no kUrlRole yields an invalid URL here.
    const QUrl url = item->data(0, kUrlRole).toUrl();
    // A book opens as its page is shown, as in the platform's help window.
    if (item->childCount() > 0 && (!url.isValid() || !item->isExpanded()))
        item->setExpanded(!url.isValid() ? !item->isExpanded() : true);
    if (url.isValid())
        emit topicActivated(url);
}

void CContentsPanel::FollowUrl(const QUrl& url)
{
    QTreeWidgetItem* item = m_itemOfUrl.value(UrlKey(url), nullptr);
    if (!item) {
        clearSelection();
        return;
    }
    // Blocking the signals also silences itemExpanded, so the icons of the opened parents are
    // updated by hand below.
    const QSignalBlocker blocker(this);
    for (auto* up = item->parent(); up; up = up->parent()) {
        up->setExpanded(true);
        UpdateIcon(up);
    }
    setCurrentItem(item);
    scrollToItem(item);
}
