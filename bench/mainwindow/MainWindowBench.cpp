// The main window on an installation with a catalogue of 20,000 entries (T7_BENCH_ENTRIES
// for another number), made by code: the source folder holds both variants of every entry
// (40,000 files), the installed folder both variants of the first 500 (one in forty). Each
// run is a new window, shown as the program shows it (offscreen unless a display is there).
//
//   FirstPaint    show() to the first paint with the database's texts and the logos
//   SetUpPass     show() to the end of the set-up pass, both trees filled; counters: the
//                 longest wait of the event loop meanwhile (stall_ms), items of both trees
//   DownloadList  a click on a logo to the download list filled (60,000 items); stall_ms
//   Memory        no time; counters: the process's peak resident memory (peak_rss_MB, the
//                 program's window with its trees), its memory with the window filled
//                 (rss_MB), and that of the database helper (helper_rss_MB)
//
// The installation is written by a child process, so that its making does not count in
// the peak memory of this one. "t7_mainwindow_bench --make-installation DIR [ENTRIES]"
// writes it to DIR (20,000 entries unless told) and exits, to time the command line on it
// (data folder DIR/Tools/DB) or the whole-process runs of WindowRuns.h.

#include "BenchInstallation.h"
#include "WindowRuns.h"
#include "ui/app/CT7HelperDlg.h"
#include "ui/res/Resource.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QTreeWidget>

#include <benchmark/benchmark.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

using bench::StatusKb;

namespace {

// T7_BENCH_ENTRIES sets another size; the installed entries stay one in forty.
const int kEntries = [] {
    const char* entries = std::getenv("T7_BENCH_ENTRIES");
    return entries && std::atoi(entries) > 0 ? std::atoi(entries) : 20000;
}();
const int kInstalledEntries = bench::Installation { {}, kEntries }.InstalledEntries();
constexpr int kWaitMs = 300000;

std::vector<int> ChildProcesses()
{
    std::ifstream in("/proc/self/task/" + std::to_string(::getpid()) + "/children");
    std::vector<int> pids;
    int pid = 0;
    while (in >> pid)
        pids.push_back(pid);
    return pids;
}

// The first paint of the window (or one of its controls) after the database's texts reached it.
class PaintWatch final : public QObject
{
public:
    explicit PaintWatch(CT7HelperDlg& dlg)
        : m_dlg(dlg)
    {
        m_clock.start();
        qApp->installEventFilter(this);
    }
    ~PaintWatch() override { qApp->removeEventFilter(this); }
    PaintWatch(const PaintWatch&) = delete;
    PaintWatch& operator=(const PaintWatch&) = delete;

    std::optional<double> FirstPaintMs() const { return m_firstPaintMs; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!m_firstPaintMs && event->type() == QEvent::Paint && m_dlg.windowTitle().startsWith("Text 19000")) {
            auto* widget = qobject_cast<QWidget*>(watched);
            if (widget && (widget == &m_dlg || m_dlg.isAncestorOf(widget)))
                m_firstPaintMs = static_cast<double>(m_clock.nsecsElapsed()) / 1e6;
        }
        return false;
    }

private:
    CT7HelperDlg& m_dlg;
    QElapsedTimer m_clock;
    std::optional<double> m_firstPaintMs;
};

// The longest turn of the event loop since the last reset: as long as the window could
// not paint or answer a click.
double g_longestTurnMs = 0;

QTreeWidget& Tree(CT7HelperDlg& dlg, int id)
{
    return *static_cast<QTreeWidget*>(dlg.GetDlgItem(id));
}

// Waits, turning the event loop, until done() holds; false after kWaitMs. The loop sleeps
// while there is nothing to do, as the program's own does, so that the waiting takes no
// processor from the work it waits for; a timer wakes it every kWakeMs to look at done()
// (the longest turn may then hold up to that much sleep).
template <typename Done> bool WaitFor(Done done)
{
    constexpr int kWakeMs = 2;
    QTimer wake;
    wake.start(kWakeMs);
    QElapsedTimer clock;
    clock.start();
    QElapsedTimer turn;
    while (!done()) {
        if (clock.elapsed() > kWaitMs)
            return false;
        turn.start();
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        g_longestTurnMs = std::max(g_longestTurnMs, static_cast<double>(turn.nsecsElapsed()) / 1e6);
    }
    return true;
}

// Runs call as one turn of the event loop would, counting its length.
template <typename Call> void Turn(Call call)
{
    QElapsedTimer turn;
    turn.start();
    call();
    g_longestTurnMs = std::max(g_longestTurnMs, static_cast<double>(turn.nsecsElapsed()) / 1e6);
}

bool SetUpDone(CT7HelperDlg& dlg)
{
    return !dlg.IsBusy() && !dlg.IsTimerArmed(kSetupTimerId)
        && Tree(dlg, IDC_TREE_SOURCE).topLevelItemCount() == kEntries
        && Tree(dlg, IDC_TREE_INSTALLED).topLevelItemCount() == kInstalledEntries;
}

struct Window
{
    Window() = default;
    ~Window()
    {
        dlg.hide();
        QApplication::processEvents();
    }
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;
    CT7HelperDlg dlg;
};

void BM_FirstPaint(benchmark::State& state)
{
    for (auto _ : state) {
        Window window;
        PaintWatch paint(window.dlg);
        window.dlg.show();
        if (!WaitFor([&] { return paint.FirstPaintMs().has_value(); })) {
            state.SkipWithError("the window did not paint");
            break;
        }
        state.SetIterationTime(*paint.FirstPaintMs() / 1000.0);
        state.PauseTiming();
        WaitFor([&] { return SetUpDone(window.dlg); });
        state.ResumeTiming();
    }
}

void BM_SetUpPass(benchmark::State& state)
{
    double stallMs = 0;
    for (auto _ : state) {
        Window window;
        QElapsedTimer clock;
        g_longestTurnMs = 0;
        clock.start();
        Turn([&] { window.dlg.show(); });
        if (!WaitFor([&] { return SetUpDone(window.dlg); })) {
            state.SkipWithError("the set-up pass did not end");
            break;
        }
        state.SetIterationTime(static_cast<double>(clock.nsecsElapsed()) / 1e9);
        stallMs = std::max(stallMs, g_longestTurnMs);
    }
    state.counters["stall_ms"] = stallMs;
    state.counters["items"] = static_cast<double>(3 * (kEntries + kInstalledEntries));
}

void BM_DownloadList(benchmark::State& state)
{
    Window window;
    window.dlg.show();
    if (!WaitFor([&] { return SetUpDone(window.dlg); })) {
        state.SkipWithError("the set-up pass did not end");
        return;
    }
    double stallMs = 0;
    for (auto _ : state) {
        // Back to the folder's list, so that each round fills the download list anew.
        state.PauseTiming();
        window.dlg.RefreshSourceTree();
        WaitFor(
            [&] { return !window.dlg.IsBusy() && Tree(window.dlg, IDC_TREE_SOURCE).topLevelItemCount() == kEntries; });
        QApplication::processEvents();
        state.ResumeTiming();
        QElapsedTimer clock;
        clock.start();
        g_longestTurnMs = 0;
        Turn([&] { window.dlg.OnClickLogo(); });
        QTreeWidget& tree = Tree(window.dlg, IDC_TREE_SOURCE);
        const bool filled = WaitFor([&] {
            const int count = tree.topLevelItemCount();
            return count == kEntries && tree.topLevelItem(count - 1)->childCount() == 2;
        });
        if (!filled) {
            state.SkipWithError("the download list did not fill");
            break;
        }
        state.SetIterationTime(static_cast<double>(clock.nsecsElapsed()) / 1e9);
        stallMs = std::max(stallMs, g_longestTurnMs);
    }
    state.counters["stall_ms"] = stallMs;
}

void BM_Memory(benchmark::State& state)
{
    double rssMb = 0;
    double helperMb = 0;
    for (auto _ : state) {
        Window window;
        window.dlg.show();
        if (!WaitFor([&] { return SetUpDone(window.dlg); })) {
            state.SkipWithError("the set-up pass did not end");
            break;
        }
        window.dlg.OnClickLogo();
        WaitFor([&] {
            QTreeWidget& tree = Tree(window.dlg, IDC_TREE_SOURCE);
            const int count = tree.topLevelItemCount();
            return count == kEntries && tree.topLevelItem(count - 1)->childCount() == 2;
        });
        QApplication::processEvents();
        rssMb = StatusKb("/proc/self/status", "VmRSS:") / 1024;
        for (const int pid : ChildProcesses())
            helperMb = std::max(helperMb, StatusKb("/proc/" + std::to_string(pid) + "/status", "VmRSS:") / 1024);
    }
    state.counters["rss_MB"] = rssMb;
    state.counters["peak_rss_MB"] = StatusKb("/proc/self/status", "VmHWM:") / 1024;
    state.counters["helper_rss_MB"] = helperMb;
}

} // namespace

// Memory first: the peak of this process is then that of one window.
BENCHMARK(BM_Memory)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstPaint)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SetUpPass)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DownloadList)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    bench::NoteProcessStart();
    const std::string mode = argc >= 2 ? argv[1] : "";
    if (!std::getenv("DISPLAY"))
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    if ((argc == 3 || argc == 4) && mode == "--make-installation") {
        const int entries = argc == 4 ? std::atoi(argv[3]) : kEntries;
        return entries > 0 && bench::MakeInstallation({ argv[2], entries }) ? 0 : 1;
    }
    if (argc == 3 && (mode == "--window" || mode == "--plain")) {
        const bench::Installation installation = bench::ReadInstallation(argv[2]);
        if (installation.entries <= 0) {
            std::fprintf(stderr, "%s holds no installation of this benchmark\n", argv[2]);
            return 1;
        }
        int qtArgc = 1;
        return mode == "--window" ? bench::RunWindow(installation, qtArgc, argv)
                                  : bench::RunPlainTrees(installation, qtArgc, argv);
    }
    if (mode == "--pairs") {
        std::vector<int> sizes;
        for (int i = 2; i < argc; ++i)
            sizes.push_back(std::atoi(argv[i]));
        if (sizes.empty())
            sizes = { 1000, 5000, 20000, 100000 };
        if (std::any_of(sizes.begin(), sizes.end(), [](int n) { return n <= 0; }))
            return 2;
        return bench::RunPairs(fs::read_symlink("/proc/self/exe").c_str(), sizes);
    }
    char pattern[] = "/tmp/t7-mainwindow-bench-XXXXXX";
    if (!::mkdtemp(pattern))
        return 1;
    const bench::Installation installation { pattern, kEntries };
    // The installation is made in a child, so that its memory is not this process's.
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(bench::MakeInstallation(installation) ? 0 : 1);
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        fs::remove_all(installation.root);
        return 1;
    }
    bench::UseInstallation(installation);

    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    fs::remove_all(installation.root);
    return 0;
}
