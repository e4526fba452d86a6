#pragma once

// The installed tree's context menu: delete every installed help file, or copy them all
// again from the source. It acts on the whole folder, not on the clicked item, and opens
// at the same place whatever the click's position.

class CTextLookup;
class QWidget;

class CInstalledMenu final
{
public:
    enum class Choice { None, DeleteAll, UpdateAll };

    explicit CInstalledMenu(const CTextLookup& texts);

    // Shows the menu over tree and waits for the choice.
    Choice Track(const QWidget& tree) const;

private:
    const CTextLookup& m_texts;
};
