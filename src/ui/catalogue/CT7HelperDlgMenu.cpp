// The installed tree's context menu: delete every installed help file, or copy them all
// again from the source.

#include "ui/app/CT7HelperDlg.h"

void CT7HelperDlg::OnRClickInstalled()
{
    ShowInstalledMenu();
}

void CT7HelperDlg::ShowInstalledMenu()
{
}
