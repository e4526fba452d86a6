// t7helper-cli: the help-file management of T7Helper from a terminal and from scripts.

#include "CCliApp.h"
#include "InterruptSignal.h"
#include "platform/Platform.h"

#include <iostream>
#include <string>
#include <vector>

#include <sys/ioctl.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    platform::SetProgramArgument(argc > 0 ? argv[0] : "");
    // Installed before the application runs, so that an early signal already sets the flag it is
    // given.
    InstallInterruptHandlers();

    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i)
        args.emplace_back(argv[i]);

    CCliApp app(std::cout, std::cerr, InterruptFlag());
    const bool terminal = ::isatty(STDERR_FILENO) == 1;
    winsize size {};
    // The width stays 0 when stderr is no terminal or its size cannot be read.
    const std::size_t width = terminal && ::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 ? size.ws_col : 0;
    app.SetTerminal(terminal, width);
    // Tested apart from stderr, because either stream can be redirected alone.
    app.SetOutputTerminal(::isatty(STDOUT_FILENO) == 1);
    const int exitCode = app.Run(args);
    std::cout.flush();
    return exitCode;
}
