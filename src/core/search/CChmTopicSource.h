#pragma once

// The topics of a help file for the index: every page object (*.htm, *.html, and the page
// of a web archive, *.mht), decoded as the viewer decodes it (HelpTextCharset), reduced to
// its text;
// the title is the page's <title>, else the contents file's name for that page, else the
// page's path; the language is the file's (#SYSTEM), and so is the file's title, decoded
// in its code page. Help files are read through CChmHost, so a damaged one only fails.

#include "core/search/IHelpTopicSource.h"

#include <memory>

class CChmHost;

class CChmTopicSource final : public IHelpTopicSource
{
public:
    CChmTopicSource();
    ~CChmTopicSource() override;

    TopicReadStatus ReadTopics(const std::string& strHelpFile, std::vector<HelpTopic>& topics,
        std::string& strFileTitle, std::string& strError, const std::atomic<bool>* pCancel) override;

private:
    std::unique_ptr<CChmHost> m_pHost;
};
