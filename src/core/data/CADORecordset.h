#pragma once

// One query on a CADODatabase's connection: runs a SELECT, counts the rows and hands out
// the fields of the first row as text by position. Errors never leave the class:
// opening answers true or false and keeps a report with the query; a field that cannot
// be read gives "? :-(".

#include "core/data/CADOConnection.h"
#include "core/data/CADOResultSet.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CADODatabase;

class CADORecordset
{
public:
    explicit CADORecordset(CADODatabase& database);
    virtual ~CADORecordset();
    CADORecordset(const CADORecordset&) = delete;
    CADORecordset& operator=(const CADORecordset&) = delete;

    // An empty query runs the stored one again; leading white space is removed. Mode 0
    // (the only one) gives a static result with a known row count.
    bool Open(const std::string& strQuery, int nMode = 0);
    // Opens one recordset per query on the database, each as Open would, with the
    // statements handed to the engine together (IDatabaseEngine::SelectMany).
    static std::vector<std::unique_ptr<CADORecordset>> OpenAll(
        CADODatabase& database, const std::vector<std::string>& queries);
    std::int32_t GetRecordCount();
    // The field at a 0-based position of the current row as text.
    std::string GetFieldText(std::int16_t nPosition);
    void Close();
    bool IsOpen() const;
    std::string GetQuery() const { return m_strQuery; }

    const std::string& GetLastErrorString() const { return m_strLastError; }
    std::uint32_t GetLastErrorCode() const { return m_dwLastError; }

    static constexpr const char* kUnreadableField = "? :-(";

private:
    // Open up to the engine: the query kept and parsed. False with the failure recorded
    // when it does not get that far.
    bool PrepareOpen(const std::string& strQuery, SelectStatement& statement);
    // Open after the engine.
    bool FinishOpen(SelectOutcome& outcome);
    void RecordError(const EngineError& error);

    std::shared_ptr<CADOResultSet> m_pRecordset;
    std::shared_ptr<CADOConnection> m_pConnection;
    std::string m_strLastError;
    std::uint32_t m_dwLastError = 0;
    std::string m_strQuery;
};
