#pragma once

// The Favourites tab: pages the user keeps, from any help file, as the platform's help window
// has them. Each has a name (the page's title when it was added), the help file's path and
// the topic. Return or a double-click opens one, F2 renames it, Delete removes it; the
// context menu does the same. The list is kept in the viewer's settings.

#include <QString>
#include <QWidget>

#include <vector>

class QLabel;
class QListWidget;
class QListWidgetItem;
class QSettings;

struct HelpFavourite
{
    QString name;
    QString file; // the help file's full path
    QString topic; // "/page.htm#anchor"

    bool operator==(const HelpFavourite&) const = default;
};

class CFavouritesPanel final : public QWidget
{
    Q_OBJECT
public:
    explicit CFavouritesPanel(QWidget* parent = nullptr);

    QListWidget* List() const { return m_pList; }
    std::vector<HelpFavourite> Favourites() const;

    // Adds a page at the end and selects it; a page that is there already is only selected.
    void Add(const HelpFavourite& favourite);
    // Starts editing the name of the selected favourite.
    void RenameCurrent();
    void RemoveCurrent();
    void OpenCurrent();

    void Load(QSettings& settings);
    void Save(QSettings& settings) const;

signals:
    void favouriteActivated(const HelpFavourite& favourite);
    // Added, renamed or removed: the window keeps the list.
    void changed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void AddItem(const HelpFavourite& favourite);
    void ShowMenu(const QPoint& pos);
    void UpdateEmptyNote();

    QListWidget* m_pList;
    QLabel* m_pEmpty;
};
