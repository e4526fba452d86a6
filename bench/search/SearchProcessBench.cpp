// The command line's search as whole processes, as a script or a user runs it: a search for
// a rare word against `t7helper-cli status` on installations of 40 and 800 help files (the
// goal: at most 1.5 times status, the same at both sizes), and against recoll's recollq on
// the same 500 files (Debian's recoll, whose CHM filter needs python3-chm; left out with a
// message where it is missing). Then the recall of both on the same words: words as they
// are, without their accents, in another form, and Greek ones without their stress marks.
//
// The help files are those of t7_search_bench (bench-data/search-help, made by it first),
// linked into each installation, with the demo database beside them. Each command runs
// once per round, in turn; a figure is the median of the rounds, a ratio the median of the
// rounds' ratios. --before PATH runs another build's command line in the same rounds (its
// own index in its own cache), for figures before and after a change under the same load.
//
//   t7_search_process_bench [--cli PATH] [--before PATH] [--rounds N]

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kCollectionFiles = 500;

struct Process
{
    std::vector<std::string> arguments;
    std::vector<std::string> environment; // NAME=value, added to this process's
};

struct Ran
{
    double dSeconds = 0;
    std::string output; // stdout and stderr
};

// Runs one process to its end; nullopt when it cannot start or fails.
std::optional<Ran> Run(const Process& process, bool bKeepOutput = false)
{
    int pipeFds[2] = { -1, -1 };
    if (bKeepOutput && ::pipe(pipeFds) != 0)
        return std::nullopt;
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = ::fork();
    if (child < 0)
        return std::nullopt;
    if (child == 0) {
        const int out = bKeepOutput ? pipeFds[1] : ::open("/dev/null", O_WRONLY);
        ::dup2(out, 1);
        ::dup2(out, 2);
        for (const std::string& variable : process.environment)
            ::putenv(const_cast<char*>(variable.c_str()));
        std::vector<char*> argv;
        for (const std::string& argument : process.arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    Ran ran;
    if (bKeepOutput) {
        ::close(pipeFds[1]);
        char buffer[65536];
        for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;)
            ran.output.append(buffer, static_cast<std::size_t>(n));
        ::close(pipeFds[0]);
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    ran.dSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return ran;
}

double Median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

bool HasProgram(const std::string& name)
{
    for (const char* folder : { "/usr/bin", "/bin", "/usr/local/bin" }) {
        if (::access((std::string(folder) + "/" + name).c_str(), X_OK) == 0)
            return true;
    }
    return false;
}

// One installation: the demo database and nFiles help files linked from the collection.
std::string MakeInstallation(const fs::path& root, const fs::path& collection, const fs::path& demo, int nFiles)
{
    const fs::path data = root / "DB";
    fs::remove_all(root);
    fs::create_directories(data / "CHM");
    for (const char* name : { "TRVT_T7MGR.mdb", "trovent.ini" })
        fs::copy_file(demo / name, data / name);
    for (int n = 0; n < nFiles; ++n) {
        char source[32];
        char target[40];
        std::snprintf(source, sizeof source, "HELP%03d.chm", n % kCollectionFiles);
        std::snprintf(target, sizeof target, "HELP%03d-%d.chm", n % kCollectionFiles, n / kCollectionFiles);
        std::error_code error;
        fs::create_hard_link(collection / source, data / "CHM" / target, error);
        if (error)
            fs::copy_file(collection / source, data / "CHM" / target);
    }
    return data.string();
}

// The search of one build of the command line on one installation, with its own cache.
Process Search(const std::string& strCli, const std::string& strData, const fs::path& cache, const std::string& word,
    bool bJson = false)
{
    Process process { { strCli, "--data-dir", strData, "search", "--quiet", word },
        { "XDG_CACHE_HOME=" + cache.string() } };
    if (bJson) {
        for (const char* argument : { "--json", "--limit", "1000000" })
            process.arguments.emplace_back(argument);
    }
    return process;
}

// Topics found: the JSON hits, or recollq's "N results".
long CountFound(const std::optional<Ran>& ran, bool bRecoll)
{
    if (!ran)
        return -1;
    if (!bRecoll) {
        long n = 0;
        for (std::size_t at = 0; (at = ran->output.find("\"path\":", at)) != std::string::npos; ++at)
            ++n;
        return n;
    }
    const std::size_t at = ran->output.find(" results");
    if (at == std::string::npos)
        return 0;
    const std::size_t begin = ran->output.rfind('\n', at);
    return std::atol(ran->output.c_str() + (begin == std::string::npos ? 0 : begin + 1));
}

// Words of the collection read from an index of this build (its titles), each once.
std::vector<std::string> IndexedWords(const fs::path& cache)
{
    std::vector<std::string> words;
    for (const auto& entry : fs::recursive_directory_iterator(cache)) {
        if (entry.path().extension() != ".db")
            continue;
        sqlite3* pDb = nullptr;
        sqlite3_stmt* p = nullptr;
        if (sqlite3_open_v2(entry.path().c_str(), &pDb, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK
            && sqlite3_prepare_v2(pDb, "SELECT c0 FROM topic_content ORDER BY id DESC LIMIT 400", -1, &p, nullptr)
                == SQLITE_OK) {
            std::set<std::string> seen;
            while (sqlite3_step(p) == SQLITE_ROW) {
                std::string title = reinterpret_cast<const char*>(sqlite3_column_text(p, 0));
                // The language mark the index puts before each title.
                if (!title.empty() && title[0] == '\x01' && title.find('\x01', 1) != std::string::npos)
                    title.erase(0, title.find('\x01', 1) + 1);
                std::string word;
                for (const char ch : title + " ") {
                    if (ch == ' ') {
                        if (word.size() >= 6 && seen.insert(word).second)
                            words.push_back(word);
                        word.clear();
                    } else if (static_cast<unsigned char>(ch) >= 0x20) {
                        word += ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch - 'A' + 'a') : ch;
                    }
                }
            }
        }
        sqlite3_finalize(p);
        sqlite3_close(pDb);
    }
    return words;
}

std::string WithoutAccents(std::string word)
{
    static const std::pair<const char*, const char*> kPlain[] = { { "ä", "a" }, { "ö", "o" }, { "ü", "u" },
        { "é", "e" }, { "ά", "α" }, { "έ", "ε" }, { "ό", "ο" }, { "ί", "ι" } };
    for (const auto& [pszAccented, pszPlain] : kPlain) {
        for (std::size_t at; (at = word.find(pszAccented)) != std::string::npos;)
            word.replace(at, std::string(pszAccented).size(), pszPlain);
    }
    return word;
}

struct Timed
{
    const char* name;
    Process process;
    std::vector<double> seconds;
};

// Runs each once to warm the caches, then each once a round, in turn.
bool MeasureInTurn(std::vector<Timed>& timed, int nRounds)
{
    for (Timed& t : timed) {
        if (!Run(t.process)) {
            std::fprintf(stderr, "%s failed\n", t.name);
            return false;
        }
    }
    for (int round = 0; round < nRounds; ++round) {
        for (Timed& t : timed) {
            const auto ran = Run(t.process);
            if (!ran)
                return false;
            t.seconds.push_back(ran->dSeconds);
        }
    }
    return true;
}

double RatioMedian(const std::vector<double>& a, const std::vector<double>& b)
{
    std::vector<double> ratios;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
        ratios.push_back(a[i] / b[i]);
    return Median(ratios);
}

} // namespace

int main(int argc, char** argv)
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0); // each figure as soon as it is measured
    const fs::path binary(T7_BINARY_DIR);
    std::string strCli = (binary / "bin" / "t7helper-cli").string();
    std::string strBefore;
    int nRounds = 15;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--cli")
            strCli = argv[i + 1];
        else if (option == "--before")
            strBefore = argv[i + 1];
        else if (option == "--rounds")
            nRounds = std::max(1, std::atoi(argv[i + 1]));
    }
    const fs::path collection = binary / "bench-data" / "search-help";
    const fs::path demo = binary / "bin" / "DB";
    if (!fs::exists(collection / ".complete") || !fs::exists(demo / "TRVT_T7MGR.mdb")) {
        std::fprintf(stderr, "needs the help files of t7_search_bench (%s) and the demo database (%s)\n",
            collection.c_str(), demo.c_str());
        return 1;
    }
    const fs::path root = binary / "bench-data" / "search-process";
    std::vector<std::pair<const char*, std::string>> clis = { { "search", strCli } };
    if (!strBefore.empty())
        clis.push_back({ "before", strBefore });

    std::printf("%-6s %-8s %10s %10s %8s   (median of %d rounds; goal: search <= 1.5 x status)\n", "files", "command",
        "status ms", "search ms", "ratio", nRounds);
    std::string strRare;
    std::vector<std::string> words;
    std::string strData500;
    for (const int nFiles : { 40, kCollectionFiles, 800 }) {
        const fs::path place = root / std::to_string(nFiles);
        const std::string strData = MakeInstallation(place, collection, demo, nFiles);
        if (nFiles == kCollectionFiles)
            strData500 = strData;
        // Each build makes its index once, untimed, in its own cache.
        for (const auto& [name, cli] : clis) {
            const auto start = std::chrono::steady_clock::now();
            if (!Run(Search(cli, strData, place / (std::string("cache-") + name), "x"))) {
                std::fprintf(stderr, "%s could not search %s\n", cli.c_str(), strData.c_str());
                return 1;
            }
            std::printf("%-6d %-8s index made in %.1f s\n", nFiles, name,
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        }
        if (strRare.empty()) {
            // The word of these titles that the fewest topics hold, among the first tried.
            words = IndexedWords(place / "cache-search");
            long nFewest = 0;
            for (std::size_t i = 0; i < words.size() && i < 40; ++i) {
                const long n
                    = CountFound(Run(Search(strCli, strData, place / "cache-search", words[i], true), true), false);
                if (n > 0 && (strRare.empty() || n < nFewest)) {
                    strRare = words[i];
                    nFewest = n;
                }
            }
            std::printf("rare word: %s (%ld topics of %d files)\n", strRare.c_str(), nFewest, nFiles);
        }
        std::vector<Timed> timed = { { "status", { { strCli, "--data-dir", strData, "status" }, {} }, {} } };
        for (const auto& [name, cli] : clis)
            timed.push_back({ name, Search(cli, strData, place / (std::string("cache-") + name), strRare), {} });
        if (!MeasureInTurn(timed, nRounds))
            return 1;
        for (std::size_t i = 1; i < timed.size(); ++i) {
            std::printf("%-6d %-8s %10.1f %10.1f %8.2f\n", nFiles, timed[i].name, Median(timed[0].seconds) * 1000,
                Median(timed[i].seconds) * 1000, RatioMedian(timed[i].seconds, timed[0].seconds));
        }
    }

    // recoll on the 500 files: its indexer once, then its query as a process.
    const bool bRecoll = HasProgram("recollindex") && HasProgram("recollq");
    const fs::path recollConfig = root / "recoll";
    // recoll's CHM filter runs "python3": Debian's, whose python3-chm it needs.
    const std::vector<std::string> recollEnvironment
        = { "PATH=/usr/bin:/bin", "RECOLL_CONFDIR=" + recollConfig.string() };
    if (!bRecoll) {
        std::printf("\nrecoll is not installed (apt-get install recoll python3-chm): no comparison with recollq\n");
    } else {
        fs::remove_all(recollConfig);
        fs::create_directories(recollConfig);
        std::ofstream(recollConfig / "recoll.conf") << "topdirs = " << strData500 << "/CHM\n";
        const auto start = std::chrono::steady_clock::now();
        if (!Run({ { "recollindex", "-c", recollConfig.string() }, recollEnvironment })) {
            std::fprintf(stderr, "recollindex failed\n");
            return 1;
        }
        std::printf("\nrecollindex of %d files: %.1f s\n", kCollectionFiles,
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        const fs::path place500 = root / std::to_string(kCollectionFiles);
        std::vector<Timed> timed = { { "recollq",
            { { "recollq", "-c", recollConfig.string(), "-n", "20", "-q", strRare }, recollEnvironment }, {} } };
        for (const auto& [name, cli] : clis)
            timed.push_back({ name, Search(cli, strData500, place500 / (std::string("cache-") + name), strRare), {} });
        if (!MeasureInTurn(timed, nRounds))
            return 1;
        for (std::size_t i = 1; i < timed.size(); ++i) {
            std::printf("%-6d %-8s %s: recollq %.1f ms, %s %.1f ms: %.2f x recollq\n", kCollectionFiles, timed[i].name,
                strRare.c_str(), Median(timed[0].seconds) * 1000, timed[i].name, Median(timed[i].seconds) * 1000,
                RatioMedian(timed[i].seconds, timed[0].seconds));
        }
    }

    // Recall: topics found for the same words, as written, in other forms, without accents.
    std::vector<std::pair<std::string, std::string>> queries; // kind, word
    for (std::size_t i = 0; i < words.size() && queries.size() < 4; i += 7)
        queries.push_back({ "word", words[i] });
    for (std::size_t i = 0; i < words.size() && queries.size() < 8; i += 5) {
        if (words[i].back() != 's')
            queries.push_back({ "form +s", words[i] + "s" });
    }
    // Greek words first: SQLite's own folding knows Latin letters alone.
    for (const bool bGreekWanted : { true, false }) {
        const std::size_t nUpTo = queries.size() + 3;
        for (const std::string& word : words) {
            const auto lead = static_cast<unsigned char>(word[0]);
            if ((lead == 0xCE || lead == 0xCF) == bGreekWanted && WithoutAccents(word) != word
                && queries.size() < nUpTo)
                queries.push_back({ bGreekWanted ? "greek, plain" : "plain", WithoutAccents(word) });
        }
    }
    std::printf("\n%-14s %-28s", "recall", "word");
    for (const auto& [name, cli] : clis)
        std::printf(" %8s", name);
    std::printf(" %8s\n", bRecoll ? "recollq" : "");
    const fs::path place = root / std::to_string(kCollectionFiles);
    for (const auto& [kind, word] : queries) {
        std::printf("%-14s %-28s", kind.c_str(), word.c_str());
        for (const auto& [name, cli] : clis)
            std::printf(" %8ld",
                CountFound(
                    Run(Search(cli, strData500, place / (std::string("cache-") + name), word, true), true), false));
        if (bRecoll)
            std::printf(" %8ld",
                CountFound(
                    Run({ { "recollq", "-c", recollConfig.string(), "-n", "1", "-q", word }, recollEnvironment }, true),
                    true));
        std::printf("\n");
    }
    return 0;
}
