/*
 * Prints search hits as text blocks or as a JSON array, in the order given. Both forms pass each
 * snippet through AlternatingParts, after which a part's place alone tells whether it is a hit.
 * The text form puts marks round the odd places; the JSON form joins the parts for the plain
 * snippet and lists them as well.
 */
#include "SearchOutput.h"

#include "CJsonWriter.h"
#include "TerminalText.h"

namespace {

constexpr const char* kBoldOn = "\x1b[1m";
constexpr const char* kBoldOff = "\x1b[22m";
constexpr const char* kQuoteOpen = "\xC2\xAB"; // «
constexpr const char* kQuoteClose = "\xC2\xBB"; // »

} // namespace

std::vector<std::string> AlternatingParts(const std::vector<SnippetPart>& snippet)
{
    std::vector<std::string> parts;
    for (const SnippetPart& part : snippet) {
        // An odd count ends with context, where more context goes on; hits go to odd places.
        const bool bEndsWithContext = parts.size() % 2 == 1;
        if (!part.bHit && bEndsWithContext) {
            parts.back() += TerminalSafe(part.strText, ' ');
            continue;
        }
        // A hit at the very start or right after another hit gets an empty context first: hit "a",
        // hit "b", text "c" gives "", "a", "", "b", "c".
        if (part.bHit != bEndsWithContext)
            parts.emplace_back();
        parts.push_back(TerminalSafe(part.strText, ' '));
    }
    // An even count means that the last part is a hit or that there are no parts; an empty snippet
    // thus gives one empty context.
    if (parts.size() % 2 == 0)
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
        // The topic's title, then the help file's own, where it names one.
        std::string title = hit.strTitle;
        if (!hit.strFileTitle.empty())
            title += (title.empty() ? "" : " \xE2\x80\x94 ") + hit.strFileTitle; // —
        if (!title.empty())
            out << "  " << TerminalSafe(title, ' ') << '\n';
        const std::vector<std::string> parts = AlternatingParts(hit.snippet);
        std::string line;
        // The marks go round parts that are already cleaned: TerminalSafe over the finished line
        // would take the ESC out of the bold codes.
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
        const std::vector<std::string> parts = AlternatingParts(hit.snippet);
        // Joined from the cleaned parts, so that snippet and snippetParts hold the same
        // characters.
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
        json.Key("helpTitle");
        if (hit.strFileTitle.empty())
            json.Null();
        else
            json.String(hit.strFileTitle);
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
