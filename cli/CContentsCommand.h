#pragma once

// contents: a help file's table of contents as the viewer's Contents tab shows it, as an
// indented tree of names and topics, or as JSON.

#include "CSitemapCommand.h"

class CContentsCommand final : public CSitemapCommand
{
public:
    using CSitemapCommand::CSitemapCommand;

    static const CliCommandHelp kHelp;

    int Run() override { return RunOn(Sitemap::Contents); }

private:
    void WriteText(const std::vector<SitemapItem>& items, int nDepth) override;
    void WriteJson(CJsonWriter& json, const std::vector<SitemapItem>& items, int nDepth) override;
};
