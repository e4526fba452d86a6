#include "CKeywordsCommand.h"

#include "CJsonWriter.h"
#include "TerminalText.h"

const CliCommandHelp CKeywordsCommand::kHelp = {
    R"help(  keywords <file> [--json]
                         the help file's index as the viewer shows it: each keyword on a
                         line, indented by its depth (and "(see also: other)" when it
                         refers to another), below it its topics, indented further: the
                         title and, after a tab, the topic as open takes it
)help",
};

void CKeywordsCommand::WriteText(const std::vector<SitemapItem>& items, int nDepth)
{
    for (const SitemapItem& item : items) {
        std::string line = Indent(nDepth) + TerminalSafe(item.strName);
        if (!item.strSeeAlso.empty())
            line += " (see also: " + TerminalSafe(item.strSeeAlso) + ")";
        m_out << line << '\n';
        for (const IndexTopic& topic : IndexTopics(item))
            m_out << Indent(nDepth + 2) << TerminalSafe(topic.strTitle) << '\t' << TerminalSafe(TopicText(topic.target))
                  << '\n';
        if (nDepth < kIndexShownDepth)
            WriteText(item.children, nDepth + 1);
    }
}

void CKeywordsCommand::WriteJson(CJsonWriter& json, const std::vector<SitemapItem>& items, int nDepth)
{
    json.BeginArray();
    for (const SitemapItem& item : items) {
        json.BeginObject();
        json.Member("keyword", item.strName);
        json.Key("topics");
        json.BeginArray();
        for (const IndexTopic& topic : IndexTopics(item)) {
            json.BeginObject();
            json.Member("name", topic.strTitle);
            json.Member("topic", TopicText(topic.target));
            json.EndObject();
        }
        json.EndArray();
        if (!item.strSeeAlso.empty())
            json.Member("seeAlso", item.strSeeAlso);
        json.Key("children");
        WriteJson(json, nDepth < kIndexShownDepth ? item.children : std::vector<SitemapItem> {}, nDepth + 1);
        json.EndObject();
    }
    json.EndArray();
}
