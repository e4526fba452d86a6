// The program's window as the program runs it (a modal run of the main dialog), on the
// installation, until both trees of its set-up pass are filled and it waits for the user.

#include "WindowRuns.h"

#include "ui/app/CT7HelperDlg.h"
#include "ui/res/Resource.h"

#include <QApplication>
#include <QTimer>
#include <QTreeWidget>

namespace bench {

namespace {

// The set-up pass begins when the first of the window's timers fires: the one that
// initialisation arms.
class PassStart final : public QObject
{
public:
    explicit PassStart(QWidget& window)
        : m_window(window)
    {
        qApp->installEventFilter(this);
    }
    ~PassStart() override { qApp->removeEventFilter(this); }
    PassStart(const PassStart&) = delete;
    PassStart& operator=(const PassStart&) = delete;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Timer && qobject_cast<QTimer*>(watched) && watched->parent() == &m_window) {
            NotePassStart();
            qApp->removeEventFilter(this);
        }
        return false;
    }

private:
    QWidget& m_window;
};

} // namespace

int RunWindow(const Installation& installation, int argc, char** argv)
{
    UseInstallation(installation);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("T7Helper"));
    CT7HelperDlg dlg;
    const PassStart passStart(dlg);
    auto count = [&dlg](int id) { return static_cast<QTreeWidget*>(dlg.GetDlgItem(id))->topLevelItemCount(); };
    ReportWhenFilledAndIdle(dlg, [&] {
        return !dlg.IsBusy() && !dlg.IsFilling() && !dlg.IsTimerArmed(kSetupTimerId)
            && count(IDC_TREE_SOURCE) == installation.entries
            && count(IDC_TREE_INSTALLED) == installation.InstalledEntries();
    });
    dlg.exec();
    return 0;
}

} // namespace bench
