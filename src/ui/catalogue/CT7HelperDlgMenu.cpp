// The installed tree's context menu: delete every installed help file, or copy them all
// again from the source. It acts on the whole folder, not on the clicked item.

#include "ui/app/CT7HelperDlg.h"

#include "core/catalogue/HelpKeys.h"
#include "ui/controls/CPopupMenu.h"
#include "ui/res/Resource.h"

namespace {

constexpr std::uint32_t kDeleteAllCommand = 100;
constexpr std::uint32_t kUpdateAllCommand = 200;

} // namespace

void CT7HelperDlg::OnRClickInstalled()
{
    ShowInstalledMenu();
}

void CT7HelperDlg::ShowInstalledMenu()
{
    CPopupMenu menu;
    const QPoint topLeft = m_treeInstalled.mapToGlobal(QPoint(0, 0));
    menu.ApplyColorScheme();
    menu.Create(QStringLiteral(":"), IDC_TREE_INSTALLED); // no image strip under this number
    menu.AppendItem(PMF_NOSELECT | PMF_BOLD, GetCommonText(19031), 0, -1);
    menu.AppendSeparator();
    menu.AppendItem(0, GetCommonText(19032), kDeleteAllCommand, -1);
    menu.AppendItem(0, GetCommonText(19033), kUpdateAllCommand, -1);
    menu.AppendSeparator();

    // Always at the same place, whatever the click's position.
    switch (menu.Track(topLeft.x() + 20, topLeft.y() + 20, nullptr, true, false)) {
    case kDeleteAllCommand:
        DeleteMatchingFiles(GetInstalledFolder(), kHelpFilePattern, true);
        RefreshInstalledTree();
        break;
    case kUpdateAllCommand:
        UpdateInstalledFromSource();
        RefreshInstalledTree();
        break;
    default:
        break;
    }
}
