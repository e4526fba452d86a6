#pragma once

// The helper's side of CChmHost: answers the requests that arrive on a socket with
// CChmFile, one at a time, until the program closes its end. The files come opened with
// their requests (the helper opens no path). Each request may use a
// bounded amount of CPU time: before it, the soft RLIMIT_CPU is moved to what the process
// has used so far plus the allowance, so a decompression that runs away on a damaged file
// ends the helper with SIGXCPU instead of spinning until the program gives up waiting.

#include "core/help/CChmFile.h"
#include "core/help/ChmProtocol.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

class CChmServer final
{
public:
    struct Options
    {
        int nCpuSecondsPerRequest = 10;
        // Called before each request with its kind and the path or object it names; for
        // test helpers that misbehave on cue.
        std::function<void(chmipc::Request, const std::string&)> beforeRequest;
        // When set, every open is refused with this text: a helper that could not confine
        // itself reads no help file.
        std::string strRefusal;
    };

    CChmServer(int fd, Options options);
    CChmServer(const CChmServer&) = delete;
    CChmServer& operator=(const CChmServer&) = delete;

    // 0 when the program closed the socket; 2 on a request that cannot be read or an
    // answer that cannot be sent.
    int Serve();

private:
    bool Answer(chmipc::Request kind, const std::string& request, platform::FileHandle& file);
    bool Send(const std::string& answer);
    CChmFile* Find(std::uint32_t nHandle);
    void AllowCpuForOneRequest() const;
    void Before(chmipc::Request kind, const std::string& strName) const;

    int m_fd;
    Options m_options;
    std::uint32_t m_nLastHandle = 0;
    std::map<std::uint32_t, std::unique_ptr<CChmFile>> m_files;
    std::string m_bytes; // the last object read, kept so that its room is reused
};
