#pragma once

// Where the index gets the topics of one help file from. The index reads help files
// through CChmTopicSource; tests give it topics without making help files. A source is
// called from the index's reader thread, one file at a time.

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

struct HelpTopic
{
    std::string strPath; // "/dir/page.htm" inside the help file
    std::string strTitle; // UTF-8, never empty
    std::string strText; // UTF-8 page text
    std::uint32_t dwLcid = 0; // the help file's language (0: not known); its words are stemmed in it
    // Where its blocks (paragraphs, cells, bars) after the first begin in strText, ascending;
    // empty: the text is one block.
    std::vector<std::size_t> blockStarts {};
};

enum class TopicReadStatus {
    Ok,
    Skip, // the help file is damaged or no help file: remembered until it changes
    Fail, // nothing can be read now (no helper program): the refresh stops
    Cancelled,
};

class IHelpTopicSource
{
public:
    virtual ~IHelpTopicSource() = default;

    // strFileTitle: the title the help file gives itself (#SYSTEM, else its default window),
    // UTF-8; empty when it names none.
    virtual TopicReadStatus ReadTopics(const std::string& strHelpFile, std::vector<HelpTopic>& topics,
        std::string& strFileTitle, std::string& strError, const std::atomic<bool>* pCancel)
        = 0;
};
