// t7helpview from the start of its process to its first page drawn (it ends there when told
// to), on a demo help file. Offscreen unless a display is there; the index is not refreshed in
// a folder of its own, so the figure is the viewer's alone.
//
// Beside kchmviewer (Debian's package, on QtWebKit): both started in turn on the same file
// under the same X display, each timed from its start until a window with the file's title
// shows the page's header (its colour read back from the window), the end point that both
// programs can be watched for in the same way. The ratio of the medians is a counter.

#include "ViewerProcess.h"

#include <benchmark/benchmark.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

bool RunViewer()
{
    const std::string file = viewerbench::DemoFile("T7I10T12_eng.chm") + "::/index.htm";
    const pid_t pid = viewerbench::Spawn(
        { viewerbench::ViewerProgram(), "--quit-after-first-page", "--folder", "/nonexistent", file }, -1);
    return pid >= 0 && viewerbench::Wait(pid) == 0;
}

void BM_ViewerToFirstPage(benchmark::State& state)
{
    viewerbench::CBenchSession session;
    if (!session.Start(state))
        return;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (!RunViewer()) {
            state.SkipWithError("the viewer did not show its first page");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}
BENCHMARK(BM_ViewerToFirstPage)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// Watches the display for a top-level window whose title holds a text and whose pixels show
// a colour, as a page's header bar draws it.
class CPaintProbe final
{
public:
    CPaintProbe()
        : m_pDisplay(XOpenDisplay(nullptr))
    {
        // A window may go between listing it and reading it; Xlib's default ends the process.
        XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    }
    ~CPaintProbe()
    {
        if (m_pDisplay)
            XCloseDisplay(m_pDisplay);
    }
    CPaintProbe(const CPaintProbe&) = delete;
    CPaintProbe& operator=(const CPaintProbe&) = delete;

    bool IsOpen() const { return m_pDisplay != nullptr; }

    bool Shows(const std::string& strTitle, unsigned long nRgb)
    {
        Window root = 0;
        Window parent = 0;
        Window* children = nullptr;
        unsigned int nChildren = 0;
        if (!XQueryTree(m_pDisplay, DefaultRootWindow(m_pDisplay), &root, &parent, &children, &nChildren))
            return false;
        bool bShown = false;
        for (unsigned int i = 0; i < nChildren && !bShown; ++i)
            bShown = WindowShows(children[i], strTitle, nRgb);
        if (children)
            XFree(children);
        return bShown;
    }

private:
    bool WindowShows(Window window, const std::string& strTitle, unsigned long nRgb)
    {
        char* name = nullptr;
        if (!XFetchName(m_pDisplay, window, &name) || !name)
            return false;
        const bool bTitled = std::string(name).find(strTitle) != std::string::npos;
        XFree(name);
        XWindowAttributes attributes {};
        if (!bTitled || !XGetWindowAttributes(m_pDisplay, window, &attributes) || attributes.map_state != IsViewable)
            return false;
        XImage* image = XGetImage(m_pDisplay, window, 0, 0, static_cast<unsigned>(attributes.width),
            static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
        if (!image)
            return false;
        // A bar of the colour, not a stray pixel.
        int nFound = 0;
        for (int y = 0; y < attributes.height && nFound < 200; y += 2) {
            for (int x = 0; x < attributes.width && nFound < 200; x += 2) {
                if ((XGetPixel(image, x, y) & 0xFFFFFF) == nRgb)
                    ++nFound;
            }
        }
        XDestroyImage(image);
        return nFound >= 200;
    }

    Display* m_pDisplay;
};

// From the start of the command to its page shown; -1 when it does not show within 30 s.
double MsToPageShown(CPaintProbe& probe, const std::vector<std::string>& command)
{
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = viewerbench::Spawn(command, -1);
    if (pid < 0)
        return -1;
    double dMs = -1;
    while (std::chrono::steady_clock::now() - start < std::chrono::seconds(30)) {
        if (probe.Shows("Piping Design", 0x1F4E79)) {
            dMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ::kill(pid, SIGTERM);
    viewerbench::Wait(pid);
    // The engine's helper processes go with their parent.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    return dMs;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

void BM_BesideKchmviewer(benchmark::State& state)
{
    CPaintProbe probe;
    if (!std::getenv("DISPLAY") || !probe.IsOpen()) {
        state.SkipWithError("needs an X display (run under xvfb-run -a)");
        return;
    }
    if (::system("command -v kchmviewer >/dev/null 2>&1") != 0) {
        state.SkipWithError("kchmviewer is not installed (apt-get install kchmviewer)");
        return;
    }
    // Both keep their settings in folders of the benchmark's own, and find a session bus, as
    // on a desktop: without one each would first try to start a bus of its own.
    viewerbench::CBenchSession session;
    if (!session.Start(state))
        return;
    ::setenv("HOME", session.Home().MakeDir("home").c_str(), 1);
    const std::string file = viewerbench::DemoFile("T7I10T14_eng.chm");
    const std::vector<std::string> ours
        = { viewerbench::ViewerProgram(), "--new-window", "--folder", "/nonexistent", file };
    const std::vector<std::string> theirs = { "kchmviewer", "-novcheck", file };
    std::vector<double> oursMs;
    std::vector<double> theirsMs;
    bool bOursFirst = true;
    for (auto _ : state) {
        // In turn, each first every other round, so that neither always finds the caches warm.
        double dOurs = 0;
        double dTheirs = 0;
        if (bOursFirst) {
            dOurs = MsToPageShown(probe, ours);
            dTheirs = MsToPageShown(probe, theirs);
        } else {
            dTheirs = MsToPageShown(probe, theirs);
            dOurs = MsToPageShown(probe, ours);
        }
        bOursFirst = !bOursFirst;
        if (dOurs < 0 || dTheirs < 0) {
            state.SkipWithError(dOurs < 0 ? "t7helpview showed no page" : "kchmviewer showed no page");
            return;
        }
        oursMs.push_back(dOurs);
        theirsMs.push_back(dTheirs);
        state.SetIterationTime(dOurs / 1000.0);
    }
    state.counters["t7helpview_median_ms"] = Median(oursMs);
    state.counters["kchmviewer_median_ms"] = Median(theirsMs);
    state.counters["ratio"] = Median(oursMs) / Median(theirsMs);
}
BENCHMARK(BM_BesideKchmviewer)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(9);

} // namespace

BENCHMARK_MAIN();
