// Throughput of the download engine next to the curl tool on the same local server (also
// with the SHA-256 a published list asks for), its memory use against the file size, the
// number of display calls it makes, and how close the bandwidth limit holds the average
// rate. A summary follows the table.

// GCC 12 at -O3 warns falsely about short string assignments (GCC bug 105329).
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ == 12
#pragma GCC diagnostic ignored "-Wrestrict"
#endif

#include "core/download/CDownloadFile.h"
#include "core/download/CHttpTransfer.h"
#include "core/download/IDownloadDisplay.h"

#include <benchmark/benchmark.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

// Downloads the same generated data from a web server inside this process, once through the engine
// and once through the curl tool, and takes the times by hand. RunEngine does one engine download
// into a fresh temporary folder while a second thread samples memory and a CountingDisplay records
// calls and times. The benchmarks leave their results in g_figures, and main prints the summary
// from that map after they have run. A key written by a benchmark must therefore match the one
// main looks up.
constexpr std::size_t kMiB = 1024 * 1024;

// Serves /<n> as n MiB of a fixed pattern, from memory.
class PatternServer
{
public:
    PatternServer()
        : m_pattern(kMiB)
    {
        // The values repeat every 251 bytes, for example index 9 gives 279 % 251 = 28. A file of
        // several MiB is this one block over and over, so memory use here does not depend on the
        // size served.
        for (std::size_t i = 0; i < m_pattern.size(); ++i)
            m_pattern[i] = static_cast<char>(i * 31 % 251);
        m_server.Get(R"(/(\d+))", [this](const httplib::Request& request, httplib::Response& response) {
            const std::size_t size = std::stoul(request.matches[1]) * kMiB;
            // The library calls the provider again with a higher offset until the announced size
            // has been sent, so one call may write less than the length asked for.
            response.set_content_provider(size, "application/octet-stream",
                [this](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                    const std::size_t at = offset % kMiB;
                    // A write must not run past the end of the block. At offset 1,000,000 there
                    // are 48,576 bytes left in it, so that many are sent and the next call starts
                    // at index 0. The 256 KiB cap splits a whole block into four writes.
                    const std::size_t n = std::min({ length, kMiB - at, std::size_t(256 * 1024) });
                    return sink.write(m_pattern.data() + at, n);
                });
        });
        // Binding comes before the thread starts, so the port the system chose is known to this
        // thread without any locking.
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        // Without this wait the first download, or the stop in the destructor, could come before
        // the server accepts connections.
        while (!m_server.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~PatternServer()
    {
        // The thread returns from listening only after the stop, so joining first would wait
        // forever.
        m_server.stop();
        m_thread.join();
    }
    int Port() const { return m_port; }

private:
    std::vector<char> m_pattern;
    httplib::Server m_server;
    int m_port = 0;
    std::thread m_thread;
};

PatternServer& Server()
{
    // Started by the first caller and kept until the program ends. Callers ask for the port before
    // they take their start time, which keeps the start of the server out of the measurement.
    static PatternServer server;
    return server;
}

// Counts what the engine asks of the display.
class CountingDisplay final : public IDownloadDisplay
{
public:
    void PlayAnimation() override { ++m_calls; }
    void ShowStatus(const std::string&, const std::string&) override { ++m_calls; }
    void ShowStatusText(const std::string&) override { ++m_calls; }
    void ShowCaptionAsStatus() override
    {
        // This call marks the start of the body phase. BodySeconds needs both this call and a 100
        // percent call, and a repeated call moves the mark.
        ++m_calls;
        m_bodyStart = std::chrono::steady_clock::now();
    }
    void SetProgressRange(int, int) override { ++m_calls; }
    void SetPercent(int percent) override
    {
        ++m_calls;
        ++m_percents;
        if (percent == 100)
            m_bodyEnd = std::chrono::steady_clock::now();
    }
    // The body phase: from its start to the last byte, the span the bandwidth limit rules.
    double BodySeconds() const { return std::chrono::duration<double>(m_bodyEnd - m_bodyStart).count(); }
    void ShowRate(double) override
    {
        ++m_calls;
        ++m_rates;
    }
    void ShowTimeLeft(std::uint64_t, std::uint64_t, std::uint64_t) override { ++m_calls; }
    // No login is offered, and the question is not counted as a display call.
    bool AskLogin(LoginRequest&) override { return false; }
    void TransferDone(TransferEnd end, const std::string& error) override
    {
        m_failed = end == TransferEnd::Failed;
        m_error = error;
    }

    int m_calls = 0;
    int m_percents = 0;
    int m_rates = 0;
    // Starts as true, so a run that never reaches TransferDone is reported as failed.
    bool m_failed = true;
    std::string m_error;
    std::chrono::steady_clock::time_point m_bodyStart;
    std::chrono::steady_clock::time_point m_bodyEnd;
};

long ResidentKiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        // The number follows the six characters of the label; atol skips the blanks and stops at
        // the unit, so "VmRSS:   5120 kB" gives 5120. Without such a line the result is 0.
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atol(line.c_str() + 6);
    }
    return 0;
}

std::string TempFolder()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "t7bench-XXXXXX").string();
    // mkdtemp replaces the X characters in place, so it needs the string's own writable buffer,
    // and the changed string is the folder's name.
    if (!::mkdtemp(pattern.data()))
        std::abort();
    return pattern;
}

struct Figures
{
    // The unit depends on the key: the engine_rss entries hold MiB of growth and limit_deviation
    // holds percent.
    double mibPerSecond = 0.0;
};
std::map<std::string, Figures> g_figures;

struct EngineRun
{
    double seconds = 0.0;
    long rssGrowthKiB = 0;
    CountingDisplay display;
};

// digest: the file's SHA-256 is made as the bytes arrive, as for a server with SHA256SUMS.
EngineRun RunEngine(std::size_t mib, double maxRate, bool digest = false)
{
    const std::string folder = TempFolder();
    const std::string target = folder + "/t7.chm";
    DownloadSettings settings;
    settings.strServer = "127.0.0.1";
    settings.strObject = "/" + std::to_string(mib);
    settings.nPort = static_cast<std::uint16_t>(Server().Port());
    settings.nAccessMode = 1;
    settings.strAgent = "T7Helper";
    settings.dMaxRate = maxRate;

    EngineRun run;
    std::atomic<bool> abort { false };
    std::atomic<bool> sampling { true };
    // Taken after the server is up, so its pattern block is not counted as growth. What the server
    // allocates while sending does count, since it shares this process.
    const long before = ResidentKiB();
    // Written by the sampler thread without a lock, so it may be read here only after the join.
    long peak = before;
    std::thread sampler([&] {
        while (sampling) {
            peak = std::max(peak, ResidentKiB());
            // A peak shorter than the 20 ms between two samples can be missed.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    const auto start = std::chrono::steady_clock::now();
    {
        // This scope ends before the clock is read, so the time includes what the destructors of
        // the transfer and the file do.
        CDownloadFile file;
        if (digest) {
            DownloadCheck check;
            check.bDigest = true;
            // The verdict gives an error text if no digest was made and an empty string otherwise;
            // it compares with no expected value.
            check.verdict = [](int, const platform::PlacementTarget&, const DownloadFacts& facts) {
                return facts.strSha256.empty() ? std::string("no digest") : std::string();
            };
            file.SetCheck(check);
        }
        std::uint64_t resume = 0;
        file.Open(target, resume);
        CHttpTransfer transfer(settings, file, run.display, abort);
        transfer.RunTransfer();
    }
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    sampling = false;
    sampler.join();
    run.rssGrowthKiB = peak - before;
    // The order matters: after a failed transfer the target may not exist, and file_size would
    // throw. A failure is only printed, and the run's time still goes to the caller.
    if (run.display.m_failed || std::filesystem::file_size(target) != mib * kMiB)
        std::fprintf(stderr, "engine download failed: %s\n", run.display.m_error.c_str());
    std::filesystem::remove_all(folder);
    return run;
}

void BM_EngineDownload(benchmark::State& state)
{
    const auto mib = static_cast<std::size_t>(state.range(0));
    // Declared outside the loop because the call counters below describe the last iteration, while
    // the memory figure is the largest of all iterations.
    EngineRun run;
    double total = 0.0;
    long rssGrowth = 0;
    for (auto _ : state) {
        run = RunEngine(mib, 0.0);
        state.SetIterationTime(run.seconds);
        total += run.seconds;
        rssGrowth = std::max(rssGrowth, run.rssGrowthKiB);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * mib * kMiB));
    state.counters["rss_growth_MiB"] = static_cast<double>(rssGrowth) / 1024.0;
    state.counters["display_calls"] = run.display.m_calls;
    state.counters["percent_calls"] = run.display.m_percents;
    state.counters["rate_calls"] = run.display.m_rates;
    // Total volume over total time, not the mean of the single rates: three runs of 512 MiB in 2.4
    // s together give 640 MiB/s.
    g_figures["engine/" + std::to_string(mib)].mibPerSecond = static_cast<double>(mib * state.iterations()) / total;
    g_figures["engine_rss/" + std::to_string(mib)].mibPerSecond = static_cast<double>(rssGrowth) / 1024.0;
}

void BM_EngineDownloadDigest(benchmark::State& state)
{
    const auto mib = static_cast<std::size_t>(state.range(0));
    double total = 0.0;
    for (auto _ : state) {
        const EngineRun run = RunEngine(mib, 0.0, true);
        state.SetIterationTime(run.seconds);
        total += run.seconds;
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * mib * kMiB));
    g_figures["engine_digest/" + std::to_string(mib)].mibPerSecond
        = static_cast<double>(mib * state.iterations()) / total;
}

// range(1) 1: the file is synced to disk afterwards, as the engine does before it
// replaces the target.
void BM_CurlTool(benchmark::State& state)
{
    const auto mib = static_cast<std::size_t>(state.range(0));
    const bool synced = state.range(1) != 0;
    double seconds = 0.0;
    double total = 0.0;
    for (auto _ : state) {
        const std::string folder = TempFolder();
        const std::string file = folder + "/t7.chm";
        // The -f option makes curl fail on an HTTP error instead of saving the error page as the
        // file, so the exit status can be checked.
        std::string command = "curl -s -f -o '" + file + "' http://127.0.0.1:" + std::to_string(Server().Port()) + "/"
            + std::to_string(mib);
        // With && the sync runs only after a good download, and a failure of either command
        // reaches the result. The sync lies inside the measured time, as do the starts of the
        // shell and of curl.
        if (synced)
            command += " && sync '" + file + "'";
        const auto start = std::chrono::steady_clock::now();
        const int result = std::system(command.c_str());
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);
        total += seconds;
        if (result != 0)
            state.SkipWithError("curl failed");
        std::filesystem::remove_all(folder);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * mib * kMiB));
    g_figures[(synced ? "curl_synced/" : "curl/") + std::to_string(mib)].mibPerSecond
        = static_cast<double>(mib * state.iterations()) / total;
}

void BM_EngineRateLimit(benchmark::State& state)
{
    const auto mib = static_cast<std::size_t>(state.range(0));
    const double limit = static_cast<double>(state.range(1)); // bytes per millisecond
    EngineRun run;
    for (auto _ : state) {
        run = RunEngine(mib, limit);
        state.SetIterationTime(run.seconds);
    }
    // Uses the body phase rather than the whole run, whose other steps would lower the average.
    // For 64 MiB, 67,108,864 bytes in 3.36 s make about 19,973 bytes per millisecond, which is
    // 0.14 % below a limit of 20,000.
    const double average = static_cast<double>(mib * kMiB) / (run.display.BodySeconds() * 1000.0);
    state.counters["limit_B_per_ms"] = limit;
    state.counters["average_B_per_ms"] = average;
    state.counters["deviation_pct"] = (average - limit) / limit * 100.0;
    g_figures["limit_deviation"].mibPerSecond = (average - limit) / limit * 100.0;
}

// The summary looks up the sizes 64 and 512 by name, so other sizes here would leave its figures
// as nan.
BENCHMARK(BM_EngineDownload)->Arg(64)->Arg(512)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EngineDownloadDigest)->Arg(512)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CurlTool)
    ->Args({ 512, 0 })
    ->Args({ 512, 1 })
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EngineRateLimit)->Args({ 64, 20000 })->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Takes the library's own options out of argv first; what is left counts as unrecognized and
    // ends the program.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    const auto figure = [](const std::string& name) {
        const auto it = g_figures.find(name);
        // A benchmark left out by a filter has no entry. The nan carries through the ratios, so
        // the summary shows a missing figure as such and not as zero.
        return it == g_figures.end() ? std::nan("") : it->second.mibPerSecond;
    };
    const double engine = figure("engine/512");
    const double curl = figure("curl/512");
    const double curlSynced = figure("curl_synced/512");
    std::printf("\nSummary\n");
    std::printf("  512 MiB (mean of the runs): engine %.0f MiB/s, curl tool %.0f MiB/s, ratio %.2f (goal >= 0.80)\n",
        engine, curl, engine / curl);
    std::printf("  the same with the curl tool's file synced to disk as the engine's is: %.0f MiB/s, ratio %.2f\n",
        curlSynced, engine / curlSynced);
    std::printf("  the engine making the file's SHA-256 as the bytes arrive (a server with SHA256SUMS): %.0f MiB/s\n",
        figure("engine_digest/512"));
    std::printf("  peak RSS growth: %.1f MiB for 64 MiB, %.1f MiB for 512 MiB (flat: no growth with size)\n",
        figure("engine_rss/64"), figure("engine_rss/512"));
    // The sign is printed too: a minus means the average stayed below the limit.
    std::printf("  bandwidth limit: average %+.1f %% off the limit (goal within 5 %%)\n", figure("limit_deviation"));
    return 0;
}
