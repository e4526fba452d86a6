#include "COpenCommand.h"

#include "core/app/HelpViewerLaunch.h"
#include "core/helpview/HelpViewerRequest.h"
#include "core/html/HelpTarget.h"

const CliCommandHelp COpenCommand::kHelp = {
    R"(  open <file>[::/topic] [--mapid N | --keyword K]
                         show a help file in the help viewer t7helpview: an installed
                         help file by name (ignoring case), else a path; ::/topic picks
                         the page, --mapid a context id's topic, --keyword an index
                         keyword's topics
)",
    R"(  --mapid N        open: the topic of the help file's context id N (20 or 0x14; also
                   -mapid, as hh.exe has it)
  --keyword K      open: the topics of the index keywords K ("K1;K2"); several are
                   offered to choose from
)",
};

int COpenCommand::Run()
{
    // FILE or FILE::/topic; the topic goes to the viewer as it is.
    const std::string& item = m_options.m_items.front();
    const HelpTarget target = ParseHelpTarget(item);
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
    // The viewer is asked as its own command line asks it.
    HelpRequest request;
    request.strFile = full;
    std::string shown;
    if (m_options.m_nMapId) {
        request.kind = HelpRequestKind::Context;
        request.nContextId = *m_options.m_nMapId;
        shown = "context id " + std::to_string(request.nContextId) + " of " + full;
    } else if (m_options.m_strKeyword) {
        request.kind = HelpRequestKind::Keyword;
        request.strText = *m_options.m_strKeyword;
        shown = "keyword " + request.strText + " of " + full;
    } else {
        request.kind = HelpRequestKind::Topic;
        request.strTopic = HelpTargetTopicLink(target);
        shown = JoinHelpTarget(full, request.strTopic);
    }
    std::string error;
    if (!StartHelpViewer(HelpViewerArgumentsFor(request), error, viewer)) {
        Failure(file, "not opened: " + error);
        return kExitFailed;
    }
    Line("Opened " + shown + " in " + kHelpViewerName);
    return kExitOk;
}
