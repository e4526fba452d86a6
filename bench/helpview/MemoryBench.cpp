// What each further help file costs the running viewer: the proportional set size (PSS) of
// the viewer's whole process tree (its window, the browser engine's processes and the
// help-file reader) once the first file's page is drawn, and again with 2 and 5 files open,
// each handed over by t7helpview as a user's call is. One run; the figures are counters.

#include "ViewerProcess.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

namespace {

using namespace viewerbench;

const char* const kFiles[]
    = { "T7I10T12_eng.chm", "T7I10T10_eng.chm", "T7I10T11_eng.chm", "T7I10T13_eng.chm", "T7I10T14_eng.chm" };

// The tree's memory once it has settled: the engine starts and frees memory for a while after
// a page is drawn, so the median of samples taken over a few seconds.
double SettledPssMb(pid_t viewer)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    std::vector<long long> samples;
    for (int i = 0; i < 7; ++i) {
        samples.push_back(TreePssKb(viewer));
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
    }
    std::sort(samples.begin(), samples.end());
    return static_cast<double>(samples[samples.size() / 2]) / 1024.0;
}

void BM_ViewerMemoryPerFile(benchmark::State& state)
{
    CBenchSession session;
    if (!session.Start(state))
        return;
    for (auto _ : state) {
        int pipeFds[2];
        if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
            state.SkipWithError("no pipe");
            return;
        }
        const pid_t viewer = Spawn(
            { ViewerProgram(), "--report-pages", "--folder", "/nonexistent", DemoFile(kFiles[0]) + "::/index.htm" },
            pipeFds[1]);
        ::close(pipeFds[1]);
        std::string buffer;
        if (viewer < 0 || WaitForPage(pipeFds[0], buffer, "/index.htm") < 0) {
            state.SkipWithError("the viewer did not show its first page");
            return;
        }
        double dMb[6] = {};
        dMb[1] = SettledPssMb(viewer);
        for (int nFile = 2; nFile <= 5; ++nFile) {
            const int nExit = Wait(Spawn({ ViewerProgram(), DemoFile(kFiles[nFile - 1]) + "::/index.htm" }, -1));
            if (nExit != 0 || WaitForPage(pipeFds[0], buffer, "/index.htm") < 0) {
                state.SkipWithError("the running viewer did not show the file");
                break;
            }
            dMb[nFile] = SettledPssMb(viewer);
        }
        state.counters["pss_1_file_MB"] = dMb[1];
        state.counters["pss_2_files_MB"] = dMb[2];
        state.counters["pss_3_files_MB"] = dMb[3];
        state.counters["pss_4_files_MB"] = dMb[4];
        state.counters["pss_5_files_MB"] = dMb[5];
        state.counters["MB_per_further_file"] = (dMb[5] - dMb[1]) / 4.0;
        double dLargest = 0;
        for (int nFile = 2; nFile <= 5; ++nFile)
            dLargest = std::max(dLargest, dMb[nFile] - dMb[nFile - 1]);
        state.counters["MB_largest_step"] = dLargest;
        Wait(Spawn({ ViewerProgram(), "--close-all" }, -1));
        Wait(viewer);
        ::close(pipeFds[0]);
    }
}
BENCHMARK(BM_ViewerMemoryPerFile)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
