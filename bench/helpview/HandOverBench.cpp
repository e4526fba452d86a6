// A topic shown by the running viewer: from the start of the calling t7helpview to the page
// drawn in the viewer, which prints when it drew each page (--report-pages) on the monotonic
// clock that the caller's start is taken on. The viewer runs offscreen unless a display is
// there, on a bus and in a runtime folder of the benchmark's own; each call shows another
// topic of a demo help file, so that every one is a real navigation.

#include "ViewerProcess.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace viewerbench;

const char* const kTopics[] = { "/archiving.htm", "/creating-projects.htm", "/revisions.htm", "/index.htm" };

const char kFile[] = "T7I10T12_eng.chm";

void BM_TopicInRunningViewer(benchmark::State& state)
{
    CBenchSession session;
    if (!session.Start(state))
        return;

    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
        state.SkipWithError("no pipe");
        return;
    }
    const pid_t viewer
        = Spawn({ ViewerProgram(), "--report-pages", "--folder", "/nonexistent", DemoFile(kFile) + "::/index.htm" },
            pipeFds[1]);
    ::close(pipeFds[1]);
    std::string buffer;
    if (viewer < 0 || WaitForPage(pipeFds[0], buffer, "/index.htm") < 0) {
        state.SkipWithError("the viewer did not show its first page");
        return;
    }
    std::size_t nTopic = 0;
    for (auto _ : state) {
        const std::string topic = kTopics[nTopic++ % (sizeof kTopics / sizeof kTopics[0])];
        const long long nStart = NowMs();
        const pid_t caller = Spawn({ ViewerProgram(), DemoFile(kFile) + "::" + topic }, -1);
        const int nExit = Wait(caller);
        const long long nDrawn = WaitForPage(pipeFds[0], buffer, topic);
        if (nExit != 0 || nDrawn < 0) {
            state.SkipWithError("the running viewer did not show the topic");
            break;
        }
        state.SetIterationTime(static_cast<double>(nDrawn - nStart) / 1000.0);
    }
    Wait(Spawn({ ViewerProgram(), "--close-all" }, -1));
    Wait(viewer);
    ::close(pipeFds[0]);
}
BENCHMARK(BM_TopicInRunningViewer)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(12);

} // namespace

BENCHMARK_MAIN();
