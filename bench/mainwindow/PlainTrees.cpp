// The plain program the window is measured against: what any Qt program must do to show the
// same two trees, and nothing more. It knows the installation's names instead of reading
// them from the database, and fills each tree in one go, without a thread or slices.

#include "WindowRuns.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QTimer>
#include <QTreeWidget>
#include <QWidget>

#include <string>
#include <unordered_set>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace bench {

namespace {

std::unordered_set<std::string> ListFolder(const std::string& folder)
{
    std::unordered_set<std::string> names;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (const dirent* entry = ::readdir(dir))
            names.emplace(entry->d_name);
        ::closedir(dir);
    }
    return names;
}

// The check the program makes of a file its folder's listing holds: it opens for reading.
bool CanBeOpened(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat st
    {
    };
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    ::close(fd);
    return regular;
}

QTreeWidgetItem* Item(const QString& text, int key)
{
    auto* item = new QTreeWidgetItem;
    item->setText(0, text);
    item->setToolTip(0, text);
    item->setData(0, Qt::UserRole, key);
    return item;
}

void Fill(QTreeWidget& tree, const std::string& folder, int entries)
{
    const std::unordered_set<std::string> names = ListFolder(folder);
    const QString labels[]
        = { QString::fromLatin1(Installation::VariantLabel(0)), QString::fromLatin1(Installation::VariantLabel(1)) };
    QList<QTreeWidgetItem*> groups;
    for (int n = kFirstEntry; n < kFirstEntry + entries; ++n) {
        const std::string base = Installation::BaseName(n);
        QTreeWidgetItem* group = nullptr;
        for (int v = 0; v <= 1; ++v) {
            const std::string name = base + (v == 0 ? ".chm" : "_eng.chm");
            if (names.count(name) == 0 || !CanBeOpened(folder + "/" + name))
                continue;
            if (!group)
                group = Item(QString::fromStdString(Installation::EntryName(n)), n * 100 + 99);
            group->addChild(Item(labels[v], n * 100 + v));
        }
        if (group)
            groups.append(group);
    }
    tree.addTopLevelItems(groups);
}

void SetUp(QTreeWidget& tree)
{
    tree.setHeaderHidden(true);
    tree.setColumnCount(1);
    tree.setUniformRowHeights(true);
}

} // namespace

int RunPlainTrees(const Installation& installation, int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget window;
    auto* layout = new QHBoxLayout(&window);
    auto* source = new QTreeWidget;
    auto* installed = new QTreeWidget;
    SetUp(*source);
    SetUp(*installed);
    layout->addWidget(source);
    layout->addWidget(installed);
    window.resize(825, 580);
    const int entries = installation.entries;
    ReportWhenFilledAndIdle(window, [&] {
        return source->topLevelItemCount() == entries
            && installed->topLevelItemCount() == installation.InstalledEntries();
    });
    window.show();
    // After the first paint, as the program's set-up pass.
    QTimer::singleShot(10, &window, [&] {
        NotePassStart();
        Fill(*installed, installation.InstalledDir(), entries);
        Fill(*source, installation.SourceDir(), entries);
    });
    return QApplication::exec();
}

} // namespace bench
