#pragma once

// Help files without chmcmd: a fake ".chm" is text, one topic per line as
// "path<TAB>title<TAB>text", where more tabs in the text separate its blocks; a line
// "LCID 0x0407" gives the language of the topics after it, and a line "TITLE<TAB>title" the
// help file's own title; a file that starts with "DAMAGED" is one the reader skips, one
// that starts with "UNREADABLE" fails as when the reader program is missing.
// The source counts the files it reads and can raise a cancel flag after some of them.

#include "core/search/IHelpTopicSource.h"

#include "support/TempDir.h"

#include <memory>
#include <sstream>

struct FakeSourceLog
{
    std::atomic<int> nReads { 0 };
    std::atomic<bool>* pCancelAfter = nullptr; // raised when nCancelAfter files were read
    int nCancelAfter = 0;
};

class FakeTopicSource final : public IHelpTopicSource
{
public:
    explicit FakeTopicSource(std::shared_ptr<FakeSourceLog> pLog)
        : m_pLog(std::move(pLog))
    {
    }

    TopicReadStatus ReadTopics(const std::string& strHelpFile, std::vector<HelpTopic>& topics,
        std::string& strFileTitle, std::string& strError, const std::atomic<bool>*) override
    {
        const int nRead = ++m_pLog->nReads;
        if (m_pLog->pCancelAfter && nRead >= m_pLog->nCancelAfter)
            *m_pLog->pCancelAfter = true;
        const std::string content = ReadWholeFile(strHelpFile);
        if (content.rfind("DAMAGED", 0) == 0) {
            strError = "damaged";
            return TopicReadStatus::Skip;
        }
        if (content.rfind("UNREADABLE", 0) == 0) {
            strError = "no reader";
            return TopicReadStatus::Fail;
        }
        std::istringstream lines(content);
        std::string line;
        std::uint32_t dwLcid = 0;
        while (std::getline(lines, line)) {
            if (line.rfind("TITLE\t", 0) == 0) {
                strFileTitle = line.substr(6);
                continue;
            }
            if (line.rfind("LCID ", 0) == 0) {
                dwLcid = static_cast<std::uint32_t>(std::stoul(line.substr(5), nullptr, 0));
                continue;
            }
            const std::size_t tab1 = line.find('\t');
            const std::size_t tab2 = line.find('\t', tab1 + 1);
            if (tab1 == std::string::npos || tab2 == std::string::npos)
                continue;
            HelpTopic topic { line.substr(0, tab1), line.substr(tab1 + 1, tab2 - tab1 - 1), line.substr(tab2 + 1),
                dwLcid };
            for (std::size_t tab = topic.strText.find('\t'); tab != std::string::npos;
                 tab = topic.strText.find('\t', tab)) {
                topic.strText[tab] = ' ';
                topic.blockStarts.push_back(++tab);
            }
            topics.push_back(std::move(topic));
        }
        return TopicReadStatus::Ok;
    }

private:
    std::shared_ptr<FakeSourceLog> m_pLog;
};

struct FakeTopic
{
    std::string strPath;
    std::string strTitle;
    std::string strText;
};

inline std::string FakeHelpFile(
    const std::vector<FakeTopic>& topics, std::uint32_t dwLcid = 0, const std::string& strFileTitle = {})
{
    std::string content = dwLcid ? "LCID " + std::to_string(dwLcid) + "\n" : std::string();
    if (!strFileTitle.empty())
        content += "TITLE\t" + strFileTitle + "\n";
    for (const FakeTopic& topic : topics)
        content += topic.strPath + "\t" + topic.strTitle + "\t" + topic.strText + "\n";
    return content;
}

inline std::string FakeHelpFile(const std::vector<FakeTopic>& topics, const std::string& strFileTitle)
{
    return FakeHelpFile(topics, 0, strFileTitle);
}
