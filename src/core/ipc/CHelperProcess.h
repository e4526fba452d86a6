#pragma once

// One helper program in a child process, reached over our end of a socket pair; the helper
// finds its end as descriptor 3 ("--socket=3"). The helpers run libraries that trust the
// files they read, so the program keeps them at arm's length: it starts them with
// posix_spawn rather than a bare fork (the program has threads, and only a fresh process
// may safely allocate and print), with default signal handling and no output, and stops
// them with SIGKILL. What to say to a helper, and what its failures mean, is the owner's.

#include <sys/types.h>

#include <string>
#include <vector>

class CHelperProcess final
{
public:
    CHelperProcess() = default;
    ~CHelperProcess();
    CHelperProcess(const CHelperProcess&) = delete;
    CHelperProcess& operator=(const CHelperProcess&) = delete;

    // Starts strProgram unless one runs; strReason says why it could not be started.
    bool Start(const std::string& strProgram, const std::vector<std::string>& arguments, std::string& strReason);
    // Ends the helper. With bAskHow, a helper that is ending by itself is given a moment,
    // and the result says how it ended ("signal 11", "exit code 2"); otherwise it is
    // killed at once.
    std::string Stop(bool bAskHow);
    bool IsRunning() const { return m_pid > 0; }
    // True when a running helper closed its end while idle (killed from outside, say): an
    // idle helper never writes, so anything to read means it went away.
    bool WentAway() const;
    int Socket() const { return m_fd; }
    pid_t ProcessId() const { return m_pid; }

private:
    pid_t m_pid = -1;
    int m_fd = -1;
};

// A helper program by name: next to the running executable, else, for programs of this
// build tree (tests, benchmarks), in the build's bin folder. Empty when there is none.
std::string FindHelperProgram(const std::string& strName);
