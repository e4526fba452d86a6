#include "ui/helpview/CSearchPanel.h"

#include "core/search/CSearchIndex.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTextDocument>
#include <QVBoxLayout>

namespace {

constexpr int kHtmlRole = CSearchPanel::kItemHtmlRole;
constexpr int kFileRole = Qt::UserRole + 1;
constexpr int kPathRole = Qt::UserRole + 2;

// Draws a result as rich text: the title, the help file, the snippet with its hits.
class CRichTextDelegate final : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem item = option;
        initStyleOption(&item, index);
        item.text.clear();
        const QWidget* widget = option.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &item, painter, widget);

        QTextDocument document;
        Prepare(document, option, index);
        QAbstractTextDocumentLayout::PaintContext context;
        const bool bSelected = option.state & QStyle::State_Selected;
        context.palette = option.palette;
        context.palette.setColor(
            QPalette::Text, option.palette.color(bSelected ? QPalette::HighlightedText : QPalette::Text));
        painter->save();
        painter->translate(option.rect.topLeft());
        painter->setClipRect(QRect(QPoint(0, 0), option.rect.size()));
        document.documentLayout()->draw(painter, context);
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QTextDocument document;
        Prepare(document, option, index);
        return QSize(static_cast<int>(document.idealWidth()), static_cast<int>(document.size().height()));
    }

private:
    static void Prepare(QTextDocument& document, const QStyleOptionViewItem& option, const QModelIndex& index)
    {
        document.setDefaultFont(option.font);
        document.setDocumentMargin(4);
        document.setTextWidth(option.rect.width() > 0 ? option.rect.width() : 300);
        document.setHtml(index.data(kHtmlRole).toString());
    }
};

// The snippet as rich text, its hits bold.
QString SnippetHtml(const std::vector<SnippetPart>& snippet)
{
    QString html;
    for (const SnippetPart& part : snippet) {
        const QString text = QString::fromStdString(part.strText).toHtmlEscaped();
        html += part.bHit ? QStringLiteral("<b>") + text + QStringLiteral("</b>") : text;
    }
    return html;
}

} // namespace

CSearchPanel::CSearchPanel(std::string strIndexPath, std::string strHelpFolder, Resolver resolve, QWidget* parent)
    : QWidget(parent)
    , m_strIndexPath(std::move(strIndexPath))
    , m_strHelpFolder(std::move(strHelpFolder))
    , m_resolve(std::move(resolve))
    , m_pQuery(new QLineEdit(this))
    , m_pResults(new QListWidget(this))
    , m_pStatus(new QLabel(this))
    , m_pProgress(new QProgressBar(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    auto* button = new QPushButton(tr("&Search"), this);
    button->setObjectName(QStringLiteral("searchButton"));
    layout->addWidget(m_pQuery);
    layout->addWidget(button);
    layout->addWidget(m_pProgress);
    layout->addWidget(m_pStatus);
    layout->addWidget(m_pResults, 1);
    m_pQuery->setPlaceholderText(tr("Words, \"a phrase\", prefix*"));
    m_pQuery->setClearButtonEnabled(true);
    m_pQuery->setAccessibleName(tr("Search words"));
    m_pResults->setAccessibleName(tr("Search results"));
    m_pResults->setItemDelegate(new CRichTextDelegate(m_pResults));
    m_pResults->setWordWrap(true);
    m_pResults->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_pStatus->setWordWrap(true);
    m_pProgress->setVisible(false);
    m_pProgress->setAccessibleName(tr("Search index progress"));
    m_pProgress->setTextVisible(true);
    connect(m_pQuery, &QLineEdit::returnPressed, this, [this] { Search(m_pQuery->text()); });
    connect(button, &QPushButton::clicked, this, [this] { Search(m_pQuery->text()); });
    connect(m_pResults, &QListWidget::itemActivated, this, &CSearchPanel::Activate);
    connect(m_pResults, &QListWidget::itemClicked, this, &CSearchPanel::Activate);

    // The index opens its own connection on the worker's thread.
    m_makeSource = [strIndex = m_strIndexPath, strFolder = m_strHelpFolder](
                       std::string& strError) -> std::unique_ptr<ISearchSource> {
        auto pIndex = std::make_unique<CSearchIndex>();
        if (!pIndex->Open(strIndex, strFolder, strError))
            return nullptr;
        return pIndex;
    };
}

CSearchPanel::~CSearchPanel()
{
    // Waits for a running search; answers it posted die with this object.
    m_pWorker.reset();
}

void CSearchPanel::SetSourceFactory(CSearchWorker::SourceFactory makeSource)
{
    m_makeSource = std::move(makeSource);
}

void CSearchPanel::Search(const QString& query)
{
    if (m_pQuery->text() != query)
        m_pQuery->setText(query);
    m_pResults->clear();
    m_terms.clear();
    if (query.trimmed().isEmpty()) {
        if (m_pWorker)
            m_pWorker->Cancel();
        m_bSearching = false;
        m_pStatus->clear();
        return;
    }
    if (!m_pWorker) {
        m_pWorker = std::make_unique<CSearchWorker>(m_makeSource, [this](SearchAnswer answer) {
            QMetaObject::invokeMethod(
                this, [this, answer = std::move(answer)] { ShowAnswer(answer); }, Qt::QueuedConnection);
        });
    }
    m_bSearching = true;
    m_pStatus->setText(tr("Searching…"));
    m_nAsked = m_pWorker->Ask(query.toStdString(), kResultLimit);
}

void CSearchPanel::ShowAnswer(const SearchAnswer& answer)
{
    // An answer that a newer question overtook on its way here.
    if (answer.nGeneration != m_nAsked || !m_bSearching)
        return;
    m_bSearching = false;
    const QString query = QString::fromStdString(answer.strQuery);
    if (!answer.bSucceeded) {
        const QString error = QString::fromStdString(answer.strError);
        m_pStatus->setText(answer.bNoSource ? tr("The search index cannot be opened: %1").arg(error)
                                            : tr("The search failed: %1").arg(error));
        emit searchFinished(query);
        return;
    }
    const std::vector<SearchHit>& hits = answer.result.hits;
    for (const SearchHit& hit : hits) {
        const QString title = QString::fromStdString(hit.strTitle.empty() ? hit.strPath : hit.strTitle);
        const QString file = QString::fromStdString(hit.strFileTitle.empty() ? hit.strFile : hit.strFileTitle);
        auto* item = new QListWidgetItem(m_pResults);
        item->setData(kHtmlRole,
            QStringLiteral("<b>%1</b> <small>— %2</small><br>%3")
                .arg(title.toHtmlEscaped(), file.toHtmlEscaped(), SnippetHtml(hit.snippet)));
        item->setData(Qt::AccessibleTextRole, title + QStringLiteral(" — ") + file);
        // Turned into an address only when opened: that may open its help file.
        item->setData(kFileRole, QString::fromStdString(hit.strFile));
        item->setData(kPathRole, QString::fromStdString(hit.strPath));
    }
    m_terms = answer.result.terms;
    QString status = hits.empty() ? tr("No topic contains these words.")
        : hits.size() == 1        ? tr("1 topic found.")
                                  : tr("%1 topics found.").arg(hits.size());
    if (m_bRefreshing)
        status += QLatin1Char(' ') + tr("The index is still being brought up to date.");
    m_pStatus->setText(status);
    emit searchFinished(query);
}

void CSearchPanel::Activate(QListWidgetItem* item)
{
    if (!item)
        return;
    const QUrl url
        = m_resolve(item->data(kFileRole).toString().toStdString(), item->data(kPathRole).toString().toStdString());
    if (url.isValid())
        emit hitActivated(url, m_terms);
}

void CSearchPanel::ShowRefreshProgress(int nDone, int nTotal, const QString& file)
{
    m_bRefreshing = true;
    m_pProgress->setVisible(nTotal > 0);
    m_pProgress->setRange(0, nTotal);
    m_pProgress->setValue(nDone);
    m_pProgress->setFormat(tr("Indexing %1 (%2 of %3)").arg(file).arg(nDone + 1).arg(nTotal));
}

void CSearchPanel::ShowRefreshDone(bool bSucceeded, const QString& message)
{
    m_bRefreshing = false;
    m_pProgress->setVisible(false);
    if (!bSucceeded)
        m_pStatus->setText(tr("The search index could not be brought up to date: %1").arg(message));
    else if (!m_pQuery->text().trimmed().isEmpty())
        Search(m_pQuery->text());
}
