#pragma once

// One of the window's two trees of help files: a group per catalogue entry, under it the
// variants, each item carrying its help key. Filled either from a folder (only what is
// present, empty groups dropped) or as the download list (every variant, present or not).

#include <array>
#include <string>

class CHelpCatalogue;
class QTreeWidget;
class QTreeWidgetItem;

class CHelpTree final
{
public:
    // Captions of the variants, by variant number.
    using VariantLabels = std::array<std::string, 10>;

    explicit CHelpTree(QTreeWidget& tree);

    // Empties the tree and fills every entry with the variants that folder holds.
    void RebuildHelpTree(const CHelpCatalogue& catalogue, const std::string& folder, const VariantLabels& labels);
    // Empties the tree and fills every entry with both variants, for download.
    void FillDownloadList(const CHelpCatalogue& catalogue, const VariantLabels& labels);

    // The key of the selected item, 0 when there is none.
    int GetSelectedKey() const;
    bool SelectedHasChildren() const;
    bool IsEmpty() const;
    // Moves the selection to group when group was closed over it.
    void SelectCollapsedGroup(QTreeWidgetItem* group);

private:
    void FillHelpGroup(const CHelpCatalogue& catalogue, const std::string& folder, int n, const VariantLabels& labels);
    void AddDownloadGroup(const CHelpCatalogue& catalogue, int n, const VariantLabels& labels);
    QTreeWidgetItem* InsertHelpItem(QTreeWidgetItem* parent, const std::string& text, int key);
    QTreeWidgetItem* SelectedItem() const;

    QTreeWidget& m_tree;
};
