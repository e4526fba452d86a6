/*
 * Flattens a tree of keywords into one indented list and leads from a typed word to a topic's URL.
 * Load fills the list through the recursive AddItems, which stores titles, URLs, the see-also word
 * and the folded keyword in each row's data roles, so that later steps read the rows and not the
 * sitemap. FilterChanged just moves the current row; Return or an activated row goes to
 * ActivateItem, which emits topicActivated or follows the see-also word.
 */
#include "ui/helpview/CIndexPanel.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QVBoxLayout>

namespace {
constexpr int kTitlesRole = Qt::UserRole;
constexpr int kUrlsRole = Qt::UserRole + 1;
constexpr int kSeeAlsoRole = Qt::UserRole + 2;
constexpr int kKeywordRole = Qt::UserRole + 3;
constexpr int kMaxDepth = 8;

// Accents and case do not matter when typing a keyword.
QString Folded(const QString& text)
{
    // Form D splits an accented letter into its base letter and combining marks, so dropping the
    // marks and folding the case turns "É" into "e".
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
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(m_pFilter);
    layout->addWidget(m_pKeywords);
    m_pFilter->setPlaceholderText(tr("Type in the keyword to find"));
    m_pFilter->setClearButtonEnabled(true);
    m_pFilter->setAccessibleName(tr("Keyword"));
    m_pKeywords->setAccessibleName(tr("Keywords"));
    m_pKeywords->setUniformItemSizes(true);
    // textEdited fires for the user's typing but not for setText, so ActivateItem has to call
    // FilterChanged itself after filling in the field.
    connect(m_pFilter, &QLineEdit::textEdited, this, &CIndexPanel::FilterChanged);
    connect(m_pFilter, &QLineEdit::returnPressed, this, [this] { ActivateItem(m_pKeywords->currentItem()); });
    connect(m_pKeywords, &QListWidget::itemActivated, this, &CIndexPanel::ActivateItem);
}

void CIndexPanel::Load(const std::vector<SitemapItem>& items, const Resolver& resolve)
{
    m_pKeywords->clear();
    AddItems(items, resolve, 0);
    if (m_pKeywords->count() > 0)
        m_pKeywords->setCurrentRow(0);
}

void CIndexPanel::AddItems(const std::vector<SitemapItem>& items, const Resolver& resolve, int nDepth)
{
    for (const auto& entry : items) {
        QStringList titles;
        QList<QVariant> urls;
        for (const auto& topic : entry.topics) {
            const QUrl url = resolve(topic.strLocal);
            // A topic without a valid URL is left out of both lists, because ActivateItem uses one
            // index for titles and urls.
            if (!url.isValid())
                continue;
            titles << QString::fromStdString(topic.strTitle.empty() ? entry.strName : topic.strTitle);
            urls << url;
        }
        auto* item = new QListWidgetItem(
            QString(qsizetype(nDepth) * 4, QLatin1Char(' ')) + QString::fromStdString(entry.strName));
        item->setData(kTitlesRole, titles);
        item->setData(kUrlsRole, urls);
        item->setData(kSeeAlsoRole, QString::fromStdString(entry.strSeeAlso));
        // The row text is indented by four spaces a level, so FilterChanged matches against this
        // unindented copy.
        item->setData(kKeywordRole, Folded(QString::fromStdString(entry.strName)));
        if (urls.size() > 1)
            item->setToolTip(tr("%1 topics").arg(urls.size()));
        m_pKeywords->addItem(item);
        // Rows exist for depths 0 to 8; deeper children are left out, which bounds the recursion.
        if (nDepth < kMaxDepth)
            AddItems(entry.children, resolve, nDepth + 1);
    }
}

void CIndexPanel::FilterChanged(const QString& text)
{
    const QString wanted = Folded(text.trimmed());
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
    // With no topic to show, the see-also word goes into the field and the list moves to its first
    // match, without emitting anything.
    if (urls.isEmpty()) {
        const QString seeAlso = item->data(kSeeAlsoRole).toString();
        if (!seeAlso.isEmpty()) {
            m_pFilter->setText(seeAlso);
            FilterChanged(seeAlso);
        }
        return;
    }
    int nChosen = 0;
    if (urls.size() > 1) {
        if (m_chooseTopic) {
            nChosen = m_chooseTopic(titles);
        } else {
            QMenu menu(this);
            for (int i = 0; i < titles.size(); ++i)
                menu.addAction(titles.at(i))->setData(i);
            const QRect rect = m_pKeywords->visualItemRect(item);
            QAction* chosen = menu.exec(m_pKeywords->viewport()->mapToGlobal(rect.bottomLeft()));
            // A dismissed menu gives -1, which the range check below rejects.
            nChosen = chosen ? chosen->data().toInt() : -1;
        }
    }
    if (nChosen >= 0 && nChosen < urls.size())
        emit topicActivated(urls.at(nChosen).toUrl());
}
