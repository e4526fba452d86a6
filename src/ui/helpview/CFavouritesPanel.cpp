/*
 * Keeps a list of help pages that the user can open, rename, remove and store in settings. The
 * list widget itself is the only store: an item's text is the name, and its data roles hold the
 * file, the topic and the last accepted name. Edits by the user come in through itemChanged, while
 * AddItem blocks that signal so that filling the list does not count as an edit. Add, a rename and
 * RemoveCurrent emit changed; Load does not.
 */
#include "ui/helpview/CFavouritesPanel.h"

#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QSettings>
#include <QVBoxLayout>

namespace {
constexpr int kFileRole = Qt::UserRole;
constexpr int kTopicRole = Qt::UserRole + 1;
constexpr int kNameRole = Qt::UserRole + 2; // the name before an edit
const char kGroup[] = "favourites";
} // namespace

CFavouritesPanel::CFavouritesPanel(QWidget* parent)
    : QWidget(parent)
    , m_pList(new QListWidget(this))
    , m_pEmpty(new QLabel(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(m_pEmpty);
    layout->addWidget(m_pList, 1);
    m_pEmpty->setWordWrap(true);
    m_pEmpty->setText(tr("No favourites yet. Ctrl+D keeps the page shown here."));
    m_pList->setAccessibleName(tr("Favourites"));
    // Only the edit key starts an edit, which leaves the double-click free to open the page.
    m_pList->setEditTriggers(QAbstractItemView::EditKeyPressed);
    m_pList->setContextMenuPolicy(Qt::CustomContextMenu);
    m_pList->installEventFilter(this);
    connect(m_pList, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) {
        // OpenCurrent works on the current item, so the activated one is made current first.
        m_pList->setCurrentItem(item);
        OpenCurrent();
    });
    connect(m_pList, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        // A name edited away keeps the one it had.
        if (item->text().trimmed().isEmpty()) {
            const QSignalBlocker blocker(m_pList);
            item->setText(item->data(kNameRole).toString());
            return;
        }
        // This raises itemChanged again for the new role value; the nested run stores an equal
        // value, which QListWidgetItem does not report, so it goes no deeper.
        item->setData(kNameRole, item->text());
        item->setToolTip(item->data(kFileRole).toString() + QStringLiteral("::") + item->data(kTopicRole).toString());
        emit changed();
    });
    connect(m_pList, &QWidget::customContextMenuRequested, this, &CFavouritesPanel::ShowMenu);
    UpdateEmptyNote();
}

std::vector<HelpFavourite> CFavouritesPanel::Favourites() const
{
    std::vector<HelpFavourite> favourites;
    for (int row = 0; row < m_pList->count(); ++row) {
        const QListWidgetItem* item = m_pList->item(row);
        favourites.push_back({ item->text(), item->data(kFileRole).toString(), item->data(kTopicRole).toString() });
    }
    return favourites;
}

void CFavouritesPanel::AddItem(const HelpFavourite& favourite)
{
    // Flags and roles set on an item already in the list raise itemChanged, and the handler would
    // then emit changed for favourites that Load merely reads.
    const QSignalBlocker blocker(m_pList);
    auto* item = new QListWidgetItem(favourite.name, m_pList);
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    item->setData(kFileRole, favourite.file);
    item->setData(kTopicRole, favourite.topic);
    item->setData(kNameRole, favourite.name);
    item->setToolTip(favourite.file + QStringLiteral("::") + favourite.topic);
}

void CFavouritesPanel::Add(const HelpFavourite& favourite)
{
    // File and topic together identify a favourite, compared with case; a different name makes no
    // second entry, and the old name stays.
    for (int row = 0; row < m_pList->count(); ++row) {
        const QListWidgetItem* item = m_pList->item(row);
        if (item->data(kFileRole).toString() == favourite.file
            && item->data(kTopicRole).toString() == favourite.topic) {
            m_pList->setCurrentRow(row);
            return;
        }
    }
    AddItem(favourite);
    m_pList->setCurrentRow(m_pList->count() - 1);
    UpdateEmptyNote();
    emit changed();
}

void CFavouritesPanel::RenameCurrent()
{
    // This only opens the editor; the new name is taken over later by the itemChanged handler.
    if (QListWidgetItem* item = m_pList->currentItem())
        m_pList->editItem(item);
}

void CFavouritesPanel::RemoveCurrent()
{
    const int row = m_pList->currentRow();
    if (row < 0)
        return;
    // takeItem gives up ownership, so the item has to be deleted here.
    delete m_pList->takeItem(row);
    UpdateEmptyNote();
    emit changed();
}

void CFavouritesPanel::OpenCurrent()
{
    const QListWidgetItem* item = m_pList->currentItem();
    if (item)
        emit favouriteActivated({ item->text(), item->data(kFileRole).toString(), item->data(kTopicRole).toString() });
}

void CFavouritesPanel::Load(QSettings& settings)
{
    m_pList->clear();
    const int count = settings.beginReadArray(QString::fromLatin1(kGroup));
    for (int i = 0; i < count; ++i) {
        settings.setArrayIndex(i);
        const HelpFavourite favourite { settings.value(QStringLiteral("name")).toString(),
            settings.value(QStringLiteral("file")).toString(), settings.value(QStringLiteral("topic")).toString() };
        // An entry without a file is dropped; one without a name shows its file path instead.
        if (!favourite.file.isEmpty())
            AddItem(favourite.name.isEmpty() ? HelpFavourite { favourite.file, favourite.file, favourite.topic }
                                             : favourite);
    }
    settings.endArray();
    UpdateEmptyNote();
}

void CFavouritesPanel::Save(QSettings& settings) const
{
    // Without this, saving three favourites over five would leave the keys of the fourth and fifth
    // in the settings, as writing an array replaces only the entries it sets.
    settings.remove(QString::fromLatin1(kGroup));
    const std::vector<HelpFavourite> favourites = Favourites();
    settings.beginWriteArray(QString::fromLatin1(kGroup), static_cast<int>(favourites.size()));
    for (std::size_t i = 0; i < favourites.size(); ++i) {
        settings.setArrayIndex(static_cast<int>(i));
        settings.setValue(QStringLiteral("name"), favourites[i].name);
        settings.setValue(QStringLiteral("file"), favourites[i].file);
        settings.setValue(QStringLiteral("topic"), favourites[i].topic);
    }
    settings.endArray();
}

bool CFavouritesPanel::eventFilter(QObject* watched, QEvent* event)
{
    // While a name is edited, its keys go to the editor, not to the list.
    if (watched == m_pList && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Plain Delete is consumed here; Delete with a modifier is left to the list.
        if (key->key() == Qt::Key_Delete && key->modifiers() == Qt::NoModifier) {
            RemoveCurrent();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void CFavouritesPanel::ShowMenu(const QPoint& pos)
{
    QListWidgetItem* item = m_pList->itemAt(pos);
    if (!item)
        return;
    m_pList->setCurrentItem(item);
    QMenu menu(this);
    QAction* open = menu.addAction(tr("&Open"));
    QAction* rename = menu.addAction(tr("&Rename"));
    rename->setShortcut(QKeySequence(Qt::Key_F2));
    QAction* remove = menu.addAction(tr("Re&move"));
    remove->setShortcut(QKeySequence::Delete);
    // pos is in viewport coordinates, as itemAt expects. exec returns null when the menu is
    // dismissed, which matches none of the actions.
    QAction* chosen = menu.exec(m_pList->viewport()->mapToGlobal(pos));
    if (chosen == open)
        OpenCurrent();
    else if (chosen == rename)
        RenameCurrent();
    else if (chosen == remove)
        RemoveCurrent();
}

void CFavouritesPanel::UpdateEmptyNote()
{
    m_pEmpty->setVisible(m_pList->count() == 0);
}
