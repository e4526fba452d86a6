/*
 * Runs a program found through PATH, collects its standard output through a pipe and waits for its
 * end. Standard error is not captured. If exec fails, the child exits with 127.
 */
#include "support/RunProgram.h"

#include <sys/wait.h>
#include <unistd.h>

ProgramResult RunProgram(const std::vector<std::string>& args)
{
    ProgramResult result;
    int fds[2];
    if (args.empty() || ::pipe(fds) != 0)
        return result;
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return result;
    }
    if (pid == 0) {
        ::dup2(fds[1], STDOUT_FILENO);
        ::close(fds[0]);
        ::close(fds[1]);
        std::vector<char*> argv;
        for (const auto& arg : args)
            argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(fds[1]);
    // Reads to the end before waitpid: a child that filled the pipe would otherwise block while
    // the parent waited for it.
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(fds[0], buffer, sizeof buffer)) > 0)
        result.out.append(buffer, static_cast<std::size_t>(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child ended by a signal has no exit code and gives -1.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

std::string ProgramOutput(const std::vector<std::string>& args)
{
    const ProgramResult result = RunProgram(args);
    if (result.exitCode != 0)
        return "(exit " + std::to_string(result.exitCode) + ")";
    return result.out;
}
