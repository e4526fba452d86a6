/*
 * Builds a popup menu afresh for each call, runs it over the tree and turns the command number it
 * returns into a Choice. The caller does the deleting or updating; nothing is changed here.
 */
#include "ui/mainwindow/CInstalledMenu.h"

#include "core/data/CTextLookup.h"
#include "ui/controls/CPopupMenu.h"
#include "ui/res/Resource.h"

#include <QWidget>

namespace {

constexpr std::uint32_t kDeleteAllCommand = 100;
constexpr std::uint32_t kUpdateAllCommand = 200;

} // namespace

CInstalledMenu::CInstalledMenu(const CTextLookup& texts)
    : m_texts(texts)
{
}

CInstalledMenu::Choice CInstalledMenu::Track(const QWidget& tree) const
{
    CPopupMenu menu;
    const QPoint topLeft = tree.mapToGlobal(QPoint(0, 0));
    menu.ApplyColorScheme();
    menu.Create(QStringLiteral(":"), IDC_TREE_INSTALLED); // no image strip under this number
    // A bold heading that can't be chosen; its command 0 matches neither case below.
    menu.AppendItem(PMF_NOSELECT | PMF_BOLD, m_texts.GetCommonText(19031), 0, -1);
    menu.AppendSeparator();
    menu.AppendItem(0, m_texts.GetCommonText(19032), kDeleteAllCommand, -1);
    menu.AppendItem(0, m_texts.GetCommonText(19033), kUpdateAllCommand, -1);
    menu.AppendSeparator();

    switch (menu.Track(topLeft.x() + 20, topLeft.y() + 20, nullptr, true, false)) {
    case kDeleteAllCommand:
        return Choice::DeleteAll;
    case kUpdateAllCommand:
        return Choice::UpdateAll;
    // Any result but the two commands counts as no choice.
    default:
        return Choice::None;
    }
}
