// The text layer of the search index on generated help pages: 200 pages of 2 KB to 200 KB
// (about 9 MB) in the style of real help: headings, paragraphs with inline markup and
// references, tables, lists, scripts, styles and comments.
//
//   PageText            ExtractPageText over every page (bytes/s: page bytes read)
//   GumboParse          gumbo's parse of the same pages alone, for comparison
//   Decode/<charset>    DecodeToUtf8 of the pages' bytes (UTF-8, CP1252, CP932)
//   DeclaredCharset     the prescan of every page
//   Sitemap             ParseSitemap of a 5 MB index file (40,000 keywords)

#include "core/html/CodePage.h"
#include "core/html/PageText.h"
#include "core/html/Sitemap.h"

#include <benchmark/benchmark.h>
#include <gumbo.h>

#include <random>
#include <string>
#include <vector>

namespace {

// The umlauts and ß are two bytes in UTF-8, the first 0xC3. LegacyPages converts that lead byte
// alone, so a new word must keep to ASCII or to letters from U+00C0 to U+00FF.
const char* const kWords[] = { "Datei", "öffnen", "Einstellungen", "the", "window", "shows", "help", "topic", "Größe",
    "ändern", "click", "button", "select", "menu", "Übersicht", "install", "program", "version", "and", "of", "to", "a",
    "in", "is", "for", "update", "download", "Verbindung", "server", "folder" };

// Joins the given number of pieces with spaces. A piece is a plain word, a marked-up word or an
// entity, so the visible word count can be lower than asked.
std::string Sentence(std::mt19937& random, int words)
{
    std::string out;
    // Both bounds are included, hence the minus one.
    std::uniform_int_distribution<std::size_t> pick(0, std::size(kWords) - 1);
    std::uniform_int_distribution<int> markup(0, 19);
    for (int i = 0; i < words; ++i) {
        if (i > 0)
            out += ' ';
        // Of 20 equally likely values four choose markup, so each kind makes up about 5 percent of
        // the pieces: some three of each in a paragraph of 60.
        switch (markup(random)) {
        case 0:
            out += std::string("<b>") + kWords[pick(random)] + "</b>";
            break;
        case 1:
            // The word index doubles as a topic number, giving topic0.htm to topic29.htm.
            out += std::string("<a href=\"topic") + std::to_string(pick(random)) + ".htm#s\">" + kWords[pick(random)]
                + "</a>";
            break;
        case 2:
            out += "&amp;";
            break;
        case 3:
            out += std::string("<span class=\"ui\">") + kWords[pick(random)] + "</span>&nbsp;";
            break;
        default:
            out += kWords[pick(random)];
            break;
        }
    }
    return out;
}

// Builds a head with title, style and script, then whole sections until the size is reached. The
// size is therefore a minimum, passed by up to a section plus the closing tags.
std::string Page(std::mt19937& random, std::size_t size)
{
    std::string page = "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">\r\n<html><head>\r\n"
                       "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">\r\n"
                       "<title>Hilfe: "
        + Sentence(random, 4)
        + "</title>\r\n"
          "<link rel=\"stylesheet\" href=\"help.css\">\r\n"
          "<style type=\"text/css\">body { font-family: Verdana; } .ui { font-weight: bold; }</style>\r\n"
          "<script type=\"text/javascript\">function toggle(id) { var e = document.getElementById(id);"
          " if (e.style.display == 'none') e.style.display = ''; else e.style.display = 'none'; }"
          "</script>\r\n</head>\r\n<body>\r\n";
    // Each section asks for 285 pieces: 5 in the heading, 180 in paragraphs, 60 in the table and
    // 40 in the list.
    for (int section = 0; page.size() < size; ++section) {
        page += "<!-- section " + std::to_string(section) + " -->\r\n<h2><a name=\"s" + std::to_string(section)
            + "\"></a>" + Sentence(random, 5) + "</h2>\r\n";
        for (int p = 0; p < 3; ++p)
            page += "<p>" + Sentence(random, 60) + "</p>\r\n";
        page += "<table border=\"1\" cellpadding=\"2\">\r\n";
        for (int row = 0; row < 4; ++row)
            page += "<tr><td width=\"30%\">" + Sentence(random, 3) + "</td><td>" + Sentence(random, 12)
                + "</td></tr>\r\n";
        page += "</table>\r\n<ul>\r\n";
        for (int item = 0; item < 4; ++item)
            page += "<li>" + Sentence(random, 10) + "</li>\r\n";
        page += "</ul>\r\n";
    }
    return page + "</body></html>\r\n";
}

// Made once, at the first call, and shared by the benchmarks. They fetch it before their timed
// loop, so generation does not count; the reference stays good for the whole run.
const std::vector<std::string>& Pages()
{
    static const std::vector<std::string> pages = [] {
        std::mt19937 random(7);
        std::vector<std::string> out;
        std::uniform_int_distribution<std::size_t> size(2000, 90000);
        // Pages 0, 20, 40 and so on to 180 are the ten large ones of at least 200000 bytes. The
        // others draw a minimum from 2000 to 90000.
        for (int i = 0; i < 200; ++i)
            out.push_back(Page(random, i % 20 == 0 ? 200000 : size(random)));
        return out;
    }();
    return pages;
}

// Sums in 64 bits, the type the byte counter takes, since it is multiplied by the iteration count.
std::int64_t TotalBytes(const std::vector<std::string>& pages)
{
    std::int64_t total = 0;
    for (const std::string& page : pages)
        total += static_cast<std::int64_t>(page.size());
    return total;
}

// One iteration covers the whole set of pages, so the reported time is for all 200 and only the
// byte rate is per byte.
void PageTextBench(benchmark::State& state)
{
    const std::vector<std::string>& pages = Pages();
    for (auto _ : state) {
        for (const std::string& page : pages) {
            PageText text = ExtractPageText(page);
            // Keeps the compiler from dropping a result that nothing else reads. The text is also
            // destroyed inside the loop, so freeing it is timed.
            benchmark::DoNotOptimize(text);
        }
    }
    state.SetBytesProcessed(state.iterations() * TotalBytes(pages));
}
BENCHMARK(PageTextBench)->Name("PageText")->Unit(benchmark::kMillisecond);

void GumboParseBench(benchmark::State& state)
{
    const std::vector<std::string>& pages = Pages();
    for (auto _ : state) {
        for (const std::string& page : pages) {
            GumboOutput* output = gumbo_parse_with_options(&kGumboDefaultOptions, page.data(), page.size());
            benchmark::DoNotOptimize(output);
            // The tree belongs to the caller and must be freed with the options it was parsed
            // with. Freeing in the loop keeps memory level and counts in the time.
            gumbo_destroy_output(&kGumboDefaultOptions, output);
        }
    }
    state.SetBytesProcessed(state.iterations() * TotalBytes(pages));
}
BENCHMARK(GumboParseBench)->Name("GumboParse")->Unit(benchmark::kMillisecond);

// The pages as bytes in a code page: the generated text is Latin-1, which 1252 and 932 (as
// ASCII plus some half-width kana and bad bytes) both read in their own way.
const std::vector<std::string>& LegacyPages()
{
    static const std::vector<std::string> pages = [] {
        std::vector<std::string> out;
        for (const std::string& page : Pages()) {
            std::string bytes;
            for (std::size_t i = 0; i < page.size(); ++i) {
                // Plain char may be signed, and 0xC3 would then compare as a negative number.
                const auto c = static_cast<unsigned char>(page[i]);
                if (c == 0xC3 && i + 1 < page.size()) {
                    // Folds two UTF-8 bytes into one: ö is C3 B6, B6 & 3F is 36, and C0 + 36 gives
                    // F6, its Latin-1 code. The increment inside the index consumes the second
                    // byte, so the loop does not copy it again.
                    bytes += static_cast<char>(0xC0 + (static_cast<unsigned char>(page[++i]) & 0x3F));
                } else {
                    bytes += page[i];
                }
            }
            out.push_back(std::move(bytes));
        }
        return out;
    }();
    return pages;
}

// The charset and the flag must match: UTF-8 takes the pages as generated, the code pages take the
// folded ones. The rate counts bytes read, not bytes of UTF-8 produced.
void DecodeBench(benchmark::State& state, const char* charset, bool bLegacy)
{
    const std::vector<std::string>& pages = bLegacy ? LegacyPages() : Pages();
    for (auto _ : state) {
        for (const std::string& page : pages) {
            std::string text = DecodeToUtf8(page, charset);
            benchmark::DoNotOptimize(text);
        }
    }
    state.SetBytesProcessed(state.iterations() * TotalBytes(pages));
}
BENCHMARK_CAPTURE(DecodeBench, UTF8, "UTF-8", false)->Name("Decode/UTF-8")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DecodeBench, CP1252, "CP1252", true)->Name("Decode/CP1252")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DecodeBench, CP932, "CP932", true)->Name("Decode/CP932")->Unit(benchmark::kMillisecond);

void DeclaredCharsetBench(benchmark::State& state)
{
    const std::vector<std::string>& pages = Pages();
    for (auto _ : state) {
        for (const std::string& page : pages)
            benchmark::DoNotOptimize(DeclaredCharset(page));
    }
    // Counted in pages, not bytes, so the rate reads as pages per second.
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(pages.size()));
}
BENCHMARK(DeclaredCharsetBench)->Name("DeclaredCharset")->Unit(benchmark::kMicrosecond);

// The index text is built before the loop, so only the parsing is timed.
void SitemapBench(benchmark::State& state)
{
    std::string index = "<!DOCTYPE HTML PUBLIC \"-//IETF//DTD HTML//EN\">\r\n<HTML>\r\n<HEAD>\r\n"
                        "<!-- Sitemap 1.0 -->\r\n</HEAD><BODY>\r\n<UL>\r\n";
    std::mt19937 random(11);
    // The size is tested before each entry, so the text ends a little above 5,000,000 bytes and
    // the number of keywords follows from it.
    for (int i = 0; index.size() < 5000000; ++i) {
        // The running number makes every keyword distinct, even when the two random pieces repeat.
        index += "\t<LI> <OBJECT type=\"text/sitemap\">\r\n\t\t<param name=\"Name\" value=\"" + Sentence(random, 2)
            + " " + std::to_string(i) + "\">\r\n";
        // The keyword's own Name is followed by two pairs of Name and Local in the same object.
        // Entry 7 points to html\topic7.htm#s0 and html\topic7.htm#s1, with an entity in the
        // titles to decode.
        for (int t = 0; t < 2; ++t) {
            index += "\t\t<param name=\"Name\" value=\"Topic &amp; " + std::to_string(t)
                + "\">\r\n\t\t<param name=\"Local\" value=\"html\\topic" + std::to_string(i) + ".htm#s"
                + std::to_string(t) + "\">\r\n";
        }
        index += "\t\t</OBJECT>\r\n";
        // Every tenth entry, starting with the first, is followed by a nested list, so the parser
        // has to go down a level and come back.
        if (i % 10 == 0) {
            index
                += "\t<UL>\r\n\t\t<LI> <OBJECT type=\"text/sitemap\">\r\n\t\t\t<param name=\"Name\" value=\"sub\">\r\n"
                   "\t\t\t<param name=\"Local\" value=\"sub.htm\">\r\n\t\t\t</OBJECT>\r\n\t</UL>\r\n";
        }
    }
    index += "</UL>\r\n</BODY></HTML>\r\n";
    for (auto _ : state) {
        std::vector<SitemapItem> items = ParseSitemap(index);
        benchmark::DoNotOptimize(items);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(index.size()));
}
BENCHMARK(SitemapBench)->Name("Sitemap")->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
