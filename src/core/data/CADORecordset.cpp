/*
 * Runs a SELECT over a shared connection and serves the row count and the current row's fields
 * from a result held in memory. Both ways in first close the old result, store the query, check
 * the connection and parse the text; only then does a statement reach the connection. Success
 * moves the rows into the result set, and failure leaves it closed with a report built from the
 * stored query. That report stays until the next failure replaces it.
 */
#include "core/data/CADORecordset.h"

#include "core/data/CADODatabase.h"
#include "core/data/CSelectParser.h"
#include "core/data/ErrorReport.h"
#include "core/data/OleDbCodes.h"

namespace {

bool IsWhiteSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

} // namespace

CADORecordset::CADORecordset(CADODatabase& database)
    : m_pRecordset(std::make_shared<CADOResultSet>())
    , m_pConnection(database.GetActiveConnection())
{
}

CADORecordset::~CADORecordset()
{
    Close();
}

bool CADORecordset::Open(const std::string& strQuery, int)
{
    Close();
    StoreQuery(strQuery);
    SelectOutcome outcome;
    SelectStatement statement;
    // CanRun goes first because it also proves m_pConnection non-null for the Select below.
    if (!CanRun(outcome.error) || !CSelectParser::Parse(m_strQuery, statement, outcome.error)) {
        RecordError(outcome.error);
        return false;
    }
    outcome.bSucceeded = m_pConnection->Select(statement, outcome.result, outcome.error);
    return FinishOpen(outcome);
}

void CADORecordset::OpenEach(
    const std::string& strQuery, const std::vector<std::int64_t>& values, const std::function<void(std::size_t)>& visit)
{
    Close();
    StoreQuery(strQuery);
    // A copy, because bind rewrites m_strQuery for each value while nMarker stays an offset into
    // the original text.
    const std::string text = m_strQuery;
    SelectStatement statement;
    std::size_t nMarker = std::string::npos;
    EngineError error;
    EngineError parseError;
    // Parsed first for the marker's place, which the texts of the reports need; a closed
    // connection is still the failure reported.
    const bool bParsed = CSelectParser::ParseWithParameter(text, statement, nMarker, parseError);
    const bool bCanRun = CanRun(error);
    if (bCanRun && !bParsed)
        error = parseError;
    const bool bReady = bCanRun && bParsed;
    // The query as Open would have been given it.
    const auto bind = [&](std::int64_t value) {
        // Without a marker the text stays as it is, and the same statement still runs once per
        // value. Otherwise the one character at nMarker is replaced: "WHERE n = ?" with 42 becomes
        // "WHERE n = 42".
        if (nMarker == std::string::npos)
            return;
        m_strQuery.assign(text, 0, nMarker);
        m_strQuery += std::to_string(value);
        m_strQuery.append(text, nMarker + 1);
    };
    if (!bReady) {
        for (std::size_t i = 0; i < values.size(); ++i) {
            // Binding comes before RecordError, which copies m_strQuery into the report.
            bind(values[i]);
            RecordError(error);
            visit(i);
        }
        return;
    }
    std::vector<SelectStatement> statements(values.size(), statement);
    if (nMarker != std::string::npos) {
        for (std::size_t i = 0; i < values.size(); ++i)
            statements[i].nWhereValue = values[i];
    }
    std::vector<SelectOutcome> outcomes;
    m_pConnection->SelectMany(statements, outcomes);
    for (std::size_t i = 0; i < values.size(); ++i) {
        bind(values[i]);
        FinishOpen(outcomes[i]);
        visit(i);
        // FinishOpen leaves the result set alone on failure, so without this close visit would
        // read the previous value's rows after a failed statement.
        Close();
    }
}

void CADORecordset::StoreQuery(const std::string& strQuery)
{
    // After OpenEach the stored query is the last bound text, so an empty query then reruns that
    // one.
    if (!strQuery.empty())
        m_strQuery = strQuery;
    std::size_t nLeading = 0;
    while (nLeading < m_strQuery.size() && IsWhiteSpace(m_strQuery[nLeading]))
        ++nLeading;
    m_strQuery.erase(0, nLeading);
}

bool CADORecordset::CanRun(EngineError& error) const
{
    if (!m_pRecordset || !m_pConnection) {
        error = EngineError {};
        error.dwCode = oledb::E_POINTER;
        return false;
    }
    if (!m_pConnection->IsOpen()) {
        // The empty statement is sent only to have the connection fill in its own error for the
        // closed state.
        EngineResult result;
        m_pConnection->Select(SelectStatement {}, result, error);
        return false;
    }
    return true;
}

bool CADORecordset::FinishOpen(SelectOutcome& outcome)
{
    if (!outcome.bSucceeded) {
        RecordError(outcome.error);
        return false;
    }
    m_pRecordset->Open(std::move(outcome.result));
    return true;
}

std::int32_t CADORecordset::GetRecordCount()
{
    // The result is static and fully read, so its count is always known; a closed
    // recordset has no rows.
    if (!IsOpen())
        return 0;
    return m_pRecordset->GetRecordCount();
}

std::string CADORecordset::GetFieldText(std::int16_t nPosition)
{
    if (!IsOpen() || nPosition < 0)
        return kUnreadableField;
    const EngineField* field = m_pRecordset->GetField(static_cast<std::size_t>(nPosition));
    if (!field || field->bNull)
        return kUnreadableField;
    return field->strText;
}

void CADORecordset::Close()
{
    if (IsOpen())
        m_pRecordset->Close();
}

bool CADORecordset::IsOpen() const
{
    // Closing the shared connection makes this recordset count as closed too, even while its rows
    // are still held.
    return m_pRecordset && m_pConnection && m_pConnection->IsOpen() && m_pRecordset->IsOpen();
}

void CADORecordset::RecordError(const EngineError& error)
{
    m_dwLastError = error.dwCode;
    m_strLastError = "Query = " + m_strQuery + "\n" + FormatErrorReport("CADORecordset Error", error);
}
