#include "SearchOutput.h"

#include "CJsonWriter.h"
#include "TerminalText.h"

namespace {

constexpr const char* kBoldOn = "\x1b[1m";
constexpr const char* kBoldOff = "\x1b[22m";
constexpr const char* kQuoteOpen = "\xC2\xAB"; // «
constexpr const char* kQuoteClose = "\xC2\xBB"; // »

} // namespace

std::vector<std::string> SplitSnippet(const std::string& strSnippet)
{
    std::vector<std::string> parts(1);
    std::string run;
    bool inHit = false;
    for (const char c : strSnippet) {
        if (c == kHitOpen || c == kHitClose) {
            if ((c == kHitOpen) != inHit) {
                parts.back() = TerminalSafe(run, ' ');
                parts.emplace_back();
                run.clear();
                inHit = !inHit;
            }
            continue;
        }
        run += c;
    }
    parts.back() = TerminalSafe(run, ' ');
    if (inHit)
        parts.emplace_back();
    return parts;
}

void WriteSearchHits(std::ostream& out, const std::vector<SearchHit>& hits, HitMarks marks)
{
    const char* open = marks == HitMarks::Bold ? kBoldOn : kQuoteOpen;
    const char* close = marks == HitMarks::Bold ? kBoldOff : kQuoteClose;
    bool first = true;
    for (const SearchHit& hit : hits) {
        if (!first)
            out << '\n';
        first = false;
        out << TerminalSafe(hit.strFile) << "::" << TerminalSafe(hit.strPath) << '\n';
        if (!hit.strTitle.empty())
            out << "  " << TerminalSafe(hit.strTitle, ' ') << '\n';
        const std::vector<std::string> parts = SplitSnippet(hit.strSnippet);
        std::string line;
        for (std::size_t i = 0; i < parts.size(); ++i)
            line += i % 2 == 1 ? open + parts[i] + close : parts[i];
        if (!line.empty())
            out << "  " << line << '\n';
    }
}

void WriteSearchHitsJson(CJsonWriter& json, const std::vector<SearchHit>& hits)
{
    json.BeginArray();
    for (const SearchHit& hit : hits) {
        const std::vector<std::string> parts = SplitSnippet(hit.strSnippet);
        std::string plain;
        for (const std::string& part : parts)
            plain += part;
        json.BeginObject();
        json.Key("file");
        json.String(hit.strFile);
        json.Key("path");
        json.String(hit.strPath);
        json.Key("title");
        json.String(hit.strTitle);
        json.Key("snippet");
        json.String(plain);
        json.Key("snippetParts");
        json.BeginArray();
        for (const std::string& part : parts)
            json.String(part);
        json.EndArray();
        json.Key("rank");
        json.Number(hit.dRank);
        json.EndObject();
    }
    json.EndArray();
}
