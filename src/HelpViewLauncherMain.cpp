// t7helpview: the command that shows help files, the help host of the user's session. It
// reads its request (core/helpview/HelpViewerRequest.h) and hands it to the viewer that runs in
// the session (ui/helphost), or, when none does, becomes that viewer by running the window
// program t7helpwindow beside it in its place. This part loads neither a window system nor
// the browser engine, so that a call to a running viewer ends in a few milliseconds.

#include "core/helpview/HelpViewerRequest.h"
#include "core/ipc/CHelperProcess.h"
#include "platform/Platform.h"
#include "ui/helphost/HelpViewerHandOver.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

constexpr const char* kWindowProgram = "t7helpwindow";

} // namespace

int main(int argc, char* argv[])
{
    if (argc > 0)
        platform::SetProgramArgument(argv[0]);
    HelpViewerArguments args;
    if (const std::optional<int> code = ReadHelpViewerArguments(argc, argv, T7_VERSION, args))
        return *code;
    int nExitCode = 0;
    if (!args.bNewWindow && !args.bQuitAfterFirstPage && HandOverToRunningViewer(argc, argv, args.request, nExitCode))
        return nExitCode;
    if (args.request.kind == HelpRequestKind::CloseAll)
        return 0;

    const std::string window = FindHelperProgram(kWindowProgram);
    if (window.empty()) {
        std::fprintf(stderr, "t7helpview: the viewer's window program %s was not found beside it\n", kWindowProgram);
        return 1;
    }
    std::vector<char*> windowArgs(argv, argv + argc);
    windowArgs.insert(windowArgs.begin(), const_cast<char*>(window.c_str()));
    if (argc > 0)
        windowArgs.erase(windowArgs.begin() + 1);
    windowArgs.push_back(nullptr);
    ::execv(window.c_str(), windowArgs.data());
    std::fprintf(stderr, "t7helpview: %s could not be started: %s\n", window.c_str(), std::strerror(errno));
    return 1;
}
