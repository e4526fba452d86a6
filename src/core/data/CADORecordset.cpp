/*
 * Runs a query in three steps: PrepareOpen stores and parses the text, the connection executes it,
 * and FinishOpen takes over the rows or records the failure. Open does this for one query, while
 * OpenAll prepares them all, sends the valid ones together and then finishes each. Reading
 * afterwards uses the rows held here, but only while the connection is still open.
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

// The connection is shared, so it stays valid if the database object goes first; that object
// closes it on the way out, and this recordset then reads as closed.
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
    SelectOutcome outcome;
    SelectStatement statement;
    if (!PrepareOpen(strQuery, statement))
        return false;
    outcome.bSucceeded = m_pConnection->Select(statement, outcome.result, outcome.error);
    return FinishOpen(outcome);
}

std::vector<std::unique_ptr<CADORecordset>> CADORecordset::OpenAll(
    CADODatabase& database, const std::vector<std::string>& queries)
{
    std::vector<std::unique_ptr<CADORecordset>> recordsets;
    std::vector<SelectStatement> statements;
    // Runs parallel to statements, so sent[i] belongs to statements[i]. The pointers stay good
    // while recordsets grows, because the objects themselves are on the heap.
    std::vector<CADORecordset*> sent;
    for (const std::string& query : queries) {
        recordsets.push_back(std::make_unique<CADORecordset>(database));
        SelectStatement statement;
        // A query that fails here stays in the list with its error recorded, so the list matches
        // the queries by position. With the second of three queries invalid, three recordsets are
        // returned and two statements sent.
        if (recordsets.back()->PrepareOpen(query, statement)) {
            statements.push_back(std::move(statement));
            sent.push_back(recordsets.back().get());
        }
    }
    // Also guards the front() call below, which needs at least one element.
    if (sent.empty())
        return recordsets;
    std::vector<SelectOutcome> outcomes;
    // All these recordsets took their connection from the same database, so the first one's serves
    // for the whole set.
    sent.front()->m_pConnection->SelectMany(statements, outcomes);
    for (std::size_t i = 0; i < sent.size(); ++i)
        sent[i]->FinishOpen(outcomes[i]);
    return recordsets;
}

bool CADORecordset::PrepareOpen(const std::string& strQuery, SelectStatement& statement)
{
    // Done before anything can fail, so that rows of an earlier query are not mistaken for the new
    // one's.
    Close();
    if (!strQuery.empty())
        m_strQuery = strQuery;
    std::size_t nLeading = 0;
    while (nLeading < m_strQuery.size() && IsWhiteSpace(m_strQuery[nLeading]))
        ++nLeading;
    m_strQuery.erase(0, nLeading);

    EngineError error;
    if (!m_pRecordset || !m_pConnection) {
        error.dwCode = oledb::E_POINTER;
        RecordError(error);
        return false;
    }
    // A closed connection is reported before the text is looked at, as ADO does.
    if (!m_pConnection->IsOpen()) {
        EngineResult result;
        // The statement is still empty; the call is made to get the connection's own closed error.
        m_pConnection->Select(statement, result, error);
        RecordError(error);
        return false;
    }
    if (!CSelectParser::Parse(m_strQuery, statement, error)) {
        RecordError(error);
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
    // The rows are moved out, leaving outcome without its result.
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
    // A database null, a position past the last column and a result without rows all read the
    // same.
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
    // The connection is part of the test, so closing the database makes its recordsets unreadable
    // although their rows were fully read.
    return m_pRecordset && m_pConnection && m_pConnection->IsOpen() && m_pRecordset->IsOpen();
}

void CADORecordset::RecordError(const EngineError& error)
{
    m_dwLastError = error.dwCode;
    m_strLastError = "Query = " + m_strQuery + "\n" + FormatErrorReport("CADORecordset Error", error);
}
