#include "CRemoveCommand.h"

#include "CHelpItemResolver.h"
#include "core/catalogue/HelpKeys.h"

#include <algorithm>

const CliCommandHelp CRemoveCommand::kHelp = {
    R"(  remove <item>... | --all
                         delete installed help files (--all: every installed .chm file, as
                         the context menu does; it stops at the first one that stays)
)",
};

int CRemoveCommand::Run()
{
    std::vector<HelpItem> items;
    if (const int exitCode = OpenItems(items); exitCode != kExitOk)
        return exitCode;
    // --all takes the folder's listing, not the catalogue.
    if (!m_options.m_bAll)
        return RunOnItems(items, FileOp::Delete);

    if (m_interrupt)
        return Interrupted("nothing was removed");
    // As the context menu: every .chm file, stopping at the first that stays.
    const std::string installed = m_session.GetInstalledFolder();
    std::vector<std::string> names;
    const std::vector<HelpFileResult> results = ::DeleteMatchingFiles(installed, kHelpFilePattern, true, &names);
    const std::size_t done = Tally(results, FileOp::Delete);
    for (std::size_t i = results.size(); i < names.size(); ++i)
        Failure(names[i], "not removed: left in place after the failure before it");
    const std::size_t total = std::max(names.size(), results.size());
    if (total == 0)
        NoHelpFilesIn(installed);
    return Finish(done, total, "Removed");
}
