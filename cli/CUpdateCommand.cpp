#include "CUpdateCommand.h"

const CliCommandHelp CUpdateCommand::kHelp = {
    R"(  update                 copy every installed help file again from the source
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
    return CopyRun(::UpdateInstalledFromSource, m_session.m_source.folder, installed, installed, "Updated");
}
