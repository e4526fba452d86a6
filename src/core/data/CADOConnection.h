#pragma once

// The connection object that CADODatabase holds and its recordsets share: the provider
// check of the connection string, the open or closed state, and the engine that reads
// the file. Its calls may come from several threads; they reach the engine one at a time.

#include "core/data/IDatabaseEngine.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class CADOConnection final
{
public:
    explicit CADOConnection(std::unique_ptr<IDatabaseEngine> pEngine);
    ~CADOConnection();
    CADOConnection(const CADOConnection&) = delete;
    CADOConnection& operator=(const CADOConnection&) = delete;

    // Takes the file from "Data Source" of a Jet 4.0 or ACE 12.0 connection string and
    // opens it read-only. Returns S_OK, another success code (open, with a warning) or
    // a failure code with error filled in. User and password are not used: the suite's
    // database has no user-level security.
    std::uint32_t Open(const std::string& strConnection, const std::string& strUser, const std::string& strPassword,
        EngineError& error);
    void Close();
    bool IsOpen() const { return m_bOpen.load(); }

    bool Select(const SelectStatement& statement, EngineResult& result, EngineError& error);
    // The statements in order, each as Select runs it (IDatabaseEngine::SelectMany).
    void SelectMany(const std::vector<SelectStatement>& statements, std::vector<SelectOutcome>& outcomes);

private:
    void CloseLocked();
    // The error of a statement on a closed connection.
    static EngineError ClosedError();
    // Failures of the engine as the provider of the connection string names them.
    void NameSource(EngineError& error) const;

    std::mutex m_mutex; // held for each call to the engine
    std::unique_ptr<IDatabaseEngine> m_pEngine;
    std::atomic<bool> m_bOpen = false;
    bool m_bAce = false;
};
