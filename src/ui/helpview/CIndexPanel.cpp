/*
 * Fills a flat list from the index tree and turns typed text, key presses or a caller's keywords
 * into a topicActivated signal. Load resolves the URLs of each listed entry once and stores them
 * in the row with its titles, its see-also word and a folded copy of the keyword. Later lookups
 * read only this row data, so the sitemap need not outlive Load. Lookups fold their input in the
 * same way before they compare it. A choice between several topics goes through OfferTopics,
 * whether it comes from a click, Return or ShowKeywords.
 */
#include "ui/helpview/CIndexPanel.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// Titles and URLs are parallel lists: entry i of one belongs to entry i of the other.
constexpr int kTitlesRole = Qt::UserRole;
constexpr int kUrlsRole = Qt::UserRole + 1;
constexpr int kSeeAlsoRole = Qt::UserRole + 2;
constexpr int kKeywordRole = Qt::UserRole + 3;

// Accents and case do not matter when typing a keyword.
QString Folded(const QString& text)
{
    // Form D splits an accented letter into its base letter and combining marks, which the loop
    // then drops: "Évaluer" becomes "evaluer" after case folding.
    QString decomposed = text.normalized(QString::NormalizationForm_D);
    QString out;
    out.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        if (c.category() != QChar::Mark_NonSpacing)
            out += c;
    }
    return out.toCaseFolded();
}
} // namespace

CIndexPanel::CIndexPanel(QWidget* parent)
    : QWidget(parent)
    , m_pFilter(new QLineEdit(this))
    , m_pKeywords(new QListWidget(this))
    , m_pEmpty(new QLabel(tr("This help file has no index."), this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(m_pFilter);
    layout->addWidget(m_pEmpty);
    layout->addWidget(m_pKeywords, 1);
    m_pEmpty->setWordWrap(true);
    m_pEmpty->setVisible(false);
    m_pFilter->installEventFilter(this);
    m_pFilter->setPlaceholderText(tr("Type in the keyword to find"));
    m_pFilter->setClearButtonEnabled(true);
    m_pFilter->setAccessibleName(tr("Keyword"));
    m_pKeywords->setAccessibleName(tr("Keywords"));
    // Lets the view measure one row for all of them, which keeps long indexes quick to lay out.
    m_pKeywords->setUniformItemSizes(true);
    // textEdited fires for the user's edits only, not for setText, so code that sets the field
    // must move the list itself.
    connect(m_pFilter, &QLineEdit::textEdited, this, &CIndexPanel::FilterChanged);
    connect(m_pFilter, &QLineEdit::returnPressed, this, [this] { ActivateItem(m_pKeywords->currentItem()); });
    connect(m_pKeywords, &QListWidget::itemActivated, this, &CIndexPanel::ActivateItem);
}

void CIndexPanel::Load(const std::vector<SitemapItem>& items, const Resolver& resolve)
{
    m_pKeywords->clear();
    AddItems(items, resolve, 0);
    const bool bEmpty = m_pKeywords->count() == 0;
    // With a current row from the start, Return in the field works before anything is typed.
    if (!bEmpty)
        m_pKeywords->setCurrentRow(0);
    m_pEmpty->setVisible(bEmpty);
    m_pKeywords->setVisible(!bEmpty);
    m_pFilter->setEnabled(!bEmpty);
}

void CIndexPanel::Clear()
{
    // The empty resolver is never called, as there are no items to resolve. Load shows the note
    // for an empty list, so it is hidden again afterwards.
    Load({}, {});
    m_pEmpty->setVisible(false);
}

bool CIndexPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_pFilter && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        switch (key->key()) {
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_PageUp:
        // Other modifiers, such as Shift or Ctrl, leave the key to the field. The keypad modifier
        // is let through because arrow keys can carry it.
        case Qt::Key_PageDown:
            // The list moves; the text being typed stays where it is.
            if (key->modifiers() == Qt::NoModifier || key->modifiers() == Qt::KeypadModifier) {
                QKeyEvent copy(key->type(), key->key(), key->modifiers(), key->text());
                QCoreApplication::sendEvent(m_pKeywords, &copy);
                // Returning true keeps the key from the field as well.
                return true;
            }
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void CIndexPanel::AddItems(const std::vector<SitemapItem>& items, const Resolver& resolve, int nDepth)
{
    for (const auto& entry : items) {
        QStringList titles;
        QList<QVariant> urls;
        for (const IndexTopic& topic : IndexTopics(entry)) {
            titles << QString::fromStdString(topic.strTitle);
            urls << resolve(topic.target);
        }
        // Four spaces per level show the nesting in the flat list, so an entry at depth 2 starts
        // with eight. Searches use the folded keyword, which has no indent.
        auto* item = new QListWidgetItem(
            QString(qsizetype(nDepth) * 4, QLatin1Char(' ')) + QString::fromStdString(entry.strName));
        item->setData(kTitlesRole, titles);
        item->setData(kUrlsRole, urls);
        item->setData(kSeeAlsoRole, QString::fromStdString(entry.strSeeAlso));
        item->setData(kKeywordRole, Folded(QString::fromStdString(entry.strName)));
        if (urls.size() > 1)
            item->setToolTip(tr("%1 topics").arg(urls.size()));
        m_pKeywords->addItem(item);
        // Entries are added down to and including kIndexShownDepth; a parent's row comes directly
        // before those of its children.
        if (nDepth < kIndexShownDepth)
            AddItems(entry.children, resolve, nDepth + 1);
    }
}

void CIndexPanel::FilterChanged(const QString& text)
{
    const QString wanted = Folded(text.trimmed());
    // An empty field, or text without a match, leaves the current row where it is.
    if (wanted.isEmpty())
        return;
    for (int row = 0; row < m_pKeywords->count(); ++row) {
        auto* item = m_pKeywords->item(row);
        if (item->data(kKeywordRole).toString().startsWith(wanted)) {
            m_pKeywords->setCurrentItem(item);
            m_pKeywords->scrollToItem(item, QAbstractItemView::PositionAtTop);
            return;
        }
    }
}

void CIndexPanel::ActivateItem(QListWidgetItem* item)
{
    if (!item)
        return;
    const QStringList titles = item->data(kTitlesRole).toStringList();
    const QList<QVariant> urls = item->data(kUrlsRole).toList();
    // A keyword without topics of its own leads to its see-also keyword: the list moves there, but
    // no topic opens until the user activates that row.
    if (urls.isEmpty()) {
        const QString seeAlso = item->data(kSeeAlsoRole).toString();
        if (!seeAlso.isEmpty()) {
            m_pFilter->setText(seeAlso);
            FilterChanged(seeAlso);
        }
        return;
    }
    if (urls.size() > 1) {
        OfferTopics(titles, urls, item);
        return;
    }
    emit topicActivated(urls.at(0).toUrl());
}

void CIndexPanel::OfferTopics(const QStringList& titles, const QList<QVariant>& urls, QListWidgetItem* item)
{
    // Stays -1 when the menu is dismissed, and then nothing is emitted.
    int nChosen = -1;
    if (m_chooseTopic) {
        nChosen = m_chooseTopic(titles);
    } else {
        QMenu menu(this);
        // Each action carries its position, since two topics can have the same title.
        for (int i = 0; i < titles.size(); ++i)
            menu.addAction(titles.at(i))->setData(i);
        const QRect rect = item ? m_pKeywords->visualItemRect(item) : QRect();
        QAction* chosen = menu.exec(m_pKeywords->viewport()->mapToGlobal(rect.bottomLeft()));
        nChosen = chosen ? chosen->data().toInt() : -1;
    }
    if (nChosen >= 0 && nChosen < urls.size())
        emit topicActivated(urls.at(nChosen).toUrl());
}

int CIndexPanel::ShowKeywords(const QStringList& keywords)
{
    QStringList wanted;
    for (const QString& keyword : keywords) {
        const QString folded = Folded(keyword.trimmed());
        if (!folded.isEmpty())
            wanted << folded;
    }
    QStringList titles;
    QList<QVariant> urls;
    QListWidgetItem* first = nullptr;
    for (int row = 0; row < m_pKeywords->count(); ++row) {
        QListWidgetItem* item = m_pKeywords->item(row);
        // Whole folded keywords must be equal here, whereas typing matches a beginning.
        if (!wanted.contains(item->data(kKeywordRole).toString()))
            continue;
        const QList<QVariant> itemUrls = item->data(kUrlsRole).toList();
        const QStringList itemTitles = item->data(kTitlesRole).toStringList();
        for (int i = 0; i < itemUrls.size(); ++i) {
            // The same topic under two keywords is offered once.
            if (urls.contains(itemUrls.at(i)))
                continue;
            urls << itemUrls.at(i);
            // value() gives an empty title when there is none at i, so both lists stay the same
            // length.
            titles << itemTitles.value(i);
        }
        first = first ? first : item;
    }
    // Also reached when a keyword matched but has no topics. Past this point first is set, because
    // URLs come only from matched rows.
    if (urls.isEmpty()) {
        ShowNearest(keywords.isEmpty() ? QString() : keywords.first().trimmed());
        return 0;
    }
    m_pKeywords->setCurrentItem(first);
    m_pKeywords->scrollToItem(first, QAbstractItemView::PositionAtTop);
    if (urls.size() == 1) {
        emit topicActivated(urls.at(0).toUrl());
    } else {
        // The caller (a call of another program) is answered before the choice is made.
        QTimer::singleShot(0, this,
            [this, titles, urls, row = m_pKeywords->row(first)] { OfferTopics(titles, urls, m_pKeywords->item(row)); });
    }
    return static_cast<int>(urls.size());
}

void CIndexPanel::ShowNearest(const QString& text)
{
    m_pFilter->setText(text);
    const QString wanted = Folded(text.trimmed());
    // The keyword that shares the longest beginning with the text; the first of equals.
    QListWidgetItem* nearest = nullptr;
    // Starting below zero lets the first row win even when nothing matches. For "print", "page"
    // shares 1 character and "printer" 5, so "printer" is chosen.
    qsizetype nBest = -1;
    for (int row = 0; row < m_pKeywords->count(); ++row) {
        QListWidgetItem* item = m_pKeywords->item(row);
        const QString keyword = item->data(kKeywordRole).toString();
        qsizetype nCommon = 0;
        while (nCommon < keyword.size() && nCommon < wanted.size() && keyword.at(nCommon) == wanted.at(nCommon))
            ++nCommon;
        if (nCommon > nBest) {
            nBest = nCommon;
            nearest = item;
        }
    }
    if (nearest) {
        m_pKeywords->setCurrentItem(nearest);
        m_pKeywords->scrollToItem(nearest, QAbstractItemView::PositionAtTop);
    }
}
