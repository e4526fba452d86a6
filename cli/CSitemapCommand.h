#pragma once

// The base of contents and keywords: the help file of the command line opened as the viewer
// opens it, its contents or index read, decoded and chosen as the viewer's tabs show them,
// and each topic written as open takes it, FILE::/topic. FILE is the name of an installed
// help file, else the full path.

#include "CCliCommand.h"
#include "core/helpview/SitemapTopics.h"

#include <memory>
#include <string>
#include <vector>

class CHelpLibrary;
class CJsonWriter;

class CSitemapCommand : public CCliCommand
{
public:
    explicit CSitemapCommand(CCliApp& app);
    ~CSitemapCommand() override;

protected:
    enum class Sitemap { Contents, Index };

    // Reads the sitemap of the help file and writes it, as JSON with --json.
    int RunOn(Sitemap which);
    virtual void WriteText(const std::vector<SitemapItem>& items, int nDepth) = 0;
    virtual void WriteJson(CJsonWriter& json, const std::vector<SitemapItem>& items, int nDepth) = 0;

    // "FILE::/topic#fragment" of a target: this file, or the other help file it names as the
    // viewer finds it (beside this one, then among the installed ones), else by its name.
    std::string TopicText(const SitemapTarget& target) const;
    // depth blanks twice: the indent of a tree's line.
    static std::string Indent(int nDepth);

private:
    // How topics name a help file found at path: by its name when it is installed (open
    // finds it so), else by its full path.
    std::string ShownFile(const std::string& path) const;

    std::unique_ptr<CHelpLibrary> m_pLibrary;
    std::string m_strHost;
    std::string m_strInstalledFolder;
    std::string m_strShownFile;
};
