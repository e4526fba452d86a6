// Copies of help files next to the cp tool on the same files and folder: a run of many
// files (Copy all) against cp followed by one sync, over the files of the run before and
// into empty folders, and one large file against cp alone
// and against cp and sync (our copy is on the disk when it returns; cp's is not).
// Each iteration times both, one after the other, so that the ratio holds while the
// machine's speed drifts; speed_vs_cp is cp's time over ours (1.0: as fast as cp).
//
// The files go to T7_COPY_BENCH_DIR (default: copy-bench-data beside the program, in the
// build folder on a disk rather than on a tmpfs /tmp; a folder on btrfs or XFS shows the
// copies as clones). T7_COPY_BENCH_MB sets the size of
// the many-file run (default 201 MiB in 201 files), T7_COPY_BENCH_LARGE_MB the large file
// (default 256).
// "t7_copy_bench --copy-all SRC DST" copies once and exits, to time it as a process.

#include "core/catalogue/HelpFileOperations.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kMiB = 1024 * 1024;

std::size_t FromEnvironment(const char* name, std::size_t fallback)
{
    const char* value = std::getenv(name);
    return value && std::atol(value) > 0 ? static_cast<std::size_t>(std::atol(value)) : fallback;
}

fs::path DataFolder()
{
    const char* value = std::getenv("T7_COPY_BENCH_DIR");
    if (value && *value)
        return fs::absolute(value);
    std::error_code error;
    const fs::path program = fs::read_symlink("/proc/self/exe", error);
    return (error ? fs::current_path() : program.parent_path()) / "copy-bench-data";
}

void WriteFile(const fs::path& path, std::size_t size, unsigned seed)
{
    std::vector<char> block(kMiB);
    for (std::size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<char>((i * 31 + seed) % 251);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    for (std::size_t left = size; left > 0;) {
        const std::size_t n = std::min(left, block.size());
        out.write(block.data(), static_cast<std::streamsize>(n));
        left -= n;
    }
}

// A source folder of help files, and the two target folders, made once per benchmark.
struct Folders
{
    fs::path source, ours, theirs;

    Folders(const std::string& name, std::size_t files, std::size_t bytes)
    {
        const fs::path root = DataFolder() / name;
        fs::remove_all(root);
        source = root / "source";
        ours = root / "t7";
        theirs = root / "cp";
        for (const fs::path& folder : { source, ours, theirs })
            fs::create_directories(folder);
        for (std::size_t i = 0; i < files; ++i) {
            char file[32];
            std::snprintf(file, sizeof file, "T7I%03zuT10.chm", i);
            // Sizes vary a little around the mean, as help files do.
            const std::size_t mean = bytes / files;
            WriteFile(source / file, mean / 2 + (mean * (i % 7)) / 6, static_cast<unsigned>(i));
        }
    }
    ~Folders() { fs::remove_all(source.parent_path()); }
};

double Seconds(const std::chrono::steady_clock::time_point& start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double TimeCommand(const std::string& command)
{
    const auto start = std::chrono::steady_clock::now();
    if (std::system(command.c_str()) != 0)
        std::fprintf(stderr, "failed: %s\n", command.c_str());
    return Seconds(start);
}

bool CopyAll(const fs::path& source, const fs::path& target)
{
    bool ok = true;
    for (const HelpFileResult& result : CopyAllFromSource(source, target, nullptr))
        ok = ok && result.ok;
    return ok;
}

// Empties both target folders, for a run into folders without the files.
void EmptyTargets(const Folders& folders)
{
    for (const fs::path& folder : { folders.ours, folders.theirs }) {
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
}

void Compare(benchmark::State& state, const Folders& folders, const std::string& theirs, std::size_t bytes,
    bool emptyFirst = false)
{
    double ourTotal = 0;
    double theirTotal = 0;
    for (auto _ : state) {
        if (emptyFirst)
            EmptyTargets(folders);
        // Nothing of the other's left to write back while one is timed.
        std::system("sync");
        theirTotal += TimeCommand(theirs);
        std::system("sync");
        const auto start = std::chrono::steady_clock::now();
        if (!CopyAll(folders.source, folders.ours))
            state.SkipWithError("a copy failed");
        const double ours = Seconds(start);
        ourTotal += ours;
        state.SetIterationTime(ours);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
    state.counters["theirs_s"] = theirTotal / static_cast<double>(state.iterations());
    state.counters["speed_vs_cp"] = ourTotal > 0 ? theirTotal / ourTotal : 0;
}

// cp of the source's files into cp's folder.
std::string CpCommand(const Folders& folders)
{
    return "cp -r " + folders.source.string() + "/. " + folders.theirs.string() + "/";
}

void BM_ManyFilesVsCpAndSync(benchmark::State& state)
{
    const std::size_t files = 201;
    const std::size_t bytes = FromEnvironment("T7_COPY_BENCH_MB", files) * kMiB;
    const Folders folders("many", files, bytes);
    Compare(state, folders, CpCommand(folders) + " && sync", bytes);
}

// The same into folders without the files, as a first installation is.
void BM_ManyNewFilesVsCpAndSync(benchmark::State& state)
{
    const std::size_t files = 201;
    const std::size_t bytes = FromEnvironment("T7_COPY_BENCH_MB", files) * kMiB;
    const Folders folders("many-new", files, bytes);
    Compare(state, folders, CpCommand(folders) + " && sync", bytes, true);
}

void BM_LargeFileVsCp(benchmark::State& state)
{
    const std::size_t bytes = FromEnvironment("T7_COPY_BENCH_LARGE_MB", 256) * kMiB;
    const Folders folders("large", 1, bytes * 2); // the one file is mean / 2 bytes
    Compare(state, folders, CpCommand(folders), bytes);
}

// The same file against cp made as durable as our copy.
void BM_LargeFileVsCpAndSync(benchmark::State& state)
{
    const std::size_t bytes = FromEnvironment("T7_COPY_BENCH_LARGE_MB", 256) * kMiB;
    const Folders folders("large", 1, bytes * 2);
    Compare(state, folders, CpCommand(folders) + " && sync", bytes);
}

BENCHMARK(BM_ManyFilesVsCpAndSync)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ManyNewFilesVsCpAndSync)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LargeFileVsCp)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LargeFileVsCpAndSync)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && std::string(argv[1]) == "--copy-all")
        return CopyAll(argv[2], argv[3]) ? 0 : 1;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
