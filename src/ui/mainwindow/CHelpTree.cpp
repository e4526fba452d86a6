#include "ui/mainwindow/CHelpTree.h"

#include "core/catalogue/CHelpCatalogue.h"
#include "core/catalogue/CHelpFileProbe.h"
#include "core/catalogue/CHelpFolderIndex.h"
#include "core/data/CTextLookup.h"

#include <QElapsedTimer>
#include <QSignalBlocker>
#include <QTreeWidget>

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

namespace {

constexpr int kKeyRole = Qt::UserRole;

QTreeWidgetItem* MakeItem(const QString& text, int key)
{
    auto* item = new QTreeWidgetItem;
    item->setText(0, text);
    item->setData(0, kKeyRole, key);
    item->setToolTip(0, text);
    return item;
}

// Keeps the first failure of the lookups.
void NoteFailure(std::optional<std::string>& failure, const std::vector<CHelpCatalogue::EntryTexts>& texts)
{
    for (const auto& entry : texts) {
        if (entry.failure && !failure)
            failure = entry.failure;
    }
}

} // namespace

// What a fill needs from its start to its last slice: its own lookups (the caller's may
// be gone by then), the folder's listing and the batches asked of the disk, the labels
// made once for every item.
struct CHelpTree::Fill
{
    explicit Fill(const CTextLookup& lookup)
        : texts(lookup)
        , catalogue(texts)
    {
    }
    Fill(const Fill&) = delete;
    Fill& operator=(const Fill&) = delete;

    CTextLookup texts;
    CHelpCatalogue catalogue;
    std::optional<CHelpFolderIndex> folder; // none: the download list
    // Entries whose base names are looked up and whose files the probe looks for, oldest
    // first; the probe goes after the folder, so that it is stopped before the folder goes.
    struct Asked
    {
        long long first = 0;
        std::vector<CHelpCatalogue::EntryTexts> bases;
    };
    std::deque<Asked> asked;
    CHelpFileProbe probe;
    std::array<QString, 2> labels;
    long long next = 0;
    long long last = -1;
    Done done;
    std::optional<std::string> failure;
};

CHelpTree::CHelpTree(QTreeWidget& tree)
    : m_tree(tree)
{
    m_sliceTimer.setSingleShot(true);
    m_sliceTimer.setInterval(0);
    QObject::connect(&m_sliceTimer, &QTimer::timeout, [this] { RunSlice(); });
}

CHelpTree::~CHelpTree() = default;

void CHelpTree::RebuildHelpTree(
    const CTextLookup& texts, const std::string& folder, const VariantLabels& labels, Done done)
{
    auto fill = std::make_unique<Fill>(texts);
    fill->folder.emplace(folder);
    for (std::size_t v = 0; v < fill->labels.size(); ++v)
        fill->labels[v] = QString::fromStdString(labels[v]);
    fill->done = std::move(done);
    Start(std::move(fill));
}

void CHelpTree::FillDownloadList(const CTextLookup& texts, const VariantLabels& labels, Done done)
{
    auto fill = std::make_unique<Fill>(texts);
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
    // The range is read afresh for every fill. A walk takes a 64-bit counter: a last entry
    // of INT_MAX must not overflow it, and a range no real catalogue has is not walked.
    m_fill->next = m_fill->catalogue.GetFirstEntry();
    m_fill->last = CHelpCatalogue::GetLastWalked(m_fill->next, m_fill->catalogue.GetLastEntry());
    RunSlice();
}

void CHelpTree::RunSlice()
{
    if (!m_fill)
        return;
    QElapsedTimer clock;
    clock.start();
    QList<QTreeWidgetItem*> items;
    while (m_fill->next <= m_fill->last || !m_fill->asked.empty()) {
        if (m_fill->folder) {
            // The disk looks for the files of a batch while the database answers for the next.
            while (m_fill->asked.size() < kBatchesAsked && m_fill->next <= m_fill->last)
                AskBatch(*m_fill);
            AddFoundBatch(*m_fill, items);
        } else {
            AddDownloadBatch(*m_fill, items);
        }
        if (clock.elapsed() >= kSliceMs)
            break;
    }
    if (!items.isEmpty()) {
        const QSignalBlocker blocker(m_tree);
        m_tree.addTopLevelItems(items);
    }
    if (m_fill->next <= m_fill->last || !m_fill->asked.empty())
        m_sliceTimer.start();
    else
        Finish();
}

void CHelpTree::AskBatch(Fill& fill)
{
    Fill::Asked asked;
    asked.first = fill.next;
    const long long last = std::min(fill.last, fill.next + kBatchEntries - 1);
    fill.next = last + 1;
    // Both variants share the entry's base name, looked up once.
    asked.bases = fill.catalogue.GetHelpEntryBaseNames(asked.first, last);
    NoteFailure(fill.failure, asked.bases);
    std::vector<std::string> fileNames;
    fileNames.reserve(2 * asked.bases.size());
    for (const auto& entry : asked.bases) {
        for (int v = 0; v <= 1; ++v)
            fileNames.push_back(MakeHelpFileName(entry.strBaseName, v));
    }
    fill.probe.Ask(*fill.folder, std::move(fileNames));
    fill.asked.push_back(std::move(asked));
}

void CHelpTree::AddFoundBatch(Fill& fill, QList<QTreeWidgetItem*>& items)
{
    const Fill::Asked asked = std::move(fill.asked.front());
    fill.asked.pop_front();
    const CHelpFileProbe::Statuses found = fill.probe.Take();
    // A group without a file present is not listed; only a listed one needs its name.
    std::vector<int> shown;
    std::vector<std::array<bool, 2>> variants;
    for (std::size_t i = 0; i < asked.bases.size(); ++i) {
        const std::array<bool, 2> present { found[2 * i].has_value(), found[2 * i + 1].has_value() };
        if (present[0] || present[1]) {
            shown.push_back(static_cast<int>(asked.first + static_cast<long long>(i)));
            variants.push_back(present);
        }
    }
    AddGroups(fill, shown, variants, items);
}

void CHelpTree::AddDownloadBatch(Fill& fill, QList<QTreeWidgetItem*>& items)
{
    // The download list offers every variant of every entry.
    const long long last = std::min(fill.last, fill.next + kBatchEntries - 1);
    std::vector<int> shown;
    for (long long n = fill.next; n <= last; ++n)
        shown.push_back(static_cast<int>(n));
    fill.next = last + 1;
    AddGroups(fill, shown, std::vector<std::array<bool, 2>>(shown.size(), { true, true }), items);
}

void CHelpTree::AddGroups(Fill& fill, const std::vector<int>& shown, const std::vector<std::array<bool, 2>>& variants,
    QList<QTreeWidgetItem*>& items)
{
    const auto names = fill.catalogue.GetHelpEntryNames(shown);
    NoteFailure(fill.failure, names);
    for (std::size_t k = 0; k < names.size(); ++k) {
        const int n = shown[k];
        QTreeWidgetItem* group = MakeItem(QString::fromStdString(names[k].strName), MakeHelpKey(n, kGroupVariant));
        for (std::size_t v = 0; v < fill.labels.size(); ++v) {
            if (variants[k][v])
                group->addChild(MakeItem(fill.labels[v], MakeHelpKey(n, static_cast<int>(v))));
        }
        items.append(group);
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
