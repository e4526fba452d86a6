#pragma once

// One of the window's two trees of help files: a group per catalogue entry, under it the
// variants, each item carrying its help key. Filled either from a folder (only what is
// present, empty groups dropped) or as the download list (every variant, present or not).
//
// A catalogue of up to a batch is filled before the call returns. A longer one is looked up
// on a thread of the fill's own (and a folder listed on another meanwhile) and put into the
// tree in slices of a few milliseconds from the event loop, so that a catalogue of
// thousands of entries neither freezes the window nor holds back its paint. A new fill of
// the tree drops the one under way. The items made go into the tree together, each time
// about as many as it holds, so that the layouts of a fill cost about two of the whole tree.

#include <QList>
#include <QTimer>

#include <array>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class CTextLookup;
class QTreeWidget;
class QTreeWidgetItem;

class CHelpTree final
{
public:
    // Captions of the variants, by variant number.
    using VariantLabels = std::array<std::string, 10>;
    using Done = std::function<void()>;

    // Entries looked up together, and the time a slice may take before it gives the event
    // loop a turn.
    static constexpr int kBatchEntries = 128;
    static constexpr int kSliceMs = 8;
    // How long items made wait at most to go into the tree together.
    static constexpr int kInsertMs = 250;
    // Batches of a folder's fill whose files are looked for ahead of the one being made,
    // and whose base names are looked up at most while the folder is listed.
    static constexpr std::size_t kBatchesAsked = 2;
    static constexpr std::size_t kBatchesAhead = 64;

    explicit CHelpTree(QTreeWidget& tree);
    ~CHelpTree();
    CHelpTree(const CHelpTree&) = delete;
    CHelpTree& operator=(const CHelpTree&) = delete;

    // Empties the tree and fills every entry of the catalogue with the variants that folder
    // holds. The fill keeps its own copy of texts. done runs once the last entry is in, not
    // when a newer fill or StopFill drops this one.
    void RebuildHelpTree(
        const CTextLookup& texts, const std::string& folder, const VariantLabels& labels, Done done = {});
    // Empties the tree and fills every entry with both variants, for download.
    void FillDownloadList(const CTextLookup& texts, const VariantLabels& labels, Done done = {});
    // Runs then at once when no fill is under way, else once the fill under way, or the
    // newest one that replaced it, has ended (after that fill's own done).
    void WhenFilled(Done then);
    // Drops the fill under way and what waits for it; neither runs.
    void StopFill();
    bool IsFilling() const { return m_fill != nullptr; }
    // Fills started so far: tells a caller whether the tree was asked for anew meanwhile.
    unsigned GetFillCount() const { return m_nFills; }
    // Tests: while held, a fill whose items are all in stays under way, its done and what
    // waits for it unrun, until released.
    void HoldFill(bool bHold);
    // The database's report when a lookup of the last finished fill failed.
    const std::optional<std::string>& GetLastFailure() const { return m_strLastFailure; }

    // The key of the selected item, 0 when there is none.
    int GetSelectedKey() const;
    bool SelectedHasChildren() const;
    bool IsEmpty() const;
    // Moves the selection to group when group was closed over it.
    void SelectCollapsedGroup(QTreeWidgetItem* group);

private:
    struct Batch;
    struct Fill;

    void Start(std::unique_ptr<Fill> fill);
    void RunSlice();
    // Makes the fill's batches after the first until it is stopped; runs on its thread.
    static void MakeBatches(Fill& fill);
    // The fill's next batch: its entries with a file present (a folder's fill) or all of
    // them (the download list), with their names. False when no entry is left.
    static bool MakeBatch(Fill& fill, Batch& batch);
    // Looks up the base names of the fill's next entries, with the names of the batch named
    // when there is one, and asks the disk for their files.
    static void AskBatch(Fill& fill, Batch* named);
    // Waits for the folder's listing, looking up the entries ahead meanwhile, and asks the
    // disk for the files of every batch looked up.
    static void AwaitListing(Fill& fill);
    // Makes the groups of a batch made ready, for the tree.
    static void AddGroups(Fill& fill, const Batch& batch);
    void Finish();
    void RunWaiters();
    QTreeWidgetItem* SelectedItem() const;

    QTreeWidget& m_tree;
    std::unique_ptr<Fill> m_fill;
    std::deque<Done> m_waiters;
    QTimer m_sliceTimer;
    unsigned m_nFills = 0;
    bool m_bHeld = false;
    std::optional<std::string> m_strLastFailure;
};
