#pragma once

// One helper program in a child process, reached over our end of a socket pair; the helper
// finds its end as descriptor 3 ("--socket=3"). The helpers run libraries that trust the
// files they read, so the program keeps them at arm's length: it starts them with
// posix_spawn rather than a bare fork (the program has threads, and only a fresh process
// may safely allocate and print), with default signal handling and no output, and stops
// them with SIGKILL. Each helper confines itself (Confinement.h) and opens no path: the
// owner opens the files and sends them along with its requests (SendWithFile); a helper that
// tries what its filter forbids ends with SIGSYS, a crash like any other here. What to say to
// a helper, and what its failures mean to the files it reads, is the owner's; how an exchange
// failed is worded here, after the helper's name.

#include "core/ipc/MessageFraming.h"

#include <sys/types.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CHelperProcess final
{
public:
    CHelperProcess() = default;
    ~CHelperProcess();
    CHelperProcess(const CHelperProcess&) = delete;
    CHelperProcess& operator=(const CHelperProcess&) = delete;

    // Starts strProgram unless one runs; strReason says why it could not be started. With
    // bProgressWord the helper also gets a word of memory shared with the program
    // ("--progress=4", before the arguments): a helper that answers a run of requests
    // writes there which one it is on, so that its answers may go out several at a time
    // and a helper that ends mid-run still tells where. Where the system has no such
    // memory the helper starts without it.
    bool Start(const std::string& strProgram, const std::vector<std::string>& arguments, std::string& strReason,
        bool bProgressWord = false);
    // Ends the helper. With bAskHow, a helper that is ending by itself is given a moment,
    // and the result says how it ended ("signal 11", "exit code 2"); otherwise it is
    // killed at once.
    std::string Stop(bool bAskHow);
    // Sends a request and waits up to nTimeoutMs for the whole answer, or, given pHead, for
    // its first nHeadSize bytes in *pHead and the rest in answer. When that fails the helper
    // is stopped, answer is emptied, and strFailure says what happened while strDoing, as
    // the end of a sentence that starts with the helper's name: "did not answer within
    // 5000 ms while reading 'x' and was stopped".
    bool Exchange(const std::string& request, std::size_t nMaxMessage, int nTimeoutMs, const std::string& strDoing,
        std::string& answer, std::string& strFailure, std::size_t nHeadSize = 0, std::string* pHead = nullptr);
    // The two halves of Exchange, for owners that send several requests before reading
    // their answers (in order). Failures stop the helper and are worded as Exchange's. An
    // owner whose helper answers one request with a run of answers receives those after
    // the first with ipc::Wait::Gathering.
    bool Send(
        const std::string& request, std::size_t nMaxMessage, const std::string& strDoing, std::string& strFailure);
    // Send with a copy of the open file nFile going along: a confined helper opens no path
    // and reads the files the program opened for it.
    bool SendWithFile(const std::string& request, int nFile, std::size_t nMaxMessage, const std::string& strDoing,
        std::string& strFailure);
    bool Receive(std::size_t nMaxMessage, int nTimeoutMs, const std::string& strDoing, std::string& answer,
        std::string& strFailure, std::size_t nHeadSize = 0, std::string* pHead = nullptr,
        ipc::Wait wait = ipc::Wait::AtOnce);
    // The same, with the end of the failure's sentence worded only once the helper has
    // stopped, when its progress word is final.
    using DoingText = std::function<std::string()>;
    bool Send(const std::string& request, std::size_t nMaxMessage, const DoingText& doing, std::string& strFailure);
    bool Receive(std::size_t nMaxMessage, int nTimeoutMs, const DoingText& doing, std::string& answer,
        std::string& strFailure, ipc::Wait wait, std::size_t nHeadSize = 0, std::string* pHead = nullptr);
    // Stops a helper whose answer could not be read; what happened, in the same words.
    std::string StopAfterBadAnswer(const std::string& strDoing);
    std::string StopAfterBadAnswer(const DoingText& doing);
    // The progress word, 0 when the running helper has none. The owner may set it while
    // the helper is idle; a helper that has stopped leaves its last value.
    std::uint32_t GetProgress() const;
    void SetProgress(std::uint32_t value);
    bool IsRunning() const { return m_pid > 0; }
    // True when a running helper closed its end while idle (killed from outside, say): an
    // idle helper never writes, so anything to read (or left unread) means it went away.
    bool WentAway() const;
    // Receive may hold bytes read ahead: a reader that goes around it must first learn from
    // WentAway that none are held.
    int Socket() const { return m_fd; }
    pid_t ProcessId() const { return m_pid; }

private:
    // Stops the helper after a failed exchange; what happened.
    std::string Failed(ipc::ReceiveStatus status, int nTimeoutMs, const DoingText& doing);
    std::string EndedWhile(const DoingText& doing);
    // Makes the shared word once; false where the system cannot.
    bool MakeProgressWord();

    pid_t m_pid = -1;
    int m_fd = -1;
    // The shared word's memory file and its mapping, kept over restarts.
    int m_progressFd = -1;
    std::atomic<std::uint32_t>* m_pProgress = nullptr;
    bool m_bProgressGiven = false;
    ipc::CMessageReceiver m_receiver;
};

// A helper program by name: next to the running executable, else, for programs of this
// build tree (tests, benchmarks), in the build's bin folder. Empty when there is none.
std::string FindHelperProgram(const std::string& strName);
