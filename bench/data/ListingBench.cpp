// The command line's listing of the catalogue as whole processes, against mdb-export of the
// same three tables (T7SYS, CommonSTR, constSTR: three processes one after the other), on
// installations made by code with 1,000, 5,000, 20,000 and 100,000 entries. The source
// folder holds both variants of every entry, the installed folder both variants of one
// entry in forty. The same listing also runs without an installed folder, without a
// source and with a source that holds the marker file alone.
//
// The commands of a row run in turn, one of each then the next round, each process pinned
// to the processors given (0 and 1 by default), and each figure is the median of the rounds;
// a ratio is the median of the rounds' ratios. Times are wall times of the whole process
// (for mdb-export, of its three processes), and their processor times. --before PATH runs
// another build's command line in the same rounds, for a comparison under the same load.
//
//   t7_listing_bench [--cli PATH] [--before PATH] [--rounds N] [--entries N[,N...]] [--cpus LIST]
//   t7_listing_bench --make-installation DIR N [--no-installed] [--no-source] [--empty-source]
//
// The second form makes one installation and exits (data folder DIR/DB), to time or trace
// the command line on it by hand: t7helper-cli --data-dir DIR/DB list --catalogue.

#include "CJet4Writer.h"
#include "SuiteDatabase.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kFirstEntry = 11;
constexpr int kInstalledEvery = 40;

struct Layout
{
    bool bInstalled = true; // the data folder has its CHM folder
    bool bSource = true; // the configuration names a source folder
    bool bEmptySource = false; // the source holds the marker file alone
};

void WriteFile(const std::string& path, const std::string& content)
{
    std::ofstream(path, std::ios::binary) << content;
}

bool MakeInstallation(const std::string& root, int nEntries, const Layout& layout)
{
    const std::string dataDir = root + "/DB";
    const std::string d = SuiteDatabaseDescription(kFirstEntry, nEntries);
    std::error_code ignored;
    fs::create_directories(dataDir, ignored);
    if (layout.bInstalled)
        fs::create_directories(dataDir + "/CHM", ignored);
    std::string error;
    if (!jet4::WriteDescription(d, dataDir + "/TRVT_T7MGR.mdb", error)) {
        std::fprintf(stderr, "cannot write the database: %s\n", error.c_str());
        return false;
    }
    const std::string source = root + "/Documentation";
    if (layout.bSource) {
        fs::create_directories(source, ignored);
        WriteFile(source + "/T7I10T10.chm", "marker");
    }
    for (int n = kFirstEntry; n < kFirstEntry + nEntries; ++n) {
        const std::string base = "T7H" + std::to_string(n);
        for (const char* ending : { ".chm", "_eng.chm" }) {
            if (layout.bSource && !layout.bEmptySource)
                WriteFile(source + "/" + base + ending, "help");
            if (layout.bInstalled && (n - kFirstEntry) % kInstalledEvery == 0)
                WriteFile(dataDir + "/CHM/" + base + ending, "help");
        }
    }
    WriteFile(dataDir + "/trovent.ini",
        "[SYSTEM]\r\nLANG=1\r\n" + (layout.bSource ? "[DIR]\r\nHELPSOURCE=" + source + "\r\n" : std::string()));
    return true;
}

// One command of a measurement: its arguments; its output goes nowhere.
using Command = std::vector<std::string>;

std::vector<int> g_cpus = { 0, 1 };

struct Times
{
    double wall = 0;
    double cpu = 0; // user and system, of the processes and the children they waited for
};

// Runs the commands one after the other, each pinned to g_cpus; the times of all, or
// nullopt when one could not run or failed.
std::optional<Times> RunSeconds(const std::vector<Command>& commands)
{
    Times times;
    const auto start = std::chrono::steady_clock::now();
    for (const Command& command : commands) {
        const pid_t child = ::fork();
        if (child < 0)
            return std::nullopt;
        if (child == 0) {
            cpu_set_t set;
            CPU_ZERO(&set);
            for (const int cpu : g_cpus)
                CPU_SET(cpu, &set);
            ::sched_setaffinity(0, sizeof set, &set);
            const int null = ::open("/dev/null", O_RDWR);
            ::dup2(null, 1);
            ::dup2(null, 2);
            std::vector<char*> argv;
            for (const std::string& argument : command)
                argv.push_back(const_cast<char*>(argument.c_str()));
            argv.push_back(nullptr);
            ::execvp(argv[0], argv.data());
            ::_exit(127);
        }
        int status = 0;
        rusage usage {};
        if (::wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
            return std::nullopt;
        for (const timeval& t : { usage.ru_utime, usage.ru_stime })
            times.cpu += static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    }
    times.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return times;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

struct Measured
{
    std::vector<double> seconds; // wall
    std::vector<double> cpuSeconds;
    double Median() const { return ::Median(seconds); }
    double CpuMedian() const { return ::Median(cpuSeconds); }
};

// The rounds of a row: each command once per round, in the order given.
std::optional<std::vector<Measured>> MeasureInTurn(const std::vector<std::vector<Command>>& runs, int nRounds)
{
    std::vector<Measured> measured(runs.size());
    for (const auto& run : runs) {
        if (!RunSeconds(run)) // warm-up: the files in the page cache
            return std::nullopt;
    }
    for (int round = 0; round < nRounds; ++round) {
        for (std::size_t i = 0; i < runs.size(); ++i) {
            const auto times = RunSeconds(runs[i]);
            if (!times)
                return std::nullopt;
            measured[i].seconds.push_back(times->wall);
            measured[i].cpuSeconds.push_back(times->cpu);
        }
    }
    return measured;
}

// The median over the rounds of a / b.
double RatioMedian(const std::vector<double>& a, const std::vector<double>& b)
{
    std::vector<double> ratios;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
        ratios.push_back(a[i] / b[i]);
    return Median(ratios);
}

bool HasProgram(const std::string& name)
{
    const char* path = std::getenv("PATH");
    std::stringstream folders(path ? path : "");
    std::string folder;
    while (std::getline(folders, folder, ':')) {
        if (!folder.empty() && ::access((folder + "/" + name).c_str(), X_OK) == 0)
            return true;
    }
    return false;
}

std::string DefaultCli()
{
    std::error_code error;
    const fs::path self = fs::read_symlink("/proc/self/exe", error);
    return (self.parent_path().parent_path() / "bin" / "t7helper-cli").string();
}

std::vector<int> ParseList(const std::string& text)
{
    std::vector<int> values;
    std::stringstream in(text);
    std::string item;
    while (std::getline(in, item, ','))
        values.push_back(std::atoi(item.c_str()));
    return values;
}

// The figures of one row: the listing (at first), mdb-export (at anchor, when there) and
// the listings without a folder after it, each of them over the listing with everything there.
void PrintRow(const char* label, int nEntries, bool bCpu, const std::vector<Measured>& m, std::size_t first,
    std::optional<std::size_t> anchor)
{
    auto ms = [&](std::size_t i) { return 1000 * (bCpu ? m[i].CpuMedian() : m[i].Median()); };
    auto ratio = [&](std::size_t a, std::size_t b) {
        return bCpu ? RatioMedian(m[a].cpuSeconds, m[b].cpuSeconds) : RatioMedian(m[a].seconds, m[b].seconds);
    };
    std::printf(
        "%-7s %9d %5s %11.1f %9.2f ", label, nEntries, bCpu ? "cpu" : "wall", ms(first), 1000 * ms(first) / nEntries);
    if (anchor)
        std::printf("%13.1f %9.2f ", ms(*anchor), ratio(first, *anchor));
    else
        std::printf("%13s %9s ", "-", "-");
    std::printf("%15.1f %9.2f %12.1f %9.2f %15.1f %9.2f\n", ms(first + 1), ratio(first + 1, first), ms(first + 2),
        ratio(first + 2, first), ms(first + 3), ratio(first + 3, first));
}

int Usage()
{
    std::fprintf(stderr,
        "usage: t7_listing_bench [--cli PATH] [--before PATH] [--rounds N] [--entries N[,N...]] [--cpus LIST]\n"
        "       t7_listing_bench --make-installation DIR N [--no-installed] [--no-source] [--empty-source]\n");
    return 2;
}

int MakeOne(int argc, char** argv)
{
    if (argc < 4)
        return Usage();
    Layout layout;
    for (int i = 4; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--no-installed")
            layout.bInstalled = false;
        else if (option == "--no-source")
            layout.bSource = false;
        else if (option == "--empty-source")
            layout.bEmptySource = true;
        else
            return Usage();
    }
    return MakeInstallation(argv[2], std::atoi(argv[3]), layout) ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc >= 2 && std::string(argv[1]) == "--make-installation")
        return MakeOne(argc, argv);
    std::string cli = DefaultCli();
    std::string before;
    int nRounds = 5;
    std::vector<int> sizes = { 1000, 5000, 20000, 100000 };
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (i + 1 >= argc)
            return Usage();
        const std::string value = argv[++i];
        if (option == "--cli")
            cli = value;
        else if (option == "--before")
            before = value;
        else if (option == "--rounds")
            nRounds = std::max(1, std::atoi(value.c_str()));
        else if (option == "--entries")
            sizes = ParseList(value);
        else if (option == "--cpus")
            g_cpus = ParseList(value);
        else
            return Usage();
    }
    std::vector<std::pair<const char*, std::string>> clis = { { "listing", cli } };
    if (!before.empty())
        clis.emplace_back("before", before);
    for (const auto& [label, path] : clis) {
        if (::access(path.c_str(), X_OK) != 0) {
            std::fprintf(stderr, "t7_listing_bench: no command line at %s\n", path.c_str());
            return 1;
        }
    }
    const bool bAnchor = HasProgram("mdb-export");
    char pattern[] = "/tmp/t7-listing-bench-XXXXXX";
    if (!::mkdtemp(pattern))
        return 1;
    const std::string root = pattern;

    std::printf("list --catalogue as whole processes, pinned to processors");
    for (const int cpu : g_cpus)
        std::printf(" %d", cpu);
    std::printf("; medians of %d rounds in turn; ratios: the listing's time over the other's\n", nRounds);
    std::printf("%-7s %9s %5s %11s %9s %13s %9s %15s %9s %12s %9s %15s %9s\n", "", "entries", "time", "listing_ms",
        "us/entry", "mdb-export_ms", "ratio", "no_installed_ms", "ratio", "no_source_ms", "ratio", "empty_source_ms",
        "ratio");
    int status = 0;
    for (const int nEntries : sizes) {
        const std::string with = root + "/with-" + std::to_string(nEntries);
        const std::string noInstalled = root + "/no-installed-" + std::to_string(nEntries);
        const std::string noSource = root + "/no-source-" + std::to_string(nEntries);
        const std::string emptySource = root + "/empty-source-" + std::to_string(nEntries);
        if (!MakeInstallation(with, nEntries, {}) || !MakeInstallation(noInstalled, nEntries, { false, true, false })
            || !MakeInstallation(noSource, nEntries, { true, false, false })
            || !MakeInstallation(emptySource, nEntries, { true, true, true })) {
            status = 1;
            break;
        }
        std::vector<std::vector<Command>> runs;
        for (const auto& [label, path] : clis) {
            for (const std::string& installation : { with, noInstalled, noSource, emptySource })
                runs.push_back({ { path, "--data-dir", installation + "/DB", "list", "--catalogue" } });
        }
        std::optional<std::size_t> anchor;
        if (bAnchor) {
            const std::string database = with + "/DB/TRVT_T7MGR.mdb";
            anchor = runs.size();
            runs.push_back({ { "mdb-export", database, "T7SYS" }, { "mdb-export", database, "CommonSTR" },
                { "mdb-export", database, "constSTR" } });
        }
        const auto measured = MeasureInTurn(runs, nRounds);
        if (!measured) {
            std::fprintf(stderr, "t7_listing_bench: a command failed at %d entries\n", nEntries);
            status = 1;
            break;
        }
        for (std::size_t k = 0; k < clis.size(); ++k) {
            for (const bool bCpu : { false, true })
                PrintRow(clis[k].first, nEntries, bCpu, *measured, 4 * k, anchor);
        }
        std::fflush(stdout);
        std::error_code ignored;
        for (const std::string& folder : { with, noInstalled, noSource, emptySource })
            fs::remove_all(folder, ignored);
    }
    std::error_code ignored;
    fs::remove_all(root, ignored);
    return status;
}
