#pragma once

// One connection to the suite's Access database, opened read-only. Errors never leave
// the class: opening answers true or false and keeps a report of the failure (code,
// what it means, source, description, and the connection string) for whoever looks.
// The connection object is shared with the recordsets that run queries on it.

#include "core/data/CADOConnection.h"
#include "core/data/IDatabaseEngine.h"

#include <cstdint>
#include <memory>
#include <string>

class CADODatabase
{
public:
    CADODatabase();
    // For tests and benchmarks: the engine the connection object uses; a factory that
    // returns null stands for a connection object that could not be created.
    explicit CADODatabase(const DatabaseEngineFactory& engineFactory);
    virtual ~CADODatabase();
    CADODatabase(const CADODatabase&) = delete;
    CADODatabase& operator=(const CADODatabase&) = delete;

    // Opens "Provider=Microsoft.Jet.OLEDB.4.0;Data Source = <path>".
    bool OpenFile(const std::string& strPath);
    // An empty connection string opens the stored one again.
    bool Open(const std::string& strConnection, const std::string& strUser = std::string(),
        const std::string& strPassword = std::string());
    void Close();
    bool IsOpen() const;

    std::shared_ptr<CADOConnection> GetActiveConnection() const { return m_pConnection; }
    std::string GetConnectionString() const { return m_strConnection; }

    // The report of the last failed Open, its description alone, and its code.
    const std::string& GetLastErrorString() const { return m_strLastError; }
    const std::string& GetErrorDescription() const { return m_strErrorDescription; }
    std::uint32_t GetLastErrorCode() const { return m_dwLastError; }

private:
    void RecordError(const EngineError& error);

    std::shared_ptr<CADOConnection> m_pConnection;
    std::string m_strConnection;
    std::string m_strLastError;
    std::string m_strErrorDescription;
    std::uint32_t m_dwLastError = 0;
};
