#include "COpenCommand.h"

#include "core/app/HelpViewerLaunch.h"
#include "core/html/HelpTarget.h"

const CliCommandHelp COpenCommand::kHelp = {
    R"(  open <file>[::/topic]  show a help file in the help viewer t7helpview: an installed
                         help file by name (ignoring case), else a path; ::/topic picks
                         the page
)",
};

int COpenCommand::Run()
{
    // FILE or FILE::/topic; the topic goes to the viewer as it is.
    const std::string& item = m_options.m_items.front();
    HelpTarget target = ParseHelpTarget(item);
    const std::string file = target.strFile;
    if (file.empty()) {
        Failure(item, "not opened: no help file named");
        return kExitFailed;
    }
    const std::string full = LocateHelpFile(file, "not opened");
    if (full.empty())
        return kExitFailed;
    const std::string viewer = FindHelpViewer();
    if (viewer.empty()) {
        Failure(file,
            std::string("not opened: the help viewer ") + kHelpViewerName + " was not found (it is installed beside "
                + kProgram + ")");
        return kExitFailed;
    }
    target.strFile = full;
    const std::string argument = FormatHelpTarget(target);
    std::string error;
    if (!StartHelpViewer({ argument }, error, viewer)) {
        Failure(file, "not opened: " + error);
        return kExitFailed;
    }
    Line("Opened " + argument + " in " + kHelpViewerName);
    return kExitOk;
}
