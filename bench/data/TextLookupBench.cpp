// Text lookups on a large database: every lookup runs one query, as the program does.
// The database has "CommonSTR" with 50,000 rows and "T7SYS" with 10,000 rows, among
// them a help catalogue of 1,000 entries. Each case runs with the engine's row locator
// in this process ("locator"), with a table scan per query ("scan"), and as the program
// runs it, the locator engine in its child process ("child"): the difference between
// "child" and "locator" is the cost of the process boundary.
//
//   Lookup/CommonSTR, Lookup/T7SYS   lookups of random numbers on an open database
//   SetupPass                         open the database, then the lookups of a set-up
//                                     pass over the 1,000-entry catalogue: the window
//                                     texts, the variant labels, the range and, per
//                                     entry, its name and base file name (2,024 lookups),
//                                     asked for together (CTextLookup::GetTexts,
//                                     CHelpCatalogue::GetHelpEntries) as the program does
//   SetupPassOneByOne                 the same lookups one at a time
//   PassOnOpen                        the lookups of SetupPass on a database opened once,
//                                     as the window's set-up pass runs them: the helper
//                                     was started when the program opened the database,
//                                     so the pass pays for the lookups alone
//   (the set-up passes also count cpu_ms_with_helper: the CPU time of a pass in this
//   process and in the helper, the figure to compare on a loaded machine)
//   Open/<engine>                     open the database and run the first lookup (the
//                                     child: start the helper, which opens the file)
//   Restart/child                     the lookup after the child was killed: a new
//                                     child, the file opened again, the lookup

#include "CJet4Writer.h"
#include "core/catalogue/CHelpCatalogue.h"
#include "core/data/CADODatabase.h"
#include "core/data/CChildProcessEngine.h"
#include "core/data/CMdbEngine.h"
#include "core/data/CTextLookup.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kCommonRows = 50000;
constexpr int kSystemRows = 10000;
constexpr int kFirstEntry = 11;
constexpr int kEntries = 1000;

const int kWindowTexts[] = { 1003, 1016, 1017, 1026, 19000, 19001, 19002, 19003, 19010, 19011, 19020, 19031, 19032,
    19033, 19034, 19050, 19300, 19301, 19302, 1013 };

class BenchDatabase
{
public:
    BenchDatabase()
    {
        char pattern[] = "/tmp/t7bench-XXXXXX";
        m_dir = ::mkdtemp(pattern);
        m_path = m_dir + "/TRVT_T7MGR.mdb";
        std::string description = "table CommonSTR\ncolumn ID long\ncolumn Name text 64\ncolumn L0 memo\n"
                                  "column L1 memo\ncolumn L2 memo\n";
        description.reserve(16 << 20);
        // The window texts keep their numbers; the rest fill the table around them.
        for (const int number : kWindowTexts)
            description += Row(number);
        for (int i = 0, number = 100000; i < kCommonRows - static_cast<int>(std::size(kWindowTexts)); ++i)
            description += Row(number++);
        description += "table constSTR\ncolumn ID long\ncolumn Name text 64\ncolumn L0 text 255\ncolumn L1 text 255\n"
                       "column L2 text 255\nrow 10100, \"v0\", \"Deutsch\", \"German\", \"Allemand\"\n"
                       "row 10101, \"v1\", \"Englisch\", \"English\", \"Anglais\"\n";
        description += "table T7SYS\ncolumn ID long\ncolumn V1 text 255\ncolumn V2 text 255\n";
        description += "row 90001, \"" + std::to_string(kFirstEntry) + "\", NULL\n";
        description += "row 90002, \"" + std::to_string(kFirstEntry + kEntries - 1) + "\", NULL\n";
        for (int n = kFirstEntry; n < kFirstEntry + kEntries; ++n) {
            description += "row " + std::to_string(90000 + n) + ", \"Help document " + std::to_string(n) + "\", \"T7I"
                + std::to_string(n) + "\"\n";
        }
        for (int i = 0; i < kSystemRows - kEntries - 2; ++i)
            description += "row " + std::to_string(200000 + i) + ", \"value " + std::to_string(i) + "\", \"x\"\n";
        std::string error;
        if (!jet4::WriteDescription(description, m_path, error)) {
            std::fprintf(stderr, "cannot write the benchmark database: %s\n", error.c_str());
            std::exit(1);
        }
    }
    ~BenchDatabase() { std::filesystem::remove_all(m_dir); }

    const std::string& Path() const { return m_path; }

private:
    static std::string Row(int number)
    {
        const std::string n = std::to_string(number);
        return "row " + n + ", \"TEXT_" + n + "\", \"Deutscher Text Nummer " + n + "\", \"English text number " + n
            + "\", \"Texte français numéro " + n + "\"\n";
    }

    std::string m_dir;
    std::string m_path;
};

const BenchDatabase& Database()
{
    static const BenchDatabase database;
    return database;
}

enum class Kind { Locator, Scan, Child };

const char* Name(Kind kind)
{
    return kind == Kind::Locator ? "locator" : kind == Kind::Scan ? "scan" : "child";
}

DatabaseEngineFactory Engine(Kind kind)
{
    if (kind == Kind::Child)
        return [] { return std::make_unique<CChildProcessEngine>(); };
    const bool bLocator = kind == Kind::Locator;
    return [bLocator] { return std::make_unique<CMdbEngine>(CMdbEngine::Options { bLocator }); };
}

void Lookup(benchmark::State& state, Kind kind, bool bCommon)
{
    CADODatabase database(Engine(kind));
    if (!database.OpenFile(Database().Path())) {
        state.SkipWithError("cannot open the database");
        return;
    }
    CTextLookup texts(database, 1);
    std::mt19937 random(42);
    std::uniform_int_distribution<int> common(100000, 100000 + kCommonRows - 100);
    std::uniform_int_distribution<int> system(kFirstEntry, kFirstEntry + kEntries - 1);
    texts.GetCommonText(1003); // the locators are built on first use
    texts.GetSystemText(90001, 1);
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::string text
            = bCommon ? texts.GetCommonText(common(random)) : texts.GetSystemText(90000 + system(random), 2);
        bytes += text.size();
        benchmark::DoNotOptimize(text);
    }
    state.counters["lookups/s"]
        = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    if (bytes == 0)
        state.SkipWithError("lookups found nothing");
}

// The set-up pass's lookups one at a time; returns how many.
std::size_t SetupOneByOne(const CTextLookup& texts, int& first, int& last)
{
    std::size_t nLookups = 0;
    for (const int number : kWindowTexts) {
        benchmark::DoNotOptimize(texts.GetCommonText(number));
        ++nLookups;
    }
    benchmark::DoNotOptimize(texts.GetConstText(10100));
    benchmark::DoNotOptimize(texts.GetConstText(10101));
    first = texts.GetSystemValue(90001);
    last = texts.GetSystemValue(90002);
    nLookups += 4;
    for (int n = first; n <= last; ++n) {
        benchmark::DoNotOptimize(texts.GetSystemText(90000 + n, 2));
        benchmark::DoNotOptimize(texts.GetSystemText(90000 + n, 1));
        nLookups += 2;
    }
    return nLookups;
}

// The same lookups in two batches: the window's texts and the range, then the entries.
std::size_t SetupBatched(const CTextLookup& texts, int& first, int& last)
{
    using Query = CTextLookup::Query;
    std::vector<Query> queries;
    for (const int number : kWindowTexts)
        queries.push_back(Query::Localized(1, number));
    queries.push_back(Query::Localized(9, 10100));
    queries.push_back(Query::Localized(9, 10101));
    queries.push_back(Query::System(90001, 1));
    queries.push_back(Query::System(90002, 1));
    const auto answers = texts.GetTexts(queries);
    benchmark::DoNotOptimize(answers);
    first = std::atoi(answers[answers.size() - 2].strText.c_str());
    last = std::atoi(answers.back().strText.c_str());
    const auto entries = CHelpCatalogue(texts).GetHelpEntries(first, last);
    benchmark::DoNotOptimize(entries);
    return queries.size() + 2 * entries.size();
}

// CPU seconds of this process and of its children that have ended (helpers are reaped
// when their engine goes, so a pass's helper counts once its database is closed).
double CpuSeconds()
{
    double seconds = 0;
    for (const int who : { RUSAGE_SELF, RUSAGE_CHILDREN }) {
        rusage usage {};
        ::getrusage(who, &usage);
        for (const timeval& t : { usage.ru_utime, usage.ru_stime })
            seconds += static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    }
    return seconds;
}

void SetupPass(benchmark::State& state, Kind kind, bool bBatched)
{
    std::size_t nLookups = 0;
    const double cpuBefore = CpuSeconds();
    for (auto _ : state) {
        CADODatabase database(Engine(kind));
        if (!database.OpenFile(Database().Path())) {
            state.SkipWithError("cannot open the database");
            return;
        }
        CTextLookup texts(database, 1);
        int first = 0;
        int last = 0;
        nLookups = bBatched ? SetupBatched(texts, first, last) : SetupOneByOne(texts, first, last);
        if (last - first + 1 != kEntries)
            state.SkipWithError("catalogue range not found");
    }
    state.counters["lookups"] = static_cast<double>(nLookups);
    // Both processes' work, which wall time on a busy machine does not tell.
    state.counters["cpu_ms_with_helper"] = 1000 * (CpuSeconds() - cpuBefore)
        / static_cast<double>(std::max<benchmark::IterationCount>(1, state.iterations()));
}

// CPU seconds of a running process, from its stat file; 0 when it cannot be read.
double ProcessCpuSeconds(pid_t pid)
{
    std::FILE* file = std::fopen(("/proc/" + std::to_string(pid) + "/stat").c_str(), "r");
    if (!file)
        return 0;
    char line[1024] = {};
    const bool bRead = std::fgets(line, sizeof line, file) != nullptr;
    std::fclose(file);
    // The fields after the command's name, which ends at the last ')': utime and stime
    // are the 12th and 13th of them.
    const char* p = bRead ? std::strrchr(line, ')') : nullptr;
    if (!p)
        return 0;
    unsigned long ticks[2] = {};
    if (std::sscanf(p + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu", &ticks[0], &ticks[1]) != 2)
        return 0;
    return static_cast<double>(ticks[0] + ticks[1]) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

void PassOnOpen(benchmark::State& state, Kind kind)
{
    CChildProcessEngine* pChild = nullptr;
    const DatabaseEngineFactory engine = Engine(kind);
    CADODatabase database([&] {
        auto created = engine();
        pChild = dynamic_cast<CChildProcessEngine*>(created.get());
        return created;
    });
    if (!database.OpenFile(Database().Path())) {
        state.SkipWithError("cannot open the database");
        return;
    }
    CTextLookup texts(database, 1);
    texts.GetCommonText(1003); // the locators are built on first use
    texts.GetSystemText(90001, 1);
    auto helperCpu = [&] { return pChild ? ProcessCpuSeconds(pChild->GetChildProcessId()) : 0.0; };
    const double cpuBefore = CpuSeconds() + helperCpu();
    std::size_t nLookups = 0;
    for (auto _ : state) {
        int first = 0;
        int last = 0;
        nLookups = SetupBatched(texts, first, last);
        if (last - first + 1 != kEntries)
            state.SkipWithError("catalogue range not found");
    }
    state.counters["lookups"] = static_cast<double>(nLookups);
    state.counters["cpu_ms_with_helper"] = 1000 * (CpuSeconds() + helperCpu() - cpuBefore)
        / static_cast<double>(std::max<benchmark::IterationCount>(1, state.iterations()));
}

void Open(benchmark::State& state, Kind kind)
{
    for (auto _ : state) {
        CADODatabase database(Engine(kind));
        if (!database.OpenFile(Database().Path())) {
            state.SkipWithError("cannot open the database");
            return;
        }
        CTextLookup texts(database, 1);
        benchmark::DoNotOptimize(texts.GetCommonText(1003));
    }
}

void Restart(benchmark::State& state)
{
    CChildProcessEngine* pEngine = nullptr;
    CADODatabase database([&] {
        auto engine = std::make_unique<CChildProcessEngine>();
        pEngine = engine.get();
        return engine;
    });
    if (!database.OpenFile(Database().Path())) {
        state.SkipWithError("cannot open the database");
        return;
    }
    CTextLookup texts(database, 1);
    for (auto _ : state) {
        state.PauseTiming();
        ::kill(pEngine->GetChildProcessId(), SIGKILL);
        ::usleep(2000); // gone before the lookup
        state.ResumeTiming();
        if (texts.GetCommonText(1003).empty())
            state.SkipWithError("the lookup after the restart failed");
    }
}

void Register()
{
    for (const Kind kind : { Kind::Locator, Kind::Scan, Kind::Child }) {
        const std::string engine = Name(kind);
        auto* common = benchmark::RegisterBenchmark(
            ("Lookup/CommonSTR/" + engine).c_str(), [kind](benchmark::State& state) { Lookup(state, kind, true); });
        auto* system = benchmark::RegisterBenchmark(
            ("Lookup/T7SYS/" + engine).c_str(), [kind](benchmark::State& state) { Lookup(state, kind, false); });
        auto* setup = benchmark::RegisterBenchmark(
            ("SetupPass/" + engine).c_str(), [kind](benchmark::State& state) { SetupPass(state, kind, true); });
        auto* setupOneByOne = benchmark::RegisterBenchmark(("SetupPassOneByOne/" + engine).c_str(),
            [kind](benchmark::State& state) { SetupPass(state, kind, false); });
        auto* passOnOpen = benchmark::RegisterBenchmark(
            ("PassOnOpen/" + engine).c_str(), [kind](benchmark::State& state) { PassOnOpen(state, kind); });
        // Wall time: the child's work does not show in this process's CPU time.
        for (auto* b : { common, system, setup, setupOneByOne, passOnOpen })
            b->Unit(benchmark::kMillisecond)->UseRealTime();
        if (kind == Kind::Scan) {
            // A scan per lookup is slow; a few rounds tell enough.
            common->Iterations(20);
            system->Iterations(50);
            setup->Iterations(1);
            setupOneByOne->Iterations(1);
            passOnOpen->Iterations(1);
        } else {
            benchmark::RegisterBenchmark(
                ("Open/" + engine).c_str(), [kind](benchmark::State& state) { Open(state, kind); })
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
        }
    }
    benchmark::RegisterBenchmark("Restart/child", Restart)->Unit(benchmark::kMillisecond)->UseRealTime();
}

} // namespace

int main(int argc, char** argv)
{
    Register();
    benchmark::Initialize(&argc, argv);
    Database(); // written before any timing
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
