// The search index over a collection like a large installation: 500 help files with about
// 100 MB of page text, words drawn from a vocabulary with a Zipf-like distribution so that
// queries have realistic hit counts. The collection is made with chmcmd the first time and
// kept in the build folder. Measures the build from nothing (through the helper, and the
// inserts alone), refresh with nothing and with one file changed, queries of six kinds (also
// words typed without their accents, Latin and Greek, and plural forms) and
// the index's size, then prints the figures next to their goals.

// GCC 12 at -O3 warns falsely about short string assignments (GCC bug 105329).
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ == 12
#pragma GCC diagnostic ignored "-Wrestrict"
#endif

#include "core/search/CChmTopicSource.h"
#include "core/search/CSearchIndex.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

// Generates a collection of help files from made-up words, then times CSearchIndex on it and
// prints a report. MakeVocabulary and ZipfWords supply the words, EnsureCollection has
// MakeHelpFile compile the files on two threads, and main runs the measurements. The first build
// reads through a chain of topic sources that count and record; the recorded topics then feed a
// second build from memory, whose index file serves the refreshes and queries. The stages depend
// on that order. Fixed seeds give the same words in each run, so queries fit a collection kept
// from an earlier one.
constexpr int kFiles = 500;
constexpr int kPagesPerFile = 40;
constexpr int kWordsPerPage = 400; // about 5 KB of text a page, 100 MB in all
// The number of words drawn; the vocabulary is smaller once duplicates are dropped.
constexpr int kVocabulary = 30000;
// Stored in the collection's marker file. Change it with anything that alters the generated files,
// or an old collection stays in use while the queries come from the new vocabulary.
constexpr const char* kCollectionVersion = "search-collection 3";

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since)
{
    return std::chrono::duration<double>(Clock::now() - since).count();
}

// Pronounceable made-up words, so that prefixes and lengths look like a language's.
std::vector<std::string> MakeVocabulary()
{
    static const char* const kOnsets[] = { "b", "c", "d", "f", "g", "h", "k", "l", "m", "n", "p", "r", "s", "t", "v",
        "w", "st", "tr", "pl", "gr", "sch", "br", "kl", "fr" };
    // The order counts: the pick below takes one of the first eight, which have no accent, 95
    // times in 100, and otherwise one of the last four.
    static const char* const kVowels[] = { "a", "e", "i", "o", "u", "ei", "au", "ie", "ä", "ö", "ü", "é" };
    static const char* const kCodas[] = { "", "n", "r", "s", "t", "l", "ng", "ck", "m", "nd", "st" };
    // Some words are Greek, with their stress marks: folded by decomposition, not by
    // SQLite's Latin folding.
    static const char* const kGreekOnsets[] = { "λ", "μ", "π", "τ", "κ", "ν", "σ", "ρ", "θ", "δ" };
    static const char* const kGreekVowels[] = { "α", "ε", "ο", "ι", "ά", "έ", "ό", "ί" };
    // The seed is fixed because main picks queries from this list by rank, and the kept help files
    // were written from the same list.
    std::mt19937 random(7);
    std::vector<std::string> words;
    std::vector<std::string> seen;
    while (static_cast<int>(words.size()) < kVocabulary) {
        const int nSyllables = 1 + static_cast<int>(random() % 4);
        std::string word;
        // About 3 words in 100 are Greek, with two to five syllables; the Latin ones have one to
        // four.
        if (random() % 100 < 3) {
            for (int i = 0; i < nSyllables + 1; ++i) {
                word += kGreekOnsets[random() % std::size(kGreekOnsets)];
                word += kGreekVowels[random() % std::size(kGreekVowels)];
            }
            words.push_back(word);
            continue;
        }
        for (int i = 0; i < nSyllables; ++i) {
            word += kOnsets[random() % std::size(kOnsets)];
            // Accented vowels are rare, as in English and German help texts.
            word += kVowels[random() % 100 < 95 ? random() % 8 : 8 + random() % 4];
            word += kCodas[random() % std::size(kCodas)];
        }
        words.push_back(word);
    }
    // Sorting brings equal words together, which std::unique needs. The shuffle afterwards undoes
    // the alphabetical order, or the commonest words would all begin with the same letters.
    std::sort(words.begin(), words.end());
    words.erase(std::unique(words.begin(), words.end()), words.end());
    std::shuffle(words.begin(), words.end(), random); // rank is the position
    return words;
}

// Zipf with s = 1 over the vocabulary by rank.
class ZipfWords
{
public:
    explicit ZipfWords(const std::vector<std::string>& words)
        : m_words(words)
    {
        // Builds the cumulative distribution: word i weighs 1 / (i + 1). Three words give the sums
        // 1, 1.5, 1.833, which divided by the last become 0.545, 0.818, 1.
        double sum = 0;
        for (std::size_t i = 0; i < words.size(); ++i)
            m_cdf.push_back(sum += 1.0 / static_cast<double>(i + 1));
        for (double& value : m_cdf)
            value /= sum;
    }
    const std::string& Next(std::mt19937& random) const
    {
        const double u = std::uniform_real_distribution<double>(0, 1)(random);
        // Picks the first entry that is not below u. With the three words above, u = 0.6 gives
        // index 1, the second word. The min on the next line keeps the index within the list
        // should no entry reach u.
        const auto at = std::lower_bound(m_cdf.begin(), m_cdf.end(), u) - m_cdf.begin();
        return m_words[static_cast<std::size_t>(std::min<std::ptrdiff_t>(at, std::ssize(m_words) - 1))];
    }

private:
    // A reference, so the vocabulary must outlive this object; main keeps both until it ends.
    const std::vector<std::string>& m_words;
    std::vector<double> m_cdf;
};

// nLeft is the caller's remaining word budget and is lowered by each word written. Asked for 10
// words with 3 left, it writes 3 and leaves 0, which ends the page's loops.
std::string Sentence(const ZipfWords& zipf, std::mt19937& random, int nWords, int& nLeft)
{
    std::string text;
    for (int i = 0; i < nWords && nLeft > 0; ++i, --nLeft) {
        std::string word = zipf.Next(random);
        // Only an ASCII letter is made a capital. The first byte of a Greek word lies outside a to
        // z and stays as it is, since changing a single byte would break its UTF-8 sequence.
        if (i == 0 && word[0] >= 'a' && word[0] <= 'z')
            word[0] = static_cast<char>(word[0] - 'a' + 'A');
        text += (i ? " " : "") + word;
    }
    return text + ".";
}

// Two to five words on a budget of its own, so a title is never cut short and takes nothing from
// the page's word count. The full stop that Sentence adds is dropped again.
std::string Title(const ZipfWords& zipf, std::mt19937& random)
{
    int nLeft = 5;
    std::string title = Sentence(zipf, random, 2 + static_cast<int>(random() % 4), nLeft);
    title.pop_back();
    return title;
}

void WriteFile(const fs::path& path, const std::string& text)
{
    // The temporary stream is destroyed, and so flushed and closed, at the end of the statement;
    // the project files are complete before chmcmd starts.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// One project folder and its help file, compiled by chmcmd.
bool MakeHelpFile(const fs::path& work, const fs::path& out, int nFile, const ZipfWords& zipf)
{
    // Seeded by the file's number, so a file's text does not depend on which thread makes it or in
    // what order.
    std::mt19937 random(1000 + static_cast<unsigned>(nFile));
    const fs::path project = work / ("p" + std::to_string(nFile));
    fs::create_directories(project);
    // The text ends with the [FILES] heading because the names of the pages are appended to it as
    // they are written, and the style sheet's after them.
    std::string hhp = "[OPTIONS]\r\nCompatibility=1.1 or later\r\nCompiled file=" + out.string()
        + "\r\nContents file=toc.hhc\r\nDefault topic=p0.htm\r\nLanguage=0x0409\r\nFull-text search=No\r\n"
          "Title=Help "
        + std::to_string(nFile) + "\r\n\r\n[FILES]\r\n";
    std::string hhc = "<html><body><ul>\r\n";
    for (int nPage = 0; nPage < kPagesPerFile; ++nPage) {
        const std::string strTitle = Title(zipf, random);
        std::string html = "<html><head><title>" + strTitle + "</title>"
            + "<link rel=\"stylesheet\" href=\"help.css\"></head><body>\n<h1>" + strTitle + "</h1>\n";
        int nLeft = kWordsPerPage;
        // Paragraphs and tables use up the budget, headings do not. The budget can end below zero,
        // as a table row always takes 6: with 4 words left, one row leaves -2.
        while (nLeft > 0) {
            // One block in ten is a heading, one a table of at most 4 rows with 3 cells of two
            // words, and the other eight are paragraphs of up to four sentences.
            const int nKind = static_cast<int>(random() % 10);
            if (nKind == 0) {
                html += "<h2>" + Title(zipf, random) + "</h2>\n";
            } else if (nKind == 1) {
                html += "<table border=\"1\">\n";
                for (int nRow = 0; nRow < 4 && nLeft > 0; ++nRow) {
                    html += "<tr>";
                    for (int nCell = 0; nCell < 3; ++nCell)
                        html += "<td>" + zipf.Next(random) + " " + zipf.Next(random) + "</td>";
                    nLeft -= 6;
                    html += "</tr>\n";
                }
                html += "</table>\n";
            } else {
                html += "<p>";
                for (int nSentence = 0; nSentence < 4 && nLeft > 0; ++nSentence)
                    html += Sentence(zipf, random, 6 + static_cast<int>(random() % 14), nLeft) + " ";
                html += "</p>\n";
            }
        }
        html += "<script>var x = 1;</script></body></html>\n";
        const std::string strPage = "p" + std::to_string(nPage) + ".htm";
        WriteFile(project / strPage, html);
        hhp += strPage + "\r\n";
        // The title goes into the attribute without escaping, which works because vocabulary words
        // hold letters only; a quote or an angle bracket in a syllable table would break the
        // contents file.
        hhc += "<li><object type=\"text/sitemap\"><param name=\"Name\" value=\"" + strTitle
            + "\"><param name=\"Local\" value=\"" + strPage + "\"></object>\r\n";
    }
    WriteFile(project / "help.css", "body { font-family: sans-serif; }\n");
    hhp += "help.css\r\n";
    WriteFile(project / "toc.hhc", hhc + "</ul></body></html>\r\n");
    WriteFile(project / "project.hhp", hhp);
    // The quotes let the build folder's path contain spaces.
    const std::string command
        = "chmcmd --no-html-scan --verbosity 0 '" + (project / "project.hhp").string() + "' >/dev/null 2>&1";
    // Success takes both an exit code of 0 and the finished file. The project folder is removed in
    // either case.
    const bool bOk = std::system(command.c_str()) == 0 && fs::exists(out);
    fs::remove_all(project);
    return bOk;
}

// Returns at once when the marker holds the current version. Otherwise it deletes the whole folder
// and makes every file anew, so files of two versions never mix.
bool EnsureCollection(const fs::path& folder, const ZipfWords& zipf)
{
    const fs::path marker = folder / ".complete";
    if (fs::exists(marker)) {
        std::ifstream in(marker);
        std::string line;
        std::getline(in, line);
        if (line == kCollectionVersion)
            return true;
    }
    std::printf("making %d help files with chmcmd (once; kept in %s)...\n", kFiles, folder.c_str());
    std::fflush(stdout);
    fs::remove_all(folder);
    fs::create_directories(folder);
    const fs::path work = folder.parent_path() / "search-projects";
    fs::remove_all(work);
    std::atomic<int> nNext { 0 };
    std::atomic<bool> bFailed { false };
    // Both threads run this. The atomic counter gives each file number to one thread only, and a
    // failure stops the other thread after the file it is working on. zipf is shared without a
    // lock because Next is const and every file has its own random generator.
    const auto worker = [&] {
        for (int n; (n = nNext++) < kFiles && !bFailed;) {
            char name[32];
            std::snprintf(name, sizeof name, "HELP%03d.chm", n);
            if (!MakeHelpFile(work, folder / name, n, zipf))
                bFailed = true;
        }
    };
    const Clock::time_point start = Clock::now();
    std::thread other(worker);
    // The calling thread works too, so two files are made at a time.
    worker();
    other.join();
    fs::remove_all(work);
    if (bFailed) {
        std::fprintf(stderr, "chmcmd failed (apt-get install fp-utils)\n");
        return false;
    }
    // Written last, after every file has succeeded. A run that is broken off leaves no marker, and
    // the next one starts over.
    std::ofstream(marker) << kCollectionVersion << "\n";
    std::printf("made in %.0f s\n", Seconds(start));
    return true;
}

// Passes on the topics of a source and counts their text.
class CountingSource final : public IHelpTopicSource
{
public:
    // The counters belong to main, which reads them after the index that owns this source is gone.
    // They are atomic, so the source may be called from another thread than main's.
    CountingSource(IHelpTopicSource& inner, std::atomic<std::uint64_t>& nBytes, std::atomic<int>& nTopics)
        : m_inner(inner)
        , m_nBytes(nBytes)
        , m_nTopics(nTopics)
    {
    }
    TopicReadStatus ReadTopics(const std::string& strHelpFile, std::vector<HelpTopic>& topics,
        std::string& strFileTitle, std::string& strError, const std::atomic<bool>* pCancel) override
    {
        const TopicReadStatus status = m_inner.ReadTopics(strHelpFile, topics, strFileTitle, strError, pCancel);
        // Counts title and text in bytes, not characters: a Greek letter adds two. Whatever the
        // inner source left in topics is counted, whatever its status.
        for (const HelpTopic& topic : topics)
            m_nBytes += topic.strText.size() + topic.strTitle.size();
        m_nTopics += static_cast<int>(topics.size());
        return status;
    }

private:
    IHelpTopicSource& m_inner;
    std::atomic<std::uint64_t>& m_nBytes;
    std::atomic<int>& m_nTopics;
};

// Topics read before, handed out from memory: the inserts alone.
class MemorySource final : public IHelpTopicSource
{
public:
    explicit MemorySource(std::map<std::string, std::vector<HelpTopic>>& files)
        : m_files(files)
    {
    }
    TopicReadStatus ReadTopics(const std::string& strHelpFile, std::vector<HelpTopic>& topics, std::string&,
        std::string&, const std::atomic<bool>*) override
    {
        // Hands out a copy, so the map stays whole. A path that was not recorded would give an
        // empty list and still Ok, so the index must ask with the same path strings as in the
        // recorded build; both builds open the same folder.
        topics = m_files[strHelpFile];
        return TopicReadStatus::Ok;
    }

private:
    std::map<std::string, std::vector<HelpTopic>>& m_files;
};

// Keeps every file's topics when they pass through.
class RecordingSource final : public IHelpTopicSource
{
public:
    RecordingSource(IHelpTopicSource& inner, std::map<std::string, std::vector<HelpTopic>>& files)
        : m_inner(inner)
        , m_files(files)
    {
    }
    TopicReadStatus ReadTopics(const std::string& strHelpFile, std::vector<HelpTopic>& topics,
        std::string& strFileTitle, std::string& strError, const std::atomic<bool>* pCancel) override
    {
        const TopicReadStatus status = m_inner.ReadTopics(strHelpFile, topics, strFileTitle, strError, pCancel);
        // Stores a copy under the path asked for, even when the status is a failure. The map has
        // no lock, so calls must not overlap.
        m_files[strHelpFile] = topics;
        return status;
    }

private:
    IHelpTopicSource& m_inner;
    std::map<std::string, std::vector<HelpTopic>>& m_files;
};

// CPU seconds of this process and of its ended children (the helper): on a busy machine
// they say more than the wall clock.
double CpuSeconds(int nWho)
{
    // For RUSAGE_CHILDREN the system adds a child's time only once the child has ended and been
    // waited for; a helper that is still running would be missing from the figure.
    rusage usage {};
    ::getrusage(nWho, &usage);
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Counts the write-ahead log with the database, since SQLite may hold committed pages there that
// are not yet in the main file. A file that does not exist adds nothing.
std::uint64_t IndexSize(const std::string& strPath)
{
    std::uint64_t nSize = 0;
    for (const char* suffix : { "", "-wal" }) {
        std::error_code ec;
        const auto n = fs::file_size(strPath + suffix, ec);
        if (!ec)
            nSize += n;
    }
    return nSize;
}

// The side files must go with the database, or a new one would start beside the old one's log.
// Removing a file that is not there is no error, so this also works on the first run.
void RemoveIndex(const std::string& strPath)
{
    for (const char* suffix : { "", "-wal", "-shm", ".lock" })
        fs::remove(strPath + suffix);
}

// Gives the nearest actual value, without interpolation. Ten values at p = 0.5 give lround(4.5) =
// 5, the sixth smallest; five values at 0.95 give lround(3.8) = 4, the largest. No values give 0.
double Percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const auto at = static_cast<std::size_t>(std::lround(p * static_cast<double>(values.size() - 1)));
    return values[at];
}

struct QueryKind
{
    const char* name;
    std::vector<std::string> queries;
};

// The word with its accents dropped, as a user types it without them.
std::string WithoutAccents(std::string word)
{
    static const std::pair<const char*, const char*> kPlain[] = { { "ä", "a" }, { "ö", "o" }, { "ü", "u" },
        { "é", "e" }, { "ά", "α" }, { "έ", "ε" }, { "ό", "ο" }, { "ί", "ι" } };
    // The table covers the accented vowels of MakeVocabulary, so one added there needs its pair
    // here. The inner loop ends because no replacement contains the text it replaces.
    for (const auto& [pszAccented, pszPlain] : kPlain) {
        for (std::size_t at; (at = word.find(pszAccented)) != std::string::npos;)
            word.replace(at, std::strlen(pszAccented), pszPlain);
    }
    return word;
}

} // namespace

int main()
{
    const fs::path root = fs::path(T7_BINARY_DIR) / "bench-data";
    const fs::path folder = root / "search-help";
    const std::vector<std::string> words = MakeVocabulary();
    const ZipfWords zipf(words);
    if (!EnsureCollection(folder, zipf))
        return 1;
    const std::string strIndex = (root / "search-index.db").string();

    // 1. Build from nothing, through the helper.
    std::atomic<std::uint64_t> nTextBytes { 0 };
    std::atomic<int> nTopics { 0 };
    // Declared outside the block below because it outlives the first index and feeds the second
    // build.
    std::map<std::string, std::vector<HelpTopic>> recorded;
    RemoveIndex(strIndex);
    Clock::time_point start = Clock::now();
    RefreshResult result;
    double dOpen = 0;
    const double dSelfBefore = CpuSeconds(RUSAGE_SELF);
    const double dChildrenBefore = CpuSeconds(RUSAGE_CHILDREN);
    {
        // The block ends before the clocks are read, so closing the index counts as part of the
        // build.
        CSearchIndex index;
        CChmTopicSource chm;
        RecordingSource recording(chm, recorded);
        // A read passes from the counting source to the recording one and on to chm; the topics
        // come back the same way, so they are recorded first and then counted.
        index.SetTopicSource(std::make_unique<CountingSource>(recording, nTextBytes, nTopics));
        std::string strError;
        if (!index.Open(strIndex, folder.string(), strError)) {
            std::fprintf(stderr, "open: %s\n", strError.c_str());
            return 1;
        }
        result = index.Refresh();
    }
    const double dBuild = Seconds(start);
    const double dBuildSelf = CpuSeconds(RUSAGE_SELF) - dSelfBefore;
    const double dBuildHelper = CpuSeconds(RUSAGE_CHILDREN) - dChildrenBefore;
    // A build that left files out would make every later figure incomparable, so anything short of
    // all 500 files ends the run.
    if (!result.bSucceeded || result.nFilesIndexed != kFiles) {
        std::fprintf(stderr, "build: %s (%d indexed, %d skipped)\n", result.strError.c_str(), result.nFilesIndexed,
            result.nFilesSkipped);
        return 1;
    }
    const double dTextMB = static_cast<double>(nTextBytes) / 1e6;
    // Must be measured here, after the index is closed and before the file is removed for the
    // second build.
    const std::uint64_t nIndexBytes = IndexSize(strIndex);

    // 2. The inserts alone, from topics in memory.
    RemoveIndex(strIndex);
    start = Clock::now();
    const double dInsertBefore = CpuSeconds(RUSAGE_SELF);
    {
        CSearchIndex index;
        // No help file is parsed in this build, but the time does include opening the index and
        // copying the topics out of the map.
        index.SetTopicSource(std::make_unique<MemorySource>(recorded));
        std::string strError;
        index.Open(strIndex, folder.string(), strError);
        index.Refresh();
    }
    const double dInsertOnly = Seconds(start);
    const double dInsertCpu = CpuSeconds(RUSAGE_SELF) - dInsertBefore;
    // Frees the recorded text, roughly the whole collection's, before the refreshes and queries
    // are timed.
    recorded.clear();

    // Opens the file the second build left behind and stays open to the end. Opening is timed
    // apart from the first refresh.
    CSearchIndex index;
    std::string strError;
    start = Clock::now();
    index.Open(strIndex, folder.string(), strError);
    dOpen = Seconds(start);

    // 3. Refresh with nothing changed (the first one checks the file), and with one file changed.
    start = Clock::now();
    index.Refresh();
    const double dFirstRefresh = Seconds(start);
    std::vector<double> unchanged;
    for (int i = 0; i < 10; ++i) {
        start = Clock::now();
        index.Refresh();
        unchanged.push_back(Seconds(start));
    }
    std::vector<double> oneChanged;
    for (int i = 0; i < 5; ++i) {
        char name[32];
        // Steps through the collection so that each round touches another file: 0, 97, 194, 291
        // and 388.
        std::snprintf(name, sizeof name, "HELP%03d.chm", i * 97 % kFiles);
        // UTIME_NOW sets both time stamps to the present; the file's contents stay the same.
        const timespec times[2] = { { 0, UTIME_NOW }, { 0, UTIME_NOW } };
        ::utimensat(AT_FDCWD, (folder / name).c_str(), times, 0);
        start = Clock::now();
        const RefreshResult changed = index.Refresh();
        oneChanged.push_back(Seconds(start));
        // A different count is only reported; the round's time is in the median either way.
        if (changed.nFilesIndexed != 1)
            std::fprintf(stderr, "one changed: %d indexed\n", changed.nFilesIndexed);
    }

    // 4. Queries: words across the ranks, so hit counts range from a handful to thousands.
    const auto word = [&](std::size_t nRank) { return words[nRank]; };
    // The code below fills these by position, 0 to 5, so the order here must match it.
    std::vector<QueryKind> kinds = { { "one word", {} }, { "two words", {} }, { "phrase", {} }, { "prefix", {} },
        { "without accents", {} }, { "word form", {} } };
    std::mt19937 random(3);
    for (int i = 0; i < 30; ++i) {
        // Ranks grow by a constant factor, about 1.27 a step, so common and rare words get equal
        // shares: i = 0 gives about 20, i = 10 gives 216, i = 29 about 20,000. The vocabulary must
        // therefore keep more than 20,000 words after its duplicates are dropped.
        const auto nRank
            = static_cast<std::size_t>(std::exp(std::log(20.0) + (std::log(20000.0) - std::log(20.0)) * i / 29));
        kinds[0].queries.push_back(word(nRank));
        kinds[1].queries.push_back(word(nRank) + " " + word(5 + random() % 200));
        // Both words come from the commonest ranks, because rare words would hardly ever stand
        // side by side in the text.
        kinds[2].queries.push_back("\"" + word(random() % 30) + " " + word(random() % 60) + "\"");
        kinds[3].queries.push_back(word(nRank).substr(0, 3 + i % 3) + "*");
    }
    // Words with accents (Latin or Greek) typed without them, and words with an "s" more
    // (plural forms of the English stemmer), across the ranks.
    for (std::size_t nRank = 10; nRank < words.size() && kinds[4].queries.size() < 30; nRank = nRank * 5 / 4 + 1) {
        // Looks onward from the starting rank for the next word that has an accent. Two starting
        // ranks can reach the same word, so a query may occur twice.
        for (std::size_t n = nRank; n < words.size(); ++n) {
            if (WithoutAccents(words[n]) != words[n]) {
                kinds[4].queries.push_back(WithoutAccents(words[n]));
                break;
            }
        }
    }
    // The ranks run 10, 13, 17, 22 and so on. Words that already end in "s" are passed over, and
    // the loop stops at 30 queries or at the end of the vocabulary.
    for (std::size_t nRank = 10; nRank < words.size() && kinds[5].queries.size() < 30; nRank = nRank * 5 / 4 + 1) {
        if (words[nRank].back() != 's')
            kinds[5].queries.push_back(words[nRank] + "s");
    }
    // Added after the six kinds above are filled, so their positions do not shift.
    kinds.push_back({ "most common word", { word(0), word(1), word(2) } });
    // Wall clock, and this thread's CPU time, which a busy machine does not inflate.
    const auto threadCpu = [] {
        // Counts the calling thread only; work that a search did on another thread would not show.
        timespec t {};
        ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
    };
    // The viewer's searches carry a stop flag, which SQLite looks at every thousand steps:
    // "stop med" is the median with one that is never raised.
    std::printf("\n%-18s %10s %10s %10s %10s %10s %12s %9s\n", "query", "median ms", "p95 ms", "CPU med", "CPU p95",
        "stop med", "mean matches", "found");
    const std::atomic<bool> bNeverStop { false };
    for (const QueryKind& kind : kinds) {
        std::vector<double> times;
        std::vector<double> cpuTimes;
        std::vector<double> stopTimes;
        double dMatches = 0;
        int nFound = 0; // queries that find anything
        SearchResult found;
        for (const std::string& query : kind.queries) {
            // Not timed: the high limit makes the number of hits the number of matches, and the
            // timed searches below then start with the query's pages already read once.
            index.Search(query, 1000000, found, strError);
            const auto nMatches = static_cast<long>(found.hits.size());
            dMatches += static_cast<double>(nMatches);
            nFound += nMatches > 0 ? 1 : 0;
            // Five rounds of 30 queries give 150 samples for each statistic; the last kind, with
            // three queries, has 15.
            for (int i = 0; i < 5; ++i) {
                start = Clock::now();
                const double dCpu = threadCpu();
                index.Search(query, 50, found, strError);
                times.push_back(Seconds(start) * 1000);
                cpuTimes.push_back((threadCpu() - dCpu) * 1000);
                start = Clock::now();
                // The same search with the flag, run straight after the one without it, so that
                // the two medians differ mainly by the cost of looking at the flag.
                index.Search(query, 50, found, strError, &bNeverStop);
                stopTimes.push_back(Seconds(start) * 1000);
            }
        }
        std::printf("%-18s %10.2f %10.2f %10.2f %10.2f %10.2f %12.0f %5d of %zu\n", kind.name, Percentile(times, 0.5),
            Percentile(times, 0.95), Percentile(cpuTimes, 0.5), Percentile(cpuTimes, 0.95), Percentile(stopTimes, 0.5),
            dMatches / static_cast<double>(kind.queries.size()), nFound, kind.queries.size());
    }

    std::printf("\n%d help files, %d topics, %.1f MB of page text\n", kFiles, nTopics.load(), dTextMB);
    std::printf("build from nothing:  %6.1f s  %6.1f MB/s  (goal >= 20 MB/s)\n", dBuild, dTextMB / dBuild);
    std::printf("  CPU: %.1f s here (reader thread and inserts), %.1f s in the helper\n", dBuildSelf, dBuildHelper);
    std::printf("  inserts alone:     %6.1f s  %6.1f MB/s  (CPU %.1f s: %.1f MB per CPU second)\n", dInsertOnly,
        dTextMB / dInsertOnly, dInsertCpu, dTextMB / dInsertCpu);
    // Reading is what remains of the first build's processor time once the inserts are taken off.
    // With 100 MB, 6 s here, 4 s in the helper and 5 s for inserts it is 100 / 5 = 20. The lower
    // bound keeps a difference of zero or less from spoiling the division.
    std::printf("  reading and parsing alone: %.1f MB per CPU second (helper included)\n",
        dTextMB / std::max(0.001, dBuildSelf + dBuildHelper - dInsertCpu));
    // getloadavg returns how many values it filled in, so the line is left out when the system
    // gives none.
    double load[1] = { 0 };
    if (::getloadavg(load, 1) == 1)
        std::printf(
            "machine load (1 min) at the end: %.1f on %u cores\n", load[0], std::thread::hardware_concurrency());
    std::printf("open:                %6.0f ms\n", dOpen * 1000);
    std::printf("first refresh (checks): %6.0f ms\n", dFirstRefresh * 1000);
    std::printf("refresh, unchanged:  %6.1f ms median (goal < 100 ms)\n", Percentile(unchanged, 0.5) * 1000);
    std::printf("refresh, one changed:%6.0f ms median (goal < 1 s)\n", Percentile(oneChanged, 0.5) * 1000);
    std::printf("index size:          %6.1f MB for %.1f MB of text (%.2fx)\n", static_cast<double>(nIndexBytes) / 1e6,
        dTextMB, static_cast<double>(nIndexBytes) / 1e6 / dTextMB);
    return 0;
}
