// The main dialog's two trees: the catalogue entries whose help files the source folder
// (or, in download mode, the server) offers, and those installed in the data folder.

#include "ui/app/CT7HelperDlg.h"

#include "core/app/InstallationPaths.h"
#include "core/catalogue/CHelpCatalogue.h"
#include "core/data/CTextLookup.h"
#include "core/details/FileTimeText.h"
#include "ui/res/Resource.h"

#include <QPushButton>
#include <QSignalBlocker>

namespace {

// InsertHelpItem stores the key under this role in column 0 and KeyOf reads it back; both must use
// the same pair.
constexpr int kKeyRole = Qt::UserRole;

// Catalogue range of the system table.
constexpr int kFirstEntryValue = 90001;
constexpr int kLastEntryValue = 90002;

// Gives 0 for no item, which the button updates treat as nothing selected.
int KeyOf(const QTreeWidgetItem* item)
{
    return item ? item->data(0, kKeyRole).toInt() : 0;
}

} // namespace

std::string CT7HelperDlg::GetHelpEntryName(int n)
{
    const CTextLookup texts = Texts();
    return CHelpCatalogue(texts).GetHelpEntryName(n);
}

std::string CT7HelperDlg::GetHelpBaseName(int n)
{
    const CTextLookup texts = Texts();
    return CHelpCatalogue(texts).GetHelpBaseName(n);
}

std::string CT7HelperDlg::GetHelpKeyPath(int key, const std::string& folder)
{
    const CTextLookup texts = Texts();
    return CHelpCatalogue(texts).GetHelpKeyPath(key, folder);
}

std::string CT7HelperDlg::GetSourceFolder() const
{
    return m_strHelpSource;
}

std::string CT7HelperDlg::GetInstalledFolder() const
{
    // The :: reaches the free function; without it the name would find this member, which takes no
    // argument.
    return ::GetInstalledFolder(m_strDataDir);
}

// A null parent makes a top-level item. Either way the tree takes ownership, so the new item is
// never deleted here.
void CT7HelperDlg::InsertHelpItem(QTreeWidget& tree, QTreeWidgetItem* parent, const std::string& text, int key)
{
    auto* item = new QTreeWidgetItem(QStringList(QString::fromStdString(text)));
    item->setData(0, kKeyRole, key);
    item->setToolTip(0, item->text(0));
    if (parent)
        parent->addChild(item);
    else
        tree.addTopLevelItem(item);
}

void CT7HelperDlg::RemoveEmptyGroups(QTreeWidget& tree)
{
    // Runs backwards because taking an item out moves the later ones down: with groups 0, 1, 2 and
    // 1 empty, the old 2 becomes 1 but has been checked already. takeTopLevelItem hands the item
    // over, hence the delete.
    for (int i = tree.topLevelItemCount() - 1; i >= 0; --i) {
        if (tree.topLevelItem(i)->childCount() == 0)
            delete tree.takeTopLevelItem(i);
    }
}

// Adds the group first and its variants after, then sweeps out groups without children, so an
// entry with no file in folder leaves no trace in the tree.
void CT7HelperDlg::FillHelpGroup(QTreeWidget& tree, const std::string& folder, int n)
{
    InsertHelpItem(tree, nullptr, GetHelpEntryName(n), MakeHelpKey(n, kGroupVariant));
    // InsertHelpItem returns nothing, so the group is fetched as the last top-level item; this
    // holds only while the tree is unsorted.
    QTreeWidgetItem* group = tree.topLevelItem(tree.topLevelItemCount() - 1);
    // Both variants share the entry's base name: one lookup, not one per variant.
    const std::string base = GetHelpBaseName(n);
    // v picks the label, the file name and the key alike, so the three must agree on what 0 and 1
    // mean.
    for (int v = 0; v <= 1; ++v) {
        if (CHelpCatalogue::HelpFileExistsIn(folder, MakeHelpFileName(base, v)))
            InsertHelpItem(tree, group, m_strVariantLabel[static_cast<std::size_t>(v)], MakeHelpKey(n, v));
    }
    RemoveEmptyGroups(tree);
}

// Unlike FillHelpGroup, lists both variants without a file check and sweeps nothing, so every
// entry keeps its group.
void CT7HelperDlg::AddDownloadGroup(QTreeWidget& tree, int n)
{
    InsertHelpItem(tree, nullptr, GetHelpEntryName(n), MakeHelpKey(n, kGroupVariant));
    QTreeWidgetItem* group = tree.topLevelItem(tree.topLevelItemCount() - 1);
    for (int v = 0; v <= 1; ++v)
        InsertHelpItem(tree, group, m_strVariantLabel[static_cast<std::size_t>(v)], MakeHelpKey(n, v));
}

void CT7HelperDlg::RebuildHelpTree(QTreeWidget& tree, const std::string& folder)
{
    {
        // Emptying a tree is not a selection change.
        const QSignalBlocker blocker(tree);
        // The blocker lasts to the end of this block, so the refill is silent too; callers must
        // reset the buttons themselves.
        tree.clear();
        // 64-bit counter: a last entry of INT_MAX must not overflow the loop; a range no
        // real catalogue has is not walked.
        const long long first = GetSystemValue(kFirstEntryValue);
        // Both ends count: a first of 3 and a last walked of 5 fill entries 3, 4 and 5, and a last
        // below first leaves the tree empty.
        const long long last = CHelpCatalogue::GetLastWalked(first, GetSystemValue(kLastEntryValue));
        for (long long n = first; n <= last; ++n)
            FillHelpGroup(tree, folder, static_cast<int>(n));
    }
    // The old status described a selection that the rebuild has just removed.
    m_status.ShowPlain("");
}

void CT7HelperDlg::ShowDownloadList()
{
    // From here on OnSelChangedSource offers a download for a variant instead of reading a local
    // file.
    m_bDownloadList = true;
    {
        const QSignalBlocker blocker(m_treeSource);
        m_treeSource.clear();
        const long long first = GetSystemValue(kFirstEntryValue);
        const long long last = CHelpCatalogue::GetLastWalked(first, GetSystemValue(kLastEntryValue));
        for (long long n = first; n <= last; ++n)
            AddDownloadGroup(m_treeSource, static_cast<int>(n));
    }
    m_labelSource.ShowOnYellow(GetCommonText(19003));
    EnableDlgItem(IDC_COPY_ALL, false);
}

void CT7HelperDlg::RefreshSourceTree()
{
    RebuildHelpTree(m_treeSource, GetSourceFolder());
    // No selection handler ran during the silent rebuild, so key 0 switches off the buttons left
    // on by the old selection.
    UpdateSourceButtons(0);
    UpdateSourceLabel();
}

void CT7HelperDlg::RefreshInstalledTree()
{
    RebuildHelpTree(m_treeInstalled, GetInstalledFolder());
    UpdateInstalledButtons(0);
    // Groups without files were swept out, so a single top-level item proves that at least one
    // help file was found.
    if (m_treeInstalled.topLevelItemCount() > 0) {
        // Turns green the first time and stays so, even when the tree empties again.
        QPalette pal = m_treeInstalled.palette();
        pal.setColor(QPalette::Base, QColor(0, 255, 0));
        m_treeInstalled.setPalette(pal);
        m_labelInstalled.ShowOnGreen(GetCommonText(19001) + ": " + m_strDataDir);
    } else {
        m_labelInstalled.ShowOnRed(GetCommonText(19010));
    }
}

// Key 0 disables both buttons, a group key leaves only Copy enabled, and a variant key enables
// both.
void CT7HelperDlg::UpdateSourceButtons(int key)
{
    const bool enabled = key > 0;
    EnableDlgItem(IDC_OPEN_SOURCE, enabled);
    EnableDlgItem(IDC_COPY, enabled);
    // Must follow the general enabling above, which has just switched Open on for the group.
    if (enabled && IsGroupKey(key))
        EnableDlgItem(IDC_OPEN_SOURCE, false); // a group can be copied, not opened
}

// Same scheme as the source side: a group can be deleted but not opened.
void CT7HelperDlg::UpdateInstalledButtons(int key)
{
    const bool enabled = key > 0;
    EnableDlgItem(IDC_OPEN_INSTALLED, enabled);
    EnableDlgItem(IDC_DELETE, enabled);
    if (enabled && IsGroupKey(key))
        EnableDlgItem(IDC_OPEN_INSTALLED, false);
}

int CT7HelperDlg::GetSelectedSourceKey() const
{
    return KeyOf(m_treeSource.currentItem());
}

int CT7HelperDlg::GetSelectedInstalledKey() const
{
    return KeyOf(m_treeInstalled.currentItem());
}

bool CT7HelperDlg::SelectedSourceHasChildren() const
{
    const QTreeWidgetItem* item = m_treeSource.currentItem();
    return item && item->childCount() > 0;
}

bool CT7HelperDlg::SelectedInstalledHasChildren() const
{
    const QTreeWidgetItem* item = m_treeInstalled.currentItem();
    return item && item->childCount() > 0;
}

void CT7HelperDlg::OnSelChangedSource()
{
    const int key = GetSelectedSourceKey();
    if (IsGroupKey(key)) {
        if (m_bDownloadList)
            return; // buttons and captions keep their state
        // Puts back the usual caption, which picking a variant in download mode replaces with text
        // 19302.
        SetDlgItemText(IDC_COPY, GetCommonText(1017));
        if (SelectedSourceHasChildren()) {
            UpdateSourceButtons(key);
            m_status.ShowOnGreen(GetCommonText(19011));
        } else {
            // A group without children has nothing to copy, so it is treated as no selection even
            // though its key is valid.
            UpdateSourceButtons(0);
            m_status.ShowOnRed(GetCommonText(19010));
        }
        return;
    }
    // Leaves before the path is built: a listed download has no file in the source folder whose
    // time could be shown. Only Copy changes; Open and the status line stay as they were.
    if (m_bDownloadList) {
        EnableDlgItem(IDC_COPY, true);
        SetDlgItemText(IDC_COPY, GetCommonText(19302));
        return;
    }
    SetDlgItemText(IDC_COPY, GetCommonText(1017));
    UpdateSourceButtons(key);
    const std::string path = GetHelpKeyPath(key, GetSourceFolder());
    m_status.ShowOnGreen(GetCommonText(19011) + "  " + GetFileTimeText(path));
}

// Follows the source handler without its download branch and captions: a group reports by its
// children, a variant by the time of its file in the installed folder.
void CT7HelperDlg::OnSelChangedInstalled()
{
    const int key = GetSelectedInstalledKey();
    if (IsGroupKey(key)) {
        if (SelectedInstalledHasChildren()) {
            UpdateInstalledButtons(key);
            m_status.ShowOnGreen(GetCommonText(19011));
        } else {
            UpdateInstalledButtons(0);
            m_status.ShowOnRed(GetCommonText(19010));
        }
        return;
    }
    UpdateInstalledButtons(key);
    // The path is worked out anew from the key, as the tree items hold no path of their own.
    const std::string path = GetHelpKeyPath(key, GetInstalledFolder());
    m_status.ShowOnGreen(GetCommonText(19011) + "  " + GetFileTimeText(path));
}
