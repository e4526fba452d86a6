// The program's window against the plain one, whole processes in turn on one installation
// of each size: from the start of the process (its spawn) to its line.

#include "WindowRuns.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Runs this same program again as child processes, once with the program's window and once with
// the plain trees, and compares the figures each child prints. RunPairs makes a temporary
// installation for each size and calls RunOnce for the two modes in turn. RunOnce turns a child's
// line into a Figures, Column gathers them for one side, and Median reduces them to a table row.
// Any failed run ends the whole comparison with 1, after the temporary folder is removed.
extern char** environ;

namespace fs = std::filesystem;

namespace bench {

namespace {

struct Figures
{
    double startToFilledMs = 0; // from the spawn, as seen from here
    double visibleMs = 0; // from the start of its main
    double passMs = 0; // from the start of the set-up pass
    double peakMb = 0;
    double cpuMs = 0; // the process's and its helpers'
    bool ok = false;
};

// The value of "key=" in the line; 0 when absent.
double Field(const std::string& line, const std::string& key)
{
    // Matching only at the start of a word, with the "=" included, keeps "cpu_ms" from picking up
    // "helper_cpu_ms": in "cpu_ms=12.5 helper_cpu_ms=3" it gives 12.5.
    std::istringstream words(line);
    std::string word;
    while (words >> word) {
        if (word.rfind(key + "=", 0) == 0)
            return std::atof(word.c_str() + key.size() + 1);
    }
    return 0;
}

Figures RunOnce(const char* self, const char* mode, const std::string& root)
{
    // Every failure below returns these defaults, so ok is true only for a run that printed a line
    // and exited with 0.
    Figures figures;
    int fds[2];
    // Neither pipe end survives the exec, but the copy that adddup2 puts on the child's stdout
    // does, as dup2 clears the flag.
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return figures;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    char* argv[] = { const_cast<char*>(self), const_cast<char*>(mode), const_cast<char*>(root.c_str()), nullptr };
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int spawned = ::posix_spawn(&pid, self, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    std::string line;
    // The parent's write end is closed by now, so a child that dies without a line gives end of
    // file here instead of a read that waits for good.
    if (spawned == 0) {
        char c = 0;
        while (::read(fds[0], &c, 1) == 1 && c != '\n')
            line += c;
    }
    // Taken as the newline arrives and before waitpid, so the child's exit is not in the time.
    const auto end = std::chrono::steady_clock::now();
    ::close(fds[0]);
    int status = 0;
    if (spawned != 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0
        || line.empty())
        return figures;
    figures.startToFilledMs = std::chrono::duration<double, std::milli>(end - start).count();
    figures.visibleMs = Field(line, "visible_ms");
    figures.passMs = Field(line, "pass_ms");
    figures.peakMb = Field(line, "peak_rss_MB");
    figures.cpuMs = Field(line, "cpu_ms") + Field(line, "helper_cpu_ms");
    figures.ok = true;
    return figures;
}

// Takes a copy because it sorts. An even count averages the middle two: 3, 1, 2, 10 gives 2.5.
double Median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

struct Column
{
    std::vector<double> filled, pass, visible, peak, cpu;
    void Add(const Figures& f)
    {
        filled.push_back(f.startToFilledMs);
        pass.push_back(f.passMs);
        visible.push_back(f.visibleMs);
        peak.push_back(f.peakMb);
        cpu.push_back(f.cpuMs);
    }
};

} // namespace

int RunPairs(const char* self, const std::vector<int>& sizes)
{
    std::printf(
        "The window (w) against a plain Qt program (p) that makes the same file checks and items: medians of\n"
        "pairs run in turn, ratios w/p pair by pair. start: from the spawn to both trees filled and idle; pass:\n"
        "from the set-up pass (the plain fill) to then; us/e: microseconds an entry; MB: peak resident memory;\n"
        "cpu: processor time of the process and its helpers; visible: its first paint.\n");
    std::printf("%7s %5s | %8s %8s %5s %6s %6s | %8s %8s %5s %6s %6s | %5s %5s %5s | %7s %7s | %7s %7s\n", "entries",
        "pairs", "start_w", "start_p", "ratio", "us/e_w", "us/e_p", "pass_w", "pass_p", "ratio", "us/e_w", "us/e_p",
        "MB_w", "MB_p", "ratio", "cpu_w", "cpu_p", "vis_w", "vis_p");
    for (const int entries : sizes) {
        char pattern[] = "/tmp/t7-window-pairs-XXXXXX";
        // mkdtemp writes the folder's name over the X's, so pattern must be a writable array.
        if (!::mkdtemp(pattern))
            return 1;
        const Installation installation { pattern, entries };
        if (!MakeInstallation(installation)) {
            fs::remove_all(installation.root);
            return 1;
        }
        const int pairs = entries > 20000 ? 3 : 5;
        Column window;
        Column plain;
        std::vector<double> startRatios;
        std::vector<double> passRatios;
        std::vector<double> memoryRatios;
        // One run of each whose figures are dropped, so the first use of the new files stays out
        // of the medians.
        bool ok = RunOnce(self, "--window", installation.root).ok && RunOnce(self, "--plain", installation.root).ok;
        for (int i = 0; ok && i < pairs; ++i) {
            const Figures a = RunOnce(self, "--window", installation.root);
            const Figures b = RunOnce(self, "--plain", installation.root);
            ok = a.ok && b.ok;
            window.Add(a);
            plain.Add(b);
            // A ratio is taken within each pair, then the median of those. With w 10, 20, 30 and p
            // 10, 10, 30 the ratios 1, 2, 1 give 1, while the medians alone would give 20 / 10 =
            // 2.
            startRatios.push_back(a.startToFilledMs / b.startToFilledMs);
            passRatios.push_back(a.passMs / b.passMs);
            memoryRatios.push_back(a.peakMb / b.peakMb);
        }
        fs::remove_all(installation.root);
        if (!ok) {
            std::fprintf(stderr, "a run on %d entries did not end with its line\n", entries);
            return 1;
        }
        const double startW = Median(window.filled);
        const double startP = Median(plain.filled);
        const double passW = Median(window.pass);
        const double passP = Median(plain.pass);
        // Turns milliseconds for the run into microseconds an entry: 250 ms over 5,000 entries is
        // 250 * 0.2 = 50.
        const double perEntry = 1000.0 / entries;
        std::printf(
            "%7d %5d | %8.1f %8.1f %5.2f %6.2f %6.2f | %8.1f %8.1f %5.2f %6.2f %6.2f | %5.1f %5.1f %5.2f | %7.1f "
            "%7.1f | %7.1f %7.1f\n",
            entries, pairs, startW, startP, Median(startRatios), startW * perEntry, startP * perEntry, passW, passP,
            Median(passRatios), passW * perEntry, passP * perEntry, Median(window.peak), Median(plain.peak),
            Median(memoryRatios), Median(window.cpu), Median(plain.cpu), Median(window.visible), Median(plain.visible));
        std::fflush(stdout);
    }
    return 0;
}

} // namespace bench
