/*
 * Writes the tree of contents as indented lines or as nested JSON. Both writers call themselves
 * for the children with the depth raised by one and stop at the same depth, so the two forms show
 * the same entries.
 */
#include "CContentsCommand.h"

#include "CJsonWriter.h"
#include "TerminalText.h"

const CliCommandHelp CContentsCommand::kHelp = {
    R"(  contents <file> [--json]
                         the help file's table of contents as the viewer shows it (an
                         installed help file by name, else a path): one line an entry,
                         indented by its depth, its name and, after a tab, its topic as
                         open takes it (file::/topic)
)",
};

void CContentsCommand::WriteText(const std::vector<SitemapItem>& items, int nDepth)
{
    for (const SitemapItem& item : items) {
        std::string line = Indent(nDepth) + TerminalSafe(item.strName);
        if (const auto target = ContentsTarget(item))
            line += '\t' + TerminalSafe(TopicText(*target));
        // Goes straight to the stream and not through Line, so --quiet does not silence it.
        m_out << line << '\n';
        if (nDepth < kContentsShownDepth)
            WriteText(item.children, nDepth + 1);
    }
}

void CContentsCommand::WriteJson(CJsonWriter& json, const std::vector<SitemapItem>& items, int nDepth)
{
    json.BeginArray();
    for (const SitemapItem& item : items) {
        json.BeginObject();
        json.Member("name", item.strName);
        json.Key("topic");
        if (const auto target = ContentsTarget(item))
            json.String(TopicText(*target));
        else
            json.Null();
        json.Key("children");
        // At the last shown depth an empty list is passed on, which ends the recursion and still
        // gives "children" its value, [].
        WriteJson(json, nDepth < kContentsShownDepth ? item.children : std::vector<SitemapItem> {}, nDepth + 1);
        json.EndObject();
    }
    json.EndArray();
}
