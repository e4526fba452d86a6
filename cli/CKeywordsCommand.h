#pragma once

// keywords: a help file's index as the viewer's Index tab shows it: each keyword with its
// topics and the keywords nested below it, as an indented tree or as JSON.

#include "CSitemapCommand.h"

class CKeywordsCommand final : public CSitemapCommand
{
public:
    using CSitemapCommand::CSitemapCommand;

    static const CliCommandHelp kHelp;

    int Run() override { return RunOn(Sitemap::Index); }

private:
    void WriteText(const std::vector<SitemapItem>& items, int nDepth) override;
    void WriteJson(CJsonWriter& json, const std::vector<SitemapItem>& items, int nDepth) override;
};
