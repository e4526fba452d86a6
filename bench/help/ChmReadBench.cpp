// Reading help files as the search indexer does: page after page through one CChmHost.
// The help file is compiled with chmcmd at start: 300 pages of 2 to 30 KB of varied text
// (about 4.5 MB), a 4 MB picture-like object, contents and index.
//
//   Read/child                one page per iteration, through the helper (one round trip)
//   Read/direct               the same with chmlib in this process: the difference is
//                             the cost of the process boundary
//   ReadLarge/child, /direct  the 4 MB object
//   List/child                the listing of all objects
//   Restart/child             the read after the helper was killed: a new helper (which
//                             confines itself), the file opened again, the read
//   OpenClose/child           open and close a file in a running helper (the file opened
//                             here and passed to it)
//
//   help_bench [--before PATH] [benchmark options]
//
// --before names the t7chmhost of another build (one that opens the files by name, say):
// each child benchmark runs with it too, as <name>-before, in the same run.

#include "core/help/CChmFile.h"
#include "core/help/ChmHost.h"
#include "support/ChildProcess.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

// Builds one help file on first use and times reads of it through a helper process and directly in
// this process. The child benchmarks set up an OpenHost before their loop, so compiling the file,
// starting the helper and the first open are not timed. main takes out its own option, registers
// each child benchmark once per helper program, adds the two direct ones and hands the rest to the
// library. The help file is shared and never changed after it is built, so results of different
// benchmarks compare.
constexpr int kPages = 300;
constexpr std::size_t kLargeSize = 4u << 20;

class BenchHelpFile
{
public:
    BenchHelpFile()
    {
        char pattern[] = "/tmp/t7bench-chm-XXXXXX";
        m_dir = ::mkdtemp(pattern);
        m_path = m_dir + "/bench.chm";
        // The fixed seed gives the same page sizes and text in each run of the program, so
        // separate runs can be compared.
        std::mt19937 random(7);
        static const char* const kWords[] = { "Anlage", "Lauf", "Temperatur", "Druck", "Ventil", "Sensor", "Regler",
            "Pumpe", "Wartung", "Fehler", "Meldung", "Kanal", "Wert", "Grenze", "Zeit", "und", "der", "die", "das",
            "mit", "bei", "nach", "vor", "wenn", "nicht", "wird", "ist", "kann", "soll" };
        // The output path is absolute, so the compiled file lands at Path() whatever the working
        // directory is. The other names are relative to the project's folder, where Write puts
        // them.
        std::string hhp = "[OPTIONS]\r\nCompiled file=" + m_path
            + "\r\nContents file=toc.hhc\r\nDefault "
              "topic=page0.htm\r\nLanguage=0x407\r\nTitle=Bench\r\n\r\n[FILES]\r\n";
        std::string toc = "<html><body><ul>\r\n";
        for (int i = 0; i < kPages; ++i) {
            const std::string name = "page" + std::to_string(i) + ".htm";
            std::string page = "<html><head><title>Seite " + std::to_string(i) + "</title></head><body>\r\n";
            // Gives 2000 to 29,999 bytes. The loop below adds whole paragraphs until this size is
            // reached, so a page ends up a little larger.
            const std::size_t nSize = 2000 + random() % 28000;
            while (page.size() < nSize) {
                page += "<p>";
                for (int w = 0; w < 12; ++w)
                    page += std::string(kWords[random() % std::size(kWords)]) + " " + std::to_string(random() % 1000)
                        + " ";
                page += "</p>\r\n";
            }
            page += "</body></html>\r\n";
            Write(name, page);
            hhp += name + "\r\n";
            // Objects inside the compiled file are addressed with a leading slash, unlike the
            // names in the project's file list.
            m_pages.push_back("/" + name);
            toc += "<li><object type=\"text/sitemap\"><param name=\"Local\" value=\"" + name + "\"></object>\r\n";
        }
        std::string large(kLargeSize, '\0');
        // Sixteen equally likely values carry 4 bits per byte, so the 4 MiB can shrink to about
        // half but not much further.
        for (auto& c : large)
            c = static_cast<char>(random() % 16); // compresses some, as pictures do
        Write("large.bin", large);
        hhp += "large.bin\r\n";
        Write("toc.hhc", toc + "</ul></body></html>\r\n");
        // The project goes out last, once its list holds all pages and the large object.
        Write("bench.hhp", hhp);
        const std::string command = "chmcmd --no-html-scan --verbosity 0 '" + m_dir + "/bench.hhp' >/dev/null 2>&1";
        // The compiler's output is thrown away, so both the exit status and the presence of the
        // file are checked before any benchmark uses it.
        if (std::system(command.c_str()) != 0 || !std::filesystem::exists(m_path)) {
            std::fprintf(stderr, "help_bench: chmcmd could not make the help file (apt-get install fp-utils)\n");
            std::exit(1);
        }
    }
    ~BenchHelpFile() { std::filesystem::remove_all(m_dir); }

    const std::string& Path() const { return m_path; }
    const std::vector<std::string>& Pages() const { return m_pages; }

private:
    void Write(const std::string& name, const std::string& bytes) const
    {
        std::ofstream(m_dir + "/" + name, std::ios::binary) << bytes;
    }

    std::string m_dir;
    std::string m_path;
    std::vector<std::string> m_pages;
};

const BenchHelpFile& HelpFile()
{
    // Built by the first benchmark that asks for it and deleted at normal program exit.
    // Registering benchmarks does not touch it, so listing them needs no compiler.
    static const BenchHelpFile file;
    return file;
}

CChmHost::Options HostOptions(const std::string& strHostPath)
{
    CChmHost::Options options;
    options.strHostPath = strHostPath;
    return options;
}

// A helper with the bench file open in it, ready for a timing loop. The constructor ends the
// program on an error, so a benchmark that gets past it has a valid handle.
struct OpenHost
{
    CChmHost host;
    int nHandle = 0;
    explicit OpenHost(const std::string& strHostPath)
        : host(HostOptions(strHostPath))
    {
        std::string strError;
        if (host.Open(HelpFile().Path(), nHandle, strError) != ChmStatus::Ok) {
            std::fprintf(stderr, "help_bench: %s\n", strError.c_str());
            std::exit(1);
        }
    }
};

void ReadChild(benchmark::State& state, const std::string& strHostPath)
{
    OpenHost open(strHostPath);
    const auto& pages = HelpFile().Pages();
    std::string bytes;
    std::string strError;
    std::size_t i = 0;
    std::int64_t nBytes = 0;
    for (auto _ : state) {
        // Goes through the pages in order and starts over at the end: with 300 pages, the read
        // with i = 300 takes page 0 again.
        if (open.host.ReadObject(open.nHandle, pages[i++ % pages.size()], bytes, strError) != ChmStatus::Ok)
            state.SkipWithError(strError.c_str());
        // Pages differ in size, so the bytes are added up as they come; the large-object
        // benchmarks can multiply by a constant instead.
        nBytes += static_cast<std::int64_t>(bytes.size());
    }
    state.SetBytesProcessed(nBytes);
}

void ReadDirect(benchmark::State& state)
{
    CChmFile file;
    std::string strError;
    // On failure the function returns before the loop, since there is nothing open to read from.
    if (!file.Open(HelpFile().Path(), strError)) {
        state.SkipWithError(strError.c_str());
        return;
    }
    const auto& pages = HelpFile().Pages();
    std::string bytes;
    std::size_t i = 0;
    std::int64_t nBytes = 0;
    for (auto _ : state) {
        if (file.Read(pages[i++ % pages.size()], 64u << 20, bytes, strError) != ChmStatus::Ok)
            state.SkipWithError(strError.c_str());
        nBytes += static_cast<std::int64_t>(bytes.size());
    }
    state.SetBytesProcessed(nBytes);
}

void ReadLargeChild(benchmark::State& state, const std::string& strHostPath)
{
    OpenHost open(strHostPath);
    std::string bytes;
    std::string strError;
    for (auto _ : state) {
        if (open.host.ReadObject(open.nHandle, "/large.bin", bytes, strError) != ChmStatus::Ok)
            state.SkipWithError(strError.c_str());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kLargeSize));
}

void ReadLargeDirect(benchmark::State& state)
{
    CChmFile file;
    std::string strError;
    file.Open(HelpFile().Path(), strError);
    std::string bytes;
    for (auto _ : state) {
        if (file.Read("/large.bin", 64u << 20, bytes, strError) != ChmStatus::Ok)
            state.SkipWithError(strError.c_str());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kLargeSize));
}

void ListChild(benchmark::State& state, const std::string& strHostPath)
{
    OpenHost open(strHostPath);
    std::vector<ChmObject> objects;
    std::string strError;
    for (auto _ : state) {
        if (open.host.ListObjects(open.nHandle, objects, strError) != ChmStatus::Ok)
            state.SkipWithError(strError.c_str());
    }
}

void RestartChild(benchmark::State& state, const std::string& strHostPath)
{
    // Opening the file here starts the helper that the first iteration kills; each later iteration
    // kills the one started by the read before it.
    OpenHost open(strHostPath);
    std::string bytes;
    std::string strError;
    for (auto _ : state) {
        // Ending the old helper is left out of the time, so the figure covers the read with the
        // restart it brings about.
        state.PauseTiming();
        // Until it has ended: a helper still dying takes the next request down with it.
        KillAndWait(open.host.GetHelperProcessId());
        state.ResumeTiming();
        if (open.host.ReadObject(open.nHandle, "/page1.htm", bytes, strError) != ChmStatus::Ok)
            state.SkipWithError(strError.c_str());
    }
}

void OpenCloseChild(benchmark::State& state, const std::string& strHostPath)
{
    // This handle stays open during the loop, so the helper already runs and the loop measures a
    // further open and close, not a process start.
    OpenHost open(strHostPath);
    std::string strError;
    for (auto _ : state) {
        int nHandle = 0;
        if (open.host.Open(HelpFile().Path(), nHandle, strError) != ChmStatus::Ok)
            state.SkipWithError(strError.c_str());
        // Closing is part of the measured time, and it keeps the open handles from piling up over
        // the iterations.
        open.host.Close(nHandle);
    }
}

} // namespace

int main(int argc, char** argv)
{
    std::string strBefore;
    std::vector<char*> arguments;
    for (int i = 0; i < argc; ++i) {
        // Taken out here because the library does not know this option. Without a value after it,
        // the word is passed on like any other argument.
        if (std::string(argv[i]) == "--before" && i + 1 < argc)
            strBefore = argv[++i];
        else
            arguments.push_back(argv[i]);
    }
    using Child = void (*)(benchmark::State&, const std::string&);
    const std::pair<const char*, Child> children[]
        = { { "Read/child", ReadChild }, { "ReadLarge/child", ReadLargeChild }, { "List/child", ListChild },
              { "Restart/child", RestartChild }, { "OpenClose/child", OpenCloseChild } };
    // Pairs of name suffix and helper path. The first entry is the normal helper and adds nothing
    // to the name.
    std::vector<std::pair<std::string, std::string>> hosts { { "", "" } };
    if (!strBefore.empty())
        hosts.emplace_back("-before", strBefore);
    for (const auto& [pszName, child] : children) {
        // The inner loop goes over the helpers, so Read/child and Read/child-before are registered
        // next to each other.
        for (const auto& [strSuffix, strHost] : hosts) {
            // Wall-clock time is needed because the work happens in the helper, and the CPU time
            // of this process would leave it out.
            auto* bench = benchmark::RegisterBenchmark((pszName + strSuffix).c_str(), child, strHost)->UseRealTime();
            // A prefix test: ReadLarge/child and Restart/child match, Read/child does not and
            // keeps the default unit.
            if (std::string(pszName).rfind("ReadLarge", 0) == 0 || std::string(pszName).rfind("Restart", 0) == 0)
                bench->Unit(benchmark::kMillisecond);
        }
    }
    // Measured by the wall clock like the child versions, so that the two can be subtracted. There
    // is no second variant, as no helper is involved.
    benchmark::RegisterBenchmark("Read/direct", ReadDirect)->UseRealTime();
    benchmark::RegisterBenchmark("ReadLarge/direct", ReadLargeDirect)->UseRealTime()->Unit(benchmark::kMillisecond);

    int nArguments = static_cast<int>(arguments.size());
    // The library removes the options it knows and lowers the count, so it needs a count and a
    // list that it may change.
    benchmark::Initialize(&nArguments, arguments.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
