#pragma once

// The database engine in a child process. libmdb trusts the file it reads and crashes on
// damaged ones; here it runs in the helper program t7mdbhost, started at the first open,
// and the layer talks to it over a socket pair (EngineProtocol.h). Each request waits a
// bounded time for its answer. When the child dies, stops answering or answers nonsense,
// the request fails with E_UNEXPECTED and a description of what happened, the child is
// stopped, and the next request starts a new one (opening the file again).
//
// A table on which the child ended twice is not read again until the file changes or
// is opened anew: a file that kills or hangs the engine on every lookup must not cost a
// restart (or a full wait) for each of the thousands of lookups of a set-up pass.
//
// Several statements (SelectMany) go to the child in one request and come back one answer
// at a time, so that a set-up pass pays one round trip per batch instead of one per
// lookup. Each statement still reads the file as it is then, and a failure mid-way counts
// against the statement the child was on, exactly as if each had been sent alone; the
// statements after it go to a new child.
//
// The child is started with fork and exec (posix_spawn) rather than a bare fork: the
// program has threads, and only a fresh process may safely run libmdb, allocate and
// print. The child's output goes nowhere, so libmdb's warnings on damaged data never
// reach the program's own stderr.
//
// The child confines itself (MdbHostConfinement.h) and opens no path: the file is opened
// here and passed to it, and it is here that each statement (each batch) looks at the
// file's identity: a file written or replaced since it was given is given again, as it is
// then. A file that is gone stays readable through the child's descriptor.

#include "core/data/FileIdentity.h"
#include "core/data/IDatabaseEngine.h"
#include "core/ipc/CHelperProcess.h"

#include <sys/types.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class CChildProcessEngine final : public IDatabaseEngine
{
public:
    static constexpr const char* kHostName = "t7mdbhost";
    static constexpr int kDefaultAnswerTimeoutMs = 5000;
    // A table is given up after the child ended this many times on it.
    static constexpr int kTableFailureLimit = 2;

    struct Options
    {
        std::string strHostPath; // empty: FindDatabaseHost()
        std::vector<std::string> arguments; // given to the host after the socket argument
        int nAnswerTimeoutMs = kDefaultAnswerTimeoutMs;
    };

    CChildProcessEngine();
    explicit CChildProcessEngine(Options options);
    ~CChildProcessEngine() override;
    CChildProcessEngine(const CChildProcessEngine&) = delete;
    CChildProcessEngine& operator=(const CChildProcessEngine&) = delete;

    std::uint32_t Open(const std::string& strPath, EngineError& error) override;
    bool Select(const SelectStatement& statement, EngineResult& result, EngineError& error) override;
    void SelectMany(const std::vector<SelectStatement>& statements, std::vector<SelectOutcome>& outcomes) override;
    void Close() override;
    bool IsOpen() const override { return m_bOpen; }

    // How often a child ended or was stopped while it had a request; and the running
    // child (-1 when none). For tests and benchmarks.
    int GetChildFailures() const { return m_nChildFailures; }
    pid_t GetChildProcessId() const { return m_child.ProcessId(); }

private:
    bool StartChild(EngineError& error);
    // Ends the child (CHelperProcess::Stop).
    std::string StopChild(bool bAskHow);
    // Sends a request and waits for its answer. On failure the child is stopped, counted,
    // and error describes what happened "while <doing> '<name>'".
    bool Exchange(const std::string& request, std::string& answer, const char* pszDoing, const std::string& strName,
        EngineError& error);
    // Counts a child that failed a request; error says what happened.
    void NoteChildFailure(const std::string& strFailure, EngineError& error);
    // Stops and counts a child whose answer could not be read, with the error saying so.
    void StopAfterBadAnswer(const char* pszDoing, const std::string& strName, EngineError& error);
    // Opens the file in the running (or a new) child. False with error when the child
    // cannot be started or fails; dwCode is the child's answer otherwise.
    bool OpenInChild(std::uint32_t& dwCode, EngineError& error);
    FileIdentity CurrentFileId() const;
    // True when the file at the path is no longer the one the child was given.
    bool FileChanged() const;
    // The table was given up (kTableFailureLimit), with error saying so.
    bool IsGivenUp(const std::string& strTable, EngineError& error);
    // Times the child ended on the table, as counted for the file it was checked against last.
    int FailuresOf(const std::string& strTable) const;
    void CountTableFailure(const std::string& strTable);
    // What precedes sending a statement: the file open, the table not given up, a child
    // that has the file. False with error when the statement fails here.
    bool PrepareSelect(const SelectStatement& statement, EngineError& error);
    // Sends one prepared statement and reads its answer.
    bool SelectPrepared(const SelectStatement& statement, EngineResult& result, EngineError& error);
    bool ReadSelectAnswer(
        const std::string& answer, const SelectStatement& statement, EngineResult& result, EngineError& error);
    // The end of the batch that starts at nFirst: before nLast, within the protocol's count
    // and size, and before a table given up.
    std::size_t BatchEnd(const std::vector<SelectStatement>& statements, std::size_t nFirst, std::size_t nLast) const;
    // The statement of batch [nFirst, nEnd) that a child which failed while its answer to
    // nWaitedFor was awaited was on, by its progress word.
    std::size_t FailedStatement(std::size_t nWaitedFor, std::size_t nFirst, std::size_t nEnd) const;
    // Sends statements [nFirst, nEnd) as one request and reads their answers; returns where
    // the next batch starts (after the statement a failed child was on).
    std::size_t SelectBatch(const std::vector<SelectStatement>& statements, std::size_t nFirst, std::size_t nEnd,
        std::vector<SelectOutcome>& outcomes);
    // SelectMany for statements [nFirst, nLast), whose outcomes are still empty.
    void SelectRange(const std::vector<SelectStatement>& statements, std::size_t nFirst, std::size_t nLast,
        std::vector<SelectOutcome>& outcomes);

    Options m_options;
    CHelperProcess m_child;
    bool m_bOpen = false;
    bool m_bChildHasFile = false;
    bool m_bChildFresh = false; // started and given no file yet
    std::string m_strPath; // as given to Open
    std::string m_strFullPath; // made absolute when Open was called
    std::string m_strResolvedPath; // the file last opened for the child (names matched ignoring case)
    FileIdentity m_givenIdentity; // the file as the child was given it
    int m_nChildFailures = 0;
    std::map<std::string, int> m_failedTables; // lower-case name -> times the child ended
    FileIdentity m_failedFile;
};

// The helper program (FindHelperProgram). Empty when there is none.
std::string FindDatabaseHost();
