#pragma once

// One query on a CADODatabase's connection: runs a SELECT, counts the rows and hands out
// the fields of the first row as text by position. Errors never leave the class:
// opening answers true or false and keeps a report with the query; a field that cannot
// be read gives "? :-(".

#include "core/data/CADOConnection.h"
#include "core/data/CADOResultSet.h"

#include <cstddef>
#include <cstdint>
#include <functional>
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
    // Runs the query once for each value, in order: the value takes the place of the
    // parameter marker (?) of its WHERE clause. The text is parsed once and the statements
    // reach the engine together, as one batch (IDatabaseEngine::SelectMany). For each value
    // the recordset is left as Open of the query with the value written in would leave it
    // (its query text and error report included), visit(i) reads it, and it is closed.
    void OpenEach(const std::string& strQuery, const std::vector<std::int64_t>& values,
        const std::function<void(std::size_t)>& visit);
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
    // The query kept as Open keeps it: given or the stored one, without leading white space.
    void StoreQuery(const std::string& strQuery);
    // False, with the error Open records, when no statement can run: no objects, or a
    // closed connection (reported before the text is looked at, as ADO does).
    bool CanRun(EngineError& error) const;
    // Open after the engine.
    bool FinishOpen(SelectOutcome& outcome);
    void RecordError(const EngineError& error);

    std::shared_ptr<CADOResultSet> m_pRecordset;
    std::shared_ptr<CADOConnection> m_pConnection;
    std::string m_strLastError;
    std::uint32_t m_dwLastError = 0;
    std::string m_strQuery;
};
