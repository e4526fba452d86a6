#include "ui/mainwindow/CHelpTree.h"

#include "core/catalogue/CHelpCatalogue.h"

#include <QSignalBlocker>
#include <QTreeWidget>

namespace {

constexpr int kKeyRole = Qt::UserRole;

// Walks the catalogue's range with a 64-bit counter: a last entry of INT_MAX must not
// overflow the loop, and a range no real catalogue has is not walked.
template <typename Visit> void ForEachEntry(const CHelpCatalogue& catalogue, Visit visit)
{
    const long long first = catalogue.GetFirstEntry();
    const long long last = CHelpCatalogue::GetLastWalked(first, catalogue.GetLastEntry());
    for (long long n = first; n <= last; ++n)
        visit(static_cast<int>(n));
}

} // namespace

CHelpTree::CHelpTree(QTreeWidget& tree)
    : m_tree(tree)
{
}

void CHelpTree::RebuildHelpTree(const CHelpCatalogue& catalogue, const std::string& folder, const VariantLabels& labels)
{
    // Emptying a tree is not a selection change.
    const QSignalBlocker blocker(m_tree);
    m_tree.clear();
    ForEachEntry(catalogue, [&](int n) { FillHelpGroup(catalogue, folder, n, labels); });
}

void CHelpTree::FillDownloadList(const CHelpCatalogue& catalogue, const VariantLabels& labels)
{
    const QSignalBlocker blocker(m_tree);
    m_tree.clear();
    ForEachEntry(catalogue, [&](int n) { AddDownloadGroup(catalogue, n, labels); });
}

void CHelpTree::FillHelpGroup(
    const CHelpCatalogue& catalogue, const std::string& folder, int n, const VariantLabels& labels)
{
    QTreeWidgetItem* group = InsertHelpItem(nullptr, catalogue.GetHelpEntryName(n), MakeHelpKey(n, kGroupVariant));
    // Both variants share the entry's base name: one lookup, not one per variant.
    const std::string base = catalogue.GetHelpBaseName(n);
    for (int v = 0; v <= 1; ++v) {
        if (CHelpCatalogue::HelpFileExistsIn(folder, MakeHelpFileName(base, v)))
            InsertHelpItem(group, labels[static_cast<std::size_t>(v)], MakeHelpKey(n, v));
    }
    // A group without a file present is dropped.
    if (group->childCount() == 0)
        delete group;
}

void CHelpTree::AddDownloadGroup(const CHelpCatalogue& catalogue, int n, const VariantLabels& labels)
{
    QTreeWidgetItem* group = InsertHelpItem(nullptr, catalogue.GetHelpEntryName(n), MakeHelpKey(n, kGroupVariant));
    for (int v = 0; v <= 1; ++v)
        InsertHelpItem(group, labels[static_cast<std::size_t>(v)], MakeHelpKey(n, v));
}

QTreeWidgetItem* CHelpTree::InsertHelpItem(QTreeWidgetItem* parent, const std::string& text, int key)
{
    auto* item = new QTreeWidgetItem(QStringList(QString::fromStdString(text)));
    item->setData(0, kKeyRole, key);
    item->setToolTip(0, item->text(0));
    if (parent)
        parent->addChild(item);
    else
        m_tree.addTopLevelItem(item);
    return item;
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
