#include "ui/mainwindow/CHelpTree.h"

#include "core/catalogue/CHelpCatalogue.h"
#include "core/catalogue/CHelpFileProbe.h"
#include "core/catalogue/CHelpFolderIndex.h"
#include "core/data/CTextLookup.h"
#include "ui/mainwindow/CHelpTreeItem.h"

#include <QElapsedTimer>
#include <QSignalBlocker>
#include <QTreeWidget>

#include <algorithm>
#include <array>
#include <atomic>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace {

constexpr int kKeyRole = CHelpTreeItem::kKeyRole;

// Keeps the first failure of the lookups.
void NoteFailure(std::optional<std::string>& failure, const std::vector<CHelpCatalogue::EntryTexts>& texts)
{
    for (const auto& entry : texts) {
        if (entry.failure && !failure)
            failure = entry.failure;
    }
}

} // namespace

// A batch of entries made ready for the tree: those to list, with their variants present
// and their names.
struct CHelpTree::Batch
{
    std::vector<int> shown;
    std::vector<std::array<bool, 2>> variants; // of a folder's fill; the download list has all
    std::vector<CHelpCatalogue::EntryTexts> names;
    std::optional<std::string> failure; // the first of the batch's lookups
};

// A fill's entries are looked up, and their files looked for, by a thread of the fill's
// own, batch after batch, while the window makes the items of the batches ready and stays
// free to paint. A catalogue of one batch is made by the window itself, before the fill
// returns. A folder is listed by a thread of its own while the database answers for the
// first entries.
struct CHelpTree::Fill
{
    Fill(const CTextLookup& lookup, std::optional<std::string> folderName)
        : texts(lookup)
        , catalogue(texts)
        , strFolder(std::move(folderName))
    {
    }
    ~Fill()
    {
        bStop = true;
        if (thread.joinable())
            thread.join();
        if (lister.joinable())
            lister.join();
        qDeleteAll(pending);
    }
    Fill(const Fill&) = delete;
    Fill& operator=(const Fill&) = delete;

    bool IsFolderFill() const { return strFolder.has_value(); }

    // Used by one thread at a time: the window's for a fill of one batch, else the fill's own.
    CTextLookup texts; // its own (the caller's may be gone)
    CHelpCatalogue catalogue;
    const std::optional<std::string> strFolder; // none: the download list
    // The folder's listing, written by the lister; read once it has ended.
    std::optional<CHelpFolderIndex> listed;
    std::atomic<bool> bListed = false;
    std::thread lister;
    const CHelpFolderIndex* folder = nullptr; // the listing, once it is there
    // Entries whose base names are looked up and whose files the probe looks for, oldest
    // first; the probe goes after the folder, so that it is stopped before the folder goes.
    struct Asked
    {
        long long first = 0;
        std::vector<CHelpCatalogue::EntryTexts> bases;
    };
    std::deque<Asked> asked;
    CHelpFileProbe probe;
    long long next = 0;
    long long last = -1;

    // Handed from the fill's thread to the window.
    std::mutex mutex;
    std::deque<Batch> ready;
    bool bMade = false; // the last batch is ready
    bool bWindowWaits = false; // the window found nothing ready: wake it with the next
    QTimer* wake = nullptr; // the window's slice timer
    std::atomic<bool> bStop = false;
    std::thread thread;

    // The window's.
    std::array<QString, 2> labels;
    Done done;
    std::optional<std::string> failure;
    QList<QTreeWidgetItem*> pending; // made, not in the tree yet
    QElapsedTimer sinceInsert; // invalid before the first items go in
};

CHelpTree::CHelpTree(QTreeWidget& tree)
    : m_tree(tree)
{
    m_sliceTimer.setSingleShot(true);
    m_sliceTimer.setInterval(0);
    QObject::connect(&m_sliceTimer, &QTimer::timeout, [this] { RunSlice(); });
}

CHelpTree::~CHelpTree()
{
    // The fill's thread may post to the slice timer until it has ended.
    StopFill();
}

void CHelpTree::RebuildHelpTree(
    const CTextLookup& texts, const std::string& folder, const VariantLabels& labels, Done done)
{
    auto fill = std::make_unique<Fill>(texts, folder);
    for (std::size_t v = 0; v < fill->labels.size(); ++v)
        fill->labels[v] = QString::fromStdString(labels[v]);
    fill->done = std::move(done);
    Start(std::move(fill));
}

void CHelpTree::FillDownloadList(const CTextLookup& texts, const VariantLabels& labels, Done done)
{
    auto fill = std::make_unique<Fill>(texts, std::nullopt);
    for (std::size_t v = 0; v < fill->labels.size(); ++v)
        fill->labels[v] = QString::fromStdString(labels[v]);
    fill->done = std::move(done);
    Start(std::move(fill));
}

void CHelpTree::Start(std::unique_ptr<Fill> fill)
{
    m_sliceTimer.stop();
    ++m_nFills;
    m_fill = std::move(fill);
    {
        // Emptying a tree is not a selection change.
        const QSignalBlocker blocker(m_tree);
        m_tree.clear();
    }
    Fill& started = *m_fill;
    started.wake = &m_sliceTimer;
    // The range is read afresh for every fill. A walk takes a 64-bit counter: a last entry
    // of INT_MAX must not overflow it, and a range no real catalogue has is not walked.
    started.next = started.catalogue.GetFirstEntry();
    started.last = CHelpCatalogue::GetLastWalked(started.next, started.catalogue.GetLastEntry());
    if (started.last - started.next < kBatchEntries) {
        // One batch or none: filled before the call returns, as a rebuild always was.
        if (started.IsFolderFill()) {
            started.listed.emplace(*started.strFolder);
            started.folder = &*started.listed;
        }
        Batch only;
        if (MakeBatch(started, only))
            started.ready.push_back(std::move(only));
        started.bMade = true;
    } else {
        if (started.IsFolderFill()) {
            started.lister = std::thread([&started] {
                started.listed.emplace(*started.strFolder);
                started.bListed = true;
            });
        }
        started.thread = std::thread([&started] { MakeBatches(started); });
    }
    RunSlice();
}

void CHelpTree::MakeBatches(Fill& fill)
{
    auto handOver = [&fill](Batch* batch) {
        bool bWake = false;
        {
            const std::lock_guard<std::mutex> lock(fill.mutex);
            if (batch)
                fill.ready.push_back(std::move(*batch));
            else
                fill.bMade = true;
            bWake = std::exchange(fill.bWindowWaits, false);
        }
        // The timer goes after the fill, and with it what was posted to it.
        if (bWake)
            QMetaObject::invokeMethod(
                fill.wake, [timer = fill.wake] { timer->start(0); }, Qt::QueuedConnection);
    };
    Batch batch;
    while (!fill.bStop && MakeBatch(fill, batch)) {
        handOver(&batch);
        batch = Batch {};
    }
    handOver(nullptr);
}

bool CHelpTree::MakeBatch(Fill& fill, Batch& batch)
{
    if (!fill.IsFolderFill()) {
        // The download list offers every variant of every entry.
        if (fill.next > fill.last)
            return false;
        const long long last = std::min(fill.last, fill.next + kBatchEntries - 1);
        for (long long n = fill.next; n <= last; ++n)
            batch.shown.push_back(static_cast<int>(n));
        fill.next = last + 1;
        batch.names = fill.catalogue.GetHelpEntryNames(batch.shown);
        NoteFailure(batch.failure, batch.names);
        return true;
    }
    // The disk looks for the files of the batches asked while the database answers for the
    // next; at the start, the first ones are asked alone.
    if (fill.asked.empty()) {
        while (fill.asked.size() < kBatchesAsked && fill.next <= fill.last)
            AskBatch(fill, nullptr);
    }
    if (!fill.folder)
        AwaitListing(fill);
    if (fill.asked.empty())
        return false;
    const Fill::Asked asked = std::move(fill.asked.front());
    fill.asked.pop_front();
    NoteFailure(batch.failure, asked.bases);
    const CHelpFileProbe::Statuses found = fill.probe.Take();
    // A group without a file present is not listed; only a listed one needs its name.
    for (std::size_t i = 0; i < asked.bases.size(); ++i) {
        const std::array<bool, 2> present { found[2 * i].has_value(), found[2 * i + 1].has_value() };
        if (present[0] || present[1]) {
            batch.shown.push_back(static_cast<int>(asked.first + static_cast<long long>(i)));
            batch.variants.push_back(present);
        }
    }
    if (fill.next <= fill.last) {
        AskBatch(fill, &batch);
    } else {
        batch.names = fill.catalogue.GetHelpEntryNames(batch.shown);
        NoteFailure(batch.failure, batch.names);
    }
    return true;
}

void CHelpTree::AskBatch(Fill& fill, Batch* named)
{
    Fill::Asked asked;
    asked.first = fill.next;
    const long long last = std::min(fill.last, fill.next + kBatchEntries - 1);
    fill.next = last + 1;
    // Both variants share the entry's base name, looked up once; the names of a batch made
    // go with them.
    std::vector<CHelpCatalogue::EntryTexts> names;
    fill.catalogue.GetHelpEntryNamesAndBaseNames(
        named ? named->shown : std::vector<int> {}, asked.first, last, names, asked.bases);
    if (named) {
        named->names = std::move(names);
        NoteFailure(named->failure, named->names);
    }
    if (fill.folder)
        fill.probe.Ask(*fill.folder, CHelpCatalogue::HelpFileNamesOf(asked.bases));
    fill.asked.push_back(std::move(asked));
}

void CHelpTree::AwaitListing(Fill& fill)
{
    // The database answers for the entries ahead while the folder is listed.
    while (!fill.bListed && !fill.bStop && fill.next <= fill.last && fill.asked.size() < kBatchesAhead)
        AskBatch(fill, nullptr);
    fill.lister.join();
    fill.folder = &*fill.listed;
    for (const Fill::Asked& asked : fill.asked)
        fill.probe.Ask(*fill.folder, CHelpCatalogue::HelpFileNamesOf(asked.bases));
}

void CHelpTree::RunSlice()
{
    if (!m_fill)
        return;
    Fill& fill = *m_fill;
    QElapsedTimer clock;
    clock.start();
    bool bMore = false;
    bool bMade = false;
    for (;;) {
        Batch batch;
        {
            const std::lock_guard<std::mutex> lock(fill.mutex);
            if (fill.ready.empty()) {
                bMade = fill.bMade;
                // The fill's thread starts the timer once it has the next batch.
                fill.bWindowWaits = !bMade;
                break;
            }
            batch = std::move(fill.ready.front());
            fill.ready.pop_front();
        }
        AddGroups(fill, batch);
        if (clock.elapsed() >= kSliceMs) {
            bMore = true;
            break;
        }
    }
    // Each addition lays the whole tree out anew and paints it: items go in at the first
    // slice, then once as many wait as the tree holds (so that however long the catalogue,
    // the layouts of a fill cost about two of the whole tree), at the latest every
    // kInsertMs, and at the end.
    const bool bInsert = bMade || !fill.sinceInsert.isValid() || fill.pending.size() >= m_tree.topLevelItemCount()
        || fill.sinceInsert.hasExpired(kInsertMs);
    if (bInsert && !fill.pending.isEmpty()) {
        const QSignalBlocker blocker(m_tree);
        m_tree.addTopLevelItems(fill.pending);
        fill.pending.clear();
        fill.sinceInsert.start();
    }
    if (bMade && !m_bHeld)
        Finish();
    else if (bMore)
        m_sliceTimer.start(0);
    else if (!fill.pending.isEmpty())
        m_sliceTimer.start(static_cast<int>(std::max<qint64>(0, kInsertMs - fill.sinceInsert.elapsed())));
}

void CHelpTree::AddGroups(Fill& fill, const Batch& batch)
{
    if (batch.failure && !fill.failure)
        fill.failure = batch.failure;
    for (std::size_t k = 0; k < batch.names.size(); ++k) {
        const int n = batch.shown[k];
        auto* group = new CHelpTreeItem(QString::fromStdString(batch.names[k].strName), MakeHelpKey(n, kGroupVariant));
        // The captions are shared by every item of their variant.
        for (std::size_t v = 0; v < fill.labels.size(); ++v) {
            if (!fill.IsFolderFill() || batch.variants[k][v])
                group->addChild(new CHelpTreeItem(fill.labels[v], MakeHelpKey(n, static_cast<int>(v))));
        }
        fill.pending.append(group);
    }
}

void CHelpTree::Finish()
{
    const std::unique_ptr<Fill> fill = std::move(m_fill);
    m_strLastFailure = fill->failure;
    // The fill is over before its done runs: done may start the next one.
    if (fill->done)
        fill->done();
    RunWaiters();
}

void CHelpTree::HoldFill(bool bHold)
{
    m_bHeld = bHold;
    if (!bHold && m_fill)
        m_sliceTimer.start(0);
}

void CHelpTree::WhenFilled(Done then)
{
    m_waiters.push_back(std::move(then));
    RunWaiters();
}

void CHelpTree::RunWaiters()
{
    // A waiter that starts a fill leaves the others waiting for that one.
    while (!m_fill && !m_waiters.empty()) {
        Done then = std::move(m_waiters.front());
        m_waiters.pop_front();
        if (then)
            then();
    }
}

void CHelpTree::StopFill()
{
    m_sliceTimer.stop();
    m_fill.reset();
    m_waiters.clear();
}

QTreeWidgetItem* CHelpTree::SelectedItem() const
{
    // Not the current item: a tree that gets the focus from the keyboard makes its first
    // item current without selecting it, and nothing may act on an item not shown selected.
    const QList<QTreeWidgetItem*> selected = m_tree.selectedItems();
    return selected.isEmpty() ? nullptr : selected.first();
}

int CHelpTree::GetSelectedKey() const
{
    const QTreeWidgetItem* item = SelectedItem();
    return item ? item->data(0, kKeyRole).toInt() : 0;
}

bool CHelpTree::SelectedHasChildren() const
{
    const QTreeWidgetItem* item = SelectedItem();
    return item && item->childCount() > 0;
}

void CHelpTree::SelectCollapsedGroup(QTreeWidgetItem* group)
{
    // A selected file hidden by closing its group would still be acted on: the group
    // takes the selection, as it does on Windows.
    for (const QTreeWidgetItem* item = SelectedItem(); item; item = item->parent()) {
        if (item->parent() == group) {
            m_tree.setCurrentItem(group);
            return;
        }
    }
}

bool CHelpTree::IsEmpty() const
{
    return m_tree.topLevelItemCount() == 0;
}
