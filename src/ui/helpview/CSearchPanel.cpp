/*
 * Turns typed text into a background search and its answer into a clickable result list. Search
 * hands the text to a CSearchWorker, whose answer is posted back to this object and shown by
 * ShowAnswer; Activate then turns a chosen row into a URL. m_nAsked and m_bSearching together
 * decide whether an arriving answer is still wanted. SetCurrentFile also feeds a queue of files
 * that are not installed, which a CIndexRefresher works through one at a time, and the search is
 * repeated when the index or the scope changes. The installed folder's refresh and that queue
 * share one progress bar.
 */
#include "ui/helpview/CSearchPanel.h"

#include "core/search/CHelpSearchSource.h"
#include "platform/Platform.h"
#include "ui/helpview/CIndexRefresher.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QTextDocument>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The three roles must stay distinct: each row keeps its rich text, help file and inner path side
// by side, and the display role is left unset.
constexpr int kHtmlRole = CSearchPanel::kItemHtmlRole;
constexpr int kFileRole = Qt::UserRole + 1;
constexpr int kPathRole = Qt::UserRole + 2;

// Draws a result as rich text: the title, the help file, the snippet with its hits.
class CRichTextDelegate final : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Draws in two layers: the style paints the row's background, selection and focus with the
    // text emptied, then the rich text goes on top. Leaving the text in would let the style draw
    // it beneath the document.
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
        // The document's layout takes its default text colour from the palette's Text role, so a
        // selected row needs the highlighted colour put there to stay readable on the selection.
        context.palette.setColor(
            QPalette::Text, option.palette.color(bSelected ? QPalette::HighlightedText : QPalette::Text));
        // The view uses the same painter for the next rows, so the shift and the clip must be
        // undone. The clip is set after the shift and is therefore given from the row's own
        // corner.
        painter->save();
        painter->translate(option.rect.topLeft());
        painter->setClipRect(QRect(QPoint(0, 0), option.rect.size()));
        document.documentLayout()->draw(painter, context);
        painter->restore();
    }

    // Measures with the same Prepare that paint uses, so that the height reserved matches the text
    // as it will be wrapped.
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
        // Wrapping needs a width, and the view may ask for a size before the row has one; 300
        // pixels then stand in, so the height is still that of wrapped text.
        document.setTextWidth(option.rect.width() > 0 ? option.rect.width() : 300);
        document.setHtml(index.data(kHtmlRole).toString());
    }
};

// The snippet as rich text, its hits bold.
QString SnippetHtml(const std::vector<SnippetPart>& snippet)
{
    QString html;
    for (const SnippetPart& part : snippet) {
        // Each part is escaped before the bold tags go round it: a less-than sign in a topic then
        // shows as itself, and only the tags added here count as markup.
        const QString text = QString::fromStdString(part.strText).toHtmlEscaped();
        html += part.bHit ? QStringLiteral("<b>") + text + QStringLiteral("</b>") : text;
    }
    return html;
}

// A help file as a hit names it: its own title, else its file name (a file from elsewhere
// comes with its full path).
QString HelpFileLabel(const SearchHit& hit)
{
    if (!hit.strFileTitle.empty())
        return QString::fromStdString(hit.strFileTitle);
    // For /docs/guide.chm the last slash is at 5, so the name starts at 6: guide.chm. Without a
    // slash the search gives npos, and adding 1 wraps to 0, which keeps the whole name.
    return QString::fromStdString(hit.strFile.substr(hit.strFile.find_last_of('/') + 1));
}

} // namespace

CSearchPanel::CSearchPanel(std::string strIndexPath, std::string strHelpFolder, Resolver resolve, QWidget* parent)
    : QWidget(parent)
    , m_strIndexPath(std::move(strIndexPath))
    , m_strHelpFolder(std::move(strHelpFolder))
    , m_strOpenedIndexPath(DefaultOpenedIndexPath())
    , m_resolve(std::move(resolve))
    , m_pQuery(new QLineEdit(this))
    , m_pScope(new QComboBox(this))
    , m_pResults(new QListWidget(this))
    , m_pStatus(new QLabel(this))
    , m_pProgress(new QProgressBar(this))
    , m_pTyping(new QTimer(this))
{
    // Without an installed folder (no suite) there is nothing installed to search.
    if (!m_strHelpFolder.empty() && !platform::IsFolder(m_strHelpFolder))
        m_strHelpFolder.clear();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    auto* button = new QPushButton(tr("&Search"), this);
    button->setObjectName(QStringLiteral("searchButton"));
    auto* scopeRow = new QHBoxLayout;
    scopeRow->addWidget(m_pScope, 1);
    scopeRow->addWidget(button);
    layout->addWidget(m_pQuery);
    layout->addLayout(scopeRow);
    layout->addWidget(m_pProgress);
    layout->addWidget(m_pStatus);
    layout->addWidget(m_pResults, 1);
    m_pQuery->setPlaceholderText(tr("Words, \"a phrase\", prefix*"));
    m_pQuery->setClearButtonEnabled(true);
    m_pQuery->setAccessibleName(tr("Search words"));
    // This entry must come first, because UpdateScopeBox writes its text by index 0; the text
    // depends on whether there is an installed folder.
    m_pScope->addItem(QString(), static_cast<int>(Scope::AllFiles));
    m_pScope->addItem(tr("This help file"), static_cast<int>(Scope::CurrentFile));
    m_pScope->setAccessibleName(tr("Search in"));
    m_pResults->setAccessibleName(tr("Search results"));
    // The view does not take ownership of a delegate, so the list is also made its parent and
    // deletes it.
    m_pResults->setItemDelegate(new CRichTextDelegate(m_pResults));
    m_pResults->setWordWrap(true);
    m_pResults->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_pStatus->setWordWrap(true);
    m_pProgress->setVisible(false);
    m_pProgress->setAccessibleName(tr("Search index progress"));
    m_pProgress->setTextVisible(true);
    // Runs before the scope box is connected below, so setting up the entries cannot start a
    // search.
    UpdateScopeBox();

    // The text is searched once typing pauses; Return and the button do not wait.
    m_pTyping->setSingleShot(true);
    m_pTyping->setInterval(kTypingDelayMs);
    connect(m_pTyping, &QTimer::timeout, this, [this] { Search(m_pQuery->text()); });
    // Only the user's edits emit textEdited, not setText, so Search may write to the field without
    // starting the timer. Emptied text clears the list at once instead of after the pause.
    connect(m_pQuery, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (text.trimmed().isEmpty()) {
            m_pTyping->stop();
            Search(text);
        } else {
            ForgetOlderText();
            // Starting a running timer begins its pause anew: with keys at 0, 100 and 200 ms, the
            // one search comes at about 350 ms.
            m_pTyping->start();
        }
    });
    connect(m_pQuery, &QLineEdit::returnPressed, this, [this] { Search(m_pQuery->text()); });
    connect(button, &QPushButton::clicked, this, [this] { Search(m_pQuery->text()); });
    connect(m_pScope, &QComboBox::currentIndexChanged, this, [this] { SearchAgain(); });
    connect(m_pResults, &QListWidget::itemActivated, this, &CSearchPanel::Activate);
    connect(m_pResults, &QListWidget::itemClicked, this, &CSearchPanel::Activate);
}

CSearchPanel::~CSearchPanel()
{
    if (m_pOpenedIndexer)
        m_pOpenedIndexer->Stop();
    // Waits for a running search; answers it posted die with this object.
    m_pWorker.reset();
}

void CSearchPanel::SetSourceFactory(CSearchWorker::SourceFactory makeSource)
{
    m_makeSource = std::move(makeSource);
}

// The path is copied when it is used: by the worker's source at the first search, and by an
// indexer when it is made. Set it before either, or the search would read one index while files go
// into another.
void CSearchPanel::SetOpenedIndexPath(std::string strPath)
{
    m_strOpenedIndexPath = std::move(strPath);
}

CSearchPanel::Scope CSearchPanel::CurrentScope() const
{
    return static_cast<Scope>(m_pScope->currentData().toInt());
}

void CSearchPanel::SetScope(Scope scope)
{
    const int nIndex = m_pScope->findData(static_cast<int>(scope));
    // The entry is disabled without a current file, but that only stops the user: setCurrentIndex
    // would still select it, hence this check.
    if (scope == Scope::CurrentFile && m_strCurrentFile.empty())
        return;
    // A change of index emits currentIndexChanged, which repeats the search in the new scope;
    // choosing the scope already set does nothing.
    m_pScope->setCurrentIndex(nIndex);
}

SearchScope CSearchPanel::SearchScopeNow() const
{
    if (CurrentScope() == Scope::CurrentFile && !m_strCurrentFile.empty())
        return SearchScope::Files({ m_strCurrentFile });
    // Without an installed folder the scope is the list of files opened so far, so it grows with
    // SetCurrentFile, and the search has to be asked again to take in a new one.
    if (m_strHelpFolder.empty())
        return SearchScope::Files(m_openedFiles);
    return SearchScope::Every();
}

void CSearchPanel::UpdateScopeBox()
{
    m_pScope->setItemText(0, m_strHelpFolder.empty() ? tr("All opened help files") : tr("All installed help files"));
    const int nThisFile = m_pScope->findData(static_cast<int>(Scope::CurrentFile));
    // Single entries can only be disabled through the item model, which is the combo box's default
    // one; the cast guards against another.
    if (auto* model = qobject_cast<QStandardItemModel*>(m_pScope->model()))
        model->item(nThisFile)->setEnabled(!m_strCurrentFile.empty());
    m_pScope->setItemData(nThisFile,
        m_strCurrentFile.empty()
            ? QVariant()
            : QVariant(m_currentTitle.isEmpty() ? QString::fromStdString(m_strCurrentFile) : m_currentTitle),
        Qt::ToolTipRole);
    // With no file shown, its scope would be left selected though disabled, so the box returns to
    // all files; once connected, that change also repeats the search.
    if (m_strCurrentFile.empty() && CurrentScope() == Scope::CurrentFile)
        m_pScope->setCurrentIndex(m_pScope->findData(static_cast<int>(Scope::AllFiles)));
}

void CSearchPanel::SetCurrentFile(const QString& path, const QString& title)
{
    const std::string strPath = path.toStdString();
    // Only the path counts as a change: a new title for the same file renews the tooltip without
    // another search.
    const bool bChanged = strPath != m_strCurrentFile;
    m_strCurrentFile = strPath;
    m_currentTitle = title;
    const bool bFirstTime
        = !strPath.empty() && std::find(m_openedFiles.begin(), m_openedFiles.end(), strPath) == m_openedFiles.end();
    // The list serves both as the scope without an installed folder and as the memory of what was
    // queued. Opening A, B and then A again leaves A, B, and A is not queued twice, even if its
    // indexing failed.
    if (bFirstTime)
        m_openedFiles.push_back(strPath);
    // A help file from elsewhere is indexed once a session; an installed one is in the
    // installed folder's index, which is kept up to date as a whole.
    if (bFirstTime && !IsInstalledHelpFile(strPath, m_strHelpFolder)) {
        m_toIndex.push_back(strPath);
        IndexNextOpenedFile();
    }
    UpdateScopeBox();
    // The results depend on the shown file only in these two cases; otherwise the installed files
    // are searched whichever is shown.
    if (bChanged && (CurrentScope() == Scope::CurrentFile || m_strHelpFolder.empty()))
        SearchAgain();
}

// Runs one indexer at a time, since all of them write to the same index. A call while one runs
// returns at once; its completion handler calls again, until the queue is empty.
void CSearchPanel::IndexNextOpenedFile()
{
    if (m_pOpenedIndexer || m_toIndex.empty())
        return;
    const std::string strPath = m_toIndex.front();
    m_toIndex.erase(m_toIndex.begin());
    m_pOpenedIndexer = new CIndexRefresher(m_strOpenedIndexPath, {}, this, { strPath });
    connect(m_pOpenedIndexer, &CIndexRefresher::progress, this, [this](int nDone, int nTotal, const QString& file) {
        // The installed folder's refresh has the bar while it runs.
        if (!m_bRefreshing)
            ShowProgress(nDone, nTotal, file.mid(file.lastIndexOf(QLatin1Char('/')) + 1));
    });
    connect(m_pOpenedIndexer, &CIndexRefresher::refreshed, this,
        [this, strPath](bool bSucceeded, int, int nSkipped, const QString& message) {
            // The signal can arrive before the thread has returned from its run, and a QThread
            // must not be destroyed while running. Deletion is deferred because this is a handler
            // of its own signal.
            m_pOpenedIndexer->wait();
            m_pOpenedIndexer->deleteLater();
            // Cleared before the signal and the calls below, so that a receiver finds the indexing
            // ended and IndexNextOpenedFile is not turned back by its guard.
            m_pOpenedIndexer = nullptr;
            if (!m_bRefreshing)
                m_pProgress->setVisible(false);
            // The run holds a single file, so a skipped one means that nothing was indexed
            // although the run itself succeeded.
            const bool bIndexed = bSucceeded && nSkipped == 0;
            emit openedFileIndexed(QString::fromStdString(strPath), bIndexed,
                bSucceeded && nSkipped > 0 ? tr("The help file cannot be read.") : message);
            if (!bSucceeded)
                m_pStatus->setText(tr("The help file could not be indexed for the search: %1").arg(message));
            else
                SearchAgain();
            IndexNextOpenedFile();
        });
    m_pOpenedIndexer->start(QThread::LowPriority);
}

void CSearchPanel::ForgetOlderText()
{
    // A search still running is for text the user has gone past: it stops, and an answer to
    // it already on its way is dropped, so that only the latest text is ever answered.
    if (!m_bSearching || !m_pWorker)
        return;
    m_pWorker->Cancel();
    // No longer matches the generation of the question asked, so ShowAnswer drops its answer.
    // m_bSearching stays set, as the pause in typing leads to the next search.
    m_nAsked = 0;
}

void CSearchPanel::SearchAgain()
{
    if (!m_pQuery->text().trimmed().isEmpty())
        Search(m_pQuery->text());
}

void CSearchPanel::Search(const QString& query)
{
    // Return or the button may come during the pause; without this the timer would ask the same
    // question again.
    m_pTyping->stop();
    // Compared first because setText moves the cursor to the end and drops the undo history, even
    // for the same text.
    if (m_pQuery->text() != query)
        m_pQuery->setText(query);
    m_pResults->clear();
    m_terms.clear();
    if (query.trimmed().isEmpty()) {
        if (m_pWorker)
            m_pWorker->Cancel();
        // An answer already posted is then dropped by ShowAnswer, although its generation still
        // matches m_nAsked.
        m_bSearching = false;
        m_pStatus->clear();
        return;
    }
    if (!m_pWorker) {
        // The indexes open their own connections on the worker's thread.
        CSearchWorker::SourceFactory makeSource = m_makeSource;
        if (!makeSource) {
            makeSource = [strFolder = m_strHelpFolder, strIndex = m_strIndexPath, strOpened = m_strOpenedIndexPath](
                             std::string&) -> std::unique_ptr<ISearchSource> {
                return std::make_unique<CHelpSearchSource>(strFolder, strIndex, strOpened);
            };
        }
        // The answer is queued to this object's thread, since widgets may only be touched there.
        // The worker is kept for later searches, so its source keeps the paths copied above.
        m_pWorker = std::make_unique<CSearchWorker>(std::move(makeSource), [this](SearchAnswer answer) {
            QMetaObject::invokeMethod(
                this, [this, answer = std::move(answer)] { ShowAnswer(answer); }, Qt::QueuedConnection);
        });
    }
    m_bSearching = true;
    m_pStatus->setText(tr("Searching…"));
    // Even an answer that is ready before Ask returns finds m_nAsked set, because the queued call
    // waits for the event loop.
    m_nAsked = m_pWorker->Ask(query.toStdString(), kResultLimit, SearchScopeNow());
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
        const QString file = HelpFileLabel(hit);
        auto* item = new QListWidgetItem(m_pResults);
        // The three texts go in with one call of arg, so a title that itself contains %2 is not
        // filled in by the next one.
        item->setData(kHtmlRole,
            QStringLiteral("<b>%1</b> <small>— %2</small><br>%3")
                .arg(title.toHtmlEscaped(), file.toHtmlEscaped(), SnippetHtml(hit.snippet)));
        // The row has no display text, only rich text that the delegate draws, so a screen reader
        // needs this plain version.
        item->setData(Qt::AccessibleTextRole, title + QStringLiteral(" — ") + file);
        // The file's own name (or path) stays at hand where its title is shown.
        item->setData(Qt::ToolTipRole, QString::fromStdString(hit.strFile));
        // Turned into an address only when opened: that may open its help file.
        item->setData(kFileRole, QString::fromStdString(hit.strFile));
        item->setData(kPathRole, QString::fromStdString(hit.strPath));
    }
    m_terms = answer.result.terms;
    QString status = hits.empty() ? tr("No topic contains these words.")
        : hits.size() == 1        ? tr("1 topic found.")
                                  : tr("%1 topics found.").arg(hits.size());
    if (m_pOpenedIndexer && CurrentScope() == Scope::CurrentFile)
        status += QLatin1Char(' ') + tr("The help file is still being indexed.");
    else if (m_bRefreshing || m_pOpenedIndexer)
        status += QLatin1Char(' ') + tr("The index is still being brought up to date.");
    m_pStatus->setText(status);
    emit searchFinished(query);
}

void CSearchPanel::Activate(QListWidgetItem* item)
{
    if (!item)
        return;
    // An invalid URL from the resolver means there is nothing to show, and no signal is sent.
    const QUrl url
        = m_resolve(item->data(kFileRole).toString().toStdString(), item->data(kPathRole).toString().toStdString());
    if (url.isValid())
        emit hitActivated(url, m_terms);
}

void CSearchPanel::ShowRefreshProgress(int nDone, int nTotal, const QString& file)
{
    // Set by the first progress report, not by the start of the refresh; from then on the opened
    // files' indexer leaves the bar alone until ShowRefreshDone.
    m_bRefreshing = true;
    ShowProgress(nDone, nTotal, file);
}

void CSearchPanel::ShowProgress(int nDone, int nTotal, const QString& file)
{
    // A total of 0 hides the bar, which with a range of 0 to 0 would otherwise show as endlessly
    // busy.
    m_pProgress->setVisible(nTotal > 0);
    m_pProgress->setRange(0, nTotal);
    m_pProgress->setValue(nDone);
    // nDone counts the files finished, so the one named is the next: with 0 of 3 done it reads 1
    // of 3.
    m_pProgress->setFormat(tr("Indexing %1 (%2 of %3)").arg(file).arg(nDone + 1).arg(nTotal));
}

void CSearchPanel::ShowRefreshDone(bool bSucceeded, const QString& message)
{
    m_bRefreshing = false;
    // If an opened file is still being indexed, its next progress report shows the bar again.
    m_pProgress->setVisible(false);
    if (!bSucceeded) {
        // Without an installed folder the help files opened are searched all the same.
        if (!m_strHelpFolder.empty())
            m_pStatus->setText(tr("The search index could not be brought up to date: %1").arg(message));
    } else {
        // The results listed came from the index as it was before, so the same text is asked
        // again.
        SearchAgain();
    }
}
