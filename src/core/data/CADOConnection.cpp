/*
 * Checks the provider named in a connection string, opens the data source in the engine and hands
 * statements on to it. Open, Close, Select and SelectMany hold the mutex for their whole run, and
 * the private helpers they call rely on that. Errors coming back from the engine pass through
 * NameSource, so that their source fits the provider chosen at the last Open.
 */
#include "core/data/CADOConnection.h"

#include "core/data/ConnectionString.h"
#include "core/data/OleDbCodes.h"
#include "core/text/Ascii.h"

#include <map>

namespace {

constexpr const char* kAceSource = "Microsoft Office Access Database Engine";

EngineError MakeError(std::uint32_t dwCode, const char* source, std::string description)
{
    EngineError error;
    error.dwCode = dwCode;
    error.source = source;
    error.description = std::move(description);
    return error;
}

} // namespace

CADOConnection::CADOConnection(std::unique_ptr<IDatabaseEngine> pEngine)
    : m_pEngine(std::move(pEngine))
{
}

CADOConnection::~CADOConnection()
{
    // Closes the engine while it still exists, before the members are destroyed.
    Close();
}

std::uint32_t CADOConnection::Open(
    const std::string& strConnection, const std::string&, const std::string&, EngineError& error)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    // The old file is closed before the new string is looked at, so a failed Open leaves the
    // connection closed. Calling Close here would lock the mutex a second time, which std::mutex
    // does not allow.
    CloseLocked();
    std::map<std::string, std::string> values;
    if (!ParseConnectionString(strConnection, values)) {
        error = MakeError(0x800A0BB9, "ADODB.Connection",
            "Arguments are of the wrong type, are out of acceptable range, or are in conflict with one another.");
        return error.dwCode;
    }
    const auto provider = values.find("provider");
    if (provider == values.end()) {
        // Without a provider the Windows components fall back to ODBC, which finds nothing.
        error = MakeError(oledb::E_FAIL, "Microsoft OLE DB Provider for ODBC Drivers",
            "[Microsoft][ODBC Driver Manager] Data source name not found and no default driver specified");
        return error.dwCode;
    }
    const bool bJet = ascii::EqualsNoCase(provider->second, "Microsoft.Jet.OLEDB.4.0");
    // Kept in a member because statements that fail long after this Open still need it in
    // NameSource.
    m_bAce = ascii::EqualsNoCase(provider->second, "Microsoft.ACE.OLEDB.12.0");
    if (!bJet && !m_bAce) {
        error = MakeError(oledb::ADO_E_PROVIDERNOTFOUND, "ADODB.Connection",
            "Provider cannot be found. It may not be properly installed.");
        return error.dwCode;
    }
    const auto source = values.find("data source");
    // A string without a data source is no error here: the engine gets an empty path and decides.
    const std::string path = source == values.end() ? std::string() : source->second;
    if (!m_pEngine) {
        // Resetting first keeps a description from an earlier use of error out of this one.
        error = EngineError {};
        error.dwCode = oledb::E_POINTER;
        return error.dwCode;
    }
    const std::uint32_t dwCode = m_pEngine->Open(path, error);
    // Success codes other than S_OK also count as open, and the code is returned unchanged so that
    // the caller can see the warning.
    if (!oledb::Succeeded(dwCode)) {
        NameSource(error);
        return dwCode;
    }
    m_bOpen = true;
    return dwCode;
}

void CADOConnection::Close()
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    CloseLocked();
}

void CADOConnection::CloseLocked()
{
    // The engine is closed only after an Open that succeeded, so repeated calls do not reach it.
    if (m_pEngine && m_bOpen)
        m_pEngine->Close();
    m_bOpen = false;
}

EngineError CADOConnection::ClosedError()
{
    return MakeError(oledb::ADO_E_CONNECTIONCLOSED, "ADODB.Recordset",
        "The connection cannot be used to perform this operation. It is either closed or invalid in this "
        "context.");
}

void CADOConnection::NameSource(EngineError& error) const
{
    // Errors with another source keep the name they came with.
    if (m_bAce && error.source == kJetErrorSource)
        error.source = kAceSource;
}

bool CADOConnection::Select(const SelectStatement& statement, EngineResult& result, EngineError& error)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_bOpen || !m_pEngine) {
        error = ClosedError();
        return false;
    }
    if (m_pEngine->Select(statement, result, error))
        return true;
    NameSource(error);
    return false;
}

void CADOConnection::SelectMany(const std::vector<SelectStatement>& statements, std::vector<SelectOutcome>& outcomes)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_bOpen || !m_pEngine) {
        // Each statement gets its own outcome even on a closed connection, so callers can index
        // outcomes by statement.
        outcomes.assign(statements.size(), SelectOutcome {});
        for (auto& outcome : outcomes)
            outcome.error = ClosedError();
        return;
    }
    m_pEngine->SelectMany(statements, outcomes);
    for (auto& outcome : outcomes) {
        if (!outcome.bSucceeded)
            NameSource(outcome.error);
    }
}
