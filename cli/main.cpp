// t7helper-cli: the help-file management of T7Helper from a terminal and from scripts.

#include "CCliApp.h"
#include "InterruptSignal.h"
#include "platform/Platform.h"

#include <iostream>
#include <string>
#include <vector>

#include <malloc.h>
#include <sys/ioctl.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    // A command is short: the memory one batch of a walk frees is kept for the next rather
    // than handed back to the system and touched anew (on some virtual machines each new
    // page costs as much as looking up a dozen texts).
    ::mallopt(M_MMAP_THRESHOLD, 64 << 20);
    ::mallopt(M_TRIM_THRESHOLD, 512 << 20);
    platform::SetProgramArgument(argc > 0 ? argv[0] : "");
    InstallInterruptHandlers();

    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i)
        args.emplace_back(argv[i]);

    CCliApp app(std::cout, std::cerr, InterruptFlag());
    const bool terminal = ::isatty(STDERR_FILENO) == 1;
    winsize size {};
    const std::size_t width = terminal && ::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 ? size.ws_col : 0;
    app.SetTerminal(terminal, width);
    app.SetOutputTerminal(::isatty(STDOUT_FILENO) == 1);
    const int exitCode = app.Run(args);
    std::cout.flush();
    return exitCode;
}
