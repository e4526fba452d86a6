#pragma once

// Runs a program as a child process with its output and error streams in pipes, so that
// tests see its real exit code and output. The child's environment is the test's without
// the proxy variables, so that loopback addresses are reached directly.

#include <string>
#include <vector>

#include <sys/types.h>

struct ChildResult
{
    int exitCode = -1; // -1 when it did not exit normally
    int signal = 0; // the signal that ended it, if any
    std::string out;
    std::string err;
};

class ChildProcess final
{
public:
    ChildProcess() = default;
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // argv[0] is the program: a path, or a name looked up in PATH.
    bool Start(const std::vector<std::string>& argv);
    pid_t Pid() const { return m_pid; }
    // Reads both streams to their end and waits for the exit; kills the child after
    // timeoutMs.
    ChildResult Wait(int timeoutMs = 60000);

    static ChildResult Run(const std::vector<std::string>& argv);

private:
    pid_t m_pid = -1;
    int m_out = -1;
    int m_err = -1;
};

// Its stdout when it exits with 0, else "(exit N)", so a failure shows in comparisons.
std::string ProgramOutput(const std::vector<std::string>& argv);

// Kills a helper that a test's owner started (and reaps) with SIGKILL, and waits until it
// has ended: a zombie, or gone once its owner reaped it. A helper still dying would take
// the owner's next request down with it, which is another test's case.
void KillAndWait(pid_t pid);
