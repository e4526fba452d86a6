#include "CInstallCommand.h"

#include "CHelpItemResolver.h"
#include "platform/Platform.h"

const CliCommandHelp CInstallCommand::kHelp = {
    R"(  install <item>... | --all
                         copy help files from the source into the installed folder
                         (--all: every .chm file of the source, as Copy all)
)",
};

int CInstallCommand::Run()
{
    std::vector<HelpItem> items;
    if (const int exitCode = OpenItems(items); exitCode != kExitOk)
        return exitCode;
    if (!FindSource())
        return kExitNoSource;
    const std::string source = m_session.m_source.folder;
    const std::string installed = m_session.GetInstalledFolder();
    platform::MakeDirectory(installed);
    // --all takes the folder's listing, not the catalogue.
    if (!m_options.m_bAll)
        return RunOnItems(items, FileOp::Copy);

    // One call, as Copy all: every .chm file of the source, catalogue or not.
    return CopyRun(::CopyAllFromSource, source, installed, source, "Installed");
}
