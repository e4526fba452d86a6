// t7helpview from the start of its process to its first page drawn (it ends there when told
// to), on a demo help file. Offscreen unless a display is there; the index is not refreshed in
// a folder of its own, so the figure is the viewer's alone.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

bool RunViewer()
{
    const std::string viewer = T7_VIEWER;
    const std::string file = std::string(T7_DEMO_CHM) + "/T7I10T12_eng.chm::/index.htm";
    char* argv[] = { const_cast<char*>(viewer.c_str()), const_cast<char*>("--quit-after-first-page"),
        const_cast<char*>("--folder"), const_cast<char*>("/nonexistent"), const_cast<char*>(file.c_str()), nullptr };
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const bool bStarted = posix_spawn(&pid, viewer.c_str(), &actions, nullptr, argv, environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    return bStarted && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void BM_ViewerToFirstPage(benchmark::State& state)
{
    if (!std::getenv("DISPLAY"))
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    if (::geteuid() == 0)
        ::setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 1);
    ::setenv("XDG_CONFIG_HOME", "/tmp/t7helpview-bench-config", 1);
    ::setenv("XDG_CACHE_HOME", "/tmp/t7helpview-bench-cache", 1);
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

} // namespace

BENCHMARK_MAIN();
