/*
 * Copies help files from the source folder to the installed folder, with the copy function chosen
 * by m_bOutdated and handed to CopyRun. The database is opened before the source is looked for, so
 * when both would fail the exit code is kExitNoDatabase.
 */
#include "CUpdateCommand.h"

#include "core/catalogue/HelpKeys.h"
#include "platform/Platform.h"

const CliCommandHelp CUpdateCommand::kHelp = {
    R"(  update [--outdated]    copy every installed help file again from the source;
                         --outdated: only those that outdated lists
)",
    R"(  --outdated       update: only the installed help files the source holds in another
                   size or newer
)",
};

int CUpdateCommand::Run()
{
    if (!OpenDatabase())
        return kExitNoDatabase;
    if (!FindSource())
        return kExitNoSource;
    const std::string installed = m_session.GetInstalledFolder();
    // As the context menu's update: only what is installed is copied again.
    if (!m_options.m_bOutdated)
        return CopyRun(::UpdateInstalledFromSource, m_session.m_source.folder, installed, installed, "Updated");
    // Nothing outdated is no empty folder.
    const bool none = platform::ListMatching(installed, kHelpFilePattern).empty();
    // The last argument names the folder only when no help file is installed; with files present
    // but none outdated it stays empty.
    return CopyRun(::UpdateOutdatedFromSource, m_session.m_source.folder, installed, none ? installed : "", "Updated");
}
