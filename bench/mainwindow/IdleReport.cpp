// The line both whole-process runs end with, at the same moment: both trees filled and the
// event loop about to wait with nothing left to do (no paint, no layout, no slice pending).

#include "WindowRuns.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QEvent>
#include <QWidget>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include <sys/resource.h>

#include <unistd.h>

namespace bench {

namespace {

std::chrono::steady_clock::time_point g_start;
std::optional<double> g_passStartMs;

double MsSinceStart()
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - g_start).count();
}

// The first paint of the window or one of its controls.
class FirstPaint final : public QObject
{
public:
    explicit FirstPaint(QWidget& window)
        : m_window(window)
    {
        qApp->installEventFilter(this);
    }

    std::optional<double> m_ms;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!m_ms && event->type() == QEvent::Paint) {
            auto* widget = qobject_cast<QWidget*>(watched);
            if (widget && (widget == &m_window || m_window.isAncestorOf(widget))) {
                m_ms = MsSinceStart();
                qApp->removeEventFilter(this);
            }
        }
        return false;
    }

private:
    QWidget& m_window;
};

double CpuMs(const rusage& usage)
{
    auto ms
        = [](const timeval& t) { return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// Processor time of the process's helpers (the database's), which are still running.
double HelperCpuMs()
{
    const long ticks = ::sysconf(_SC_CLK_TCK);
    std::ifstream children("/proc/self/task/" + std::to_string(::getpid()) + "/children");
    double ms = 0;
    int pid = 0;
    while (children >> pid) {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string line;
        std::getline(stat, line);
        // The fields after the name in parentheses; utime and stime are the 12th and 13th.
        std::istringstream fields(line.substr(line.rfind(')') + 2));
        std::string field;
        for (int i = 0; i < 11 && fields >> field; ++i) { }
        double utime = 0;
        double stime = 0;
        fields >> utime >> stime;
        ms += (utime + stime) * 1000.0 / static_cast<double>(ticks);
    }
    return ms;
}

} // namespace

void NoteProcessStart()
{
    g_start = std::chrono::steady_clock::now();
}

void NotePassStart()
{
    if (!g_passStartMs)
        g_passStartMs = MsSinceStart();
}

void ReportWhenFilledAndIdle(QWidget& window, std::function<bool()> filled)
{
    auto* paint = new FirstPaint(window);
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, paint, [paint, filled = std::move(filled)] {
        if (!paint->m_ms || !filled())
            return;
        const double filledMs = MsSinceStart();
        rusage usage {};
        ::getrusage(RUSAGE_SELF, &usage);
        std::printf("visible_ms=%.1f pass_ms=%.1f filled_ms=%.1f peak_rss_MB=%.1f cpu_ms=%.1f helper_cpu_ms=%.1f\n",
            *paint->m_ms, filledMs - g_passStartMs.value_or(0), filledMs,
            StatusKb("/proc/self/status", "VmHWM:") / 1024, CpuMs(usage), HelperCpuMs());
        std::fflush(stdout);
        ::_exit(0);
    });
}

} // namespace bench
