/*
 * Keeps the connection string and the last failure report around a connection object shared with
 * recordsets. OpenFile builds a string and goes through Open, which replaces whatever was open
 * before. Without an engine there is no connection object, and the calls here test for that before
 * using it.
 */
#include "core/data/CADODatabase.h"

#include "core/data/ConnectionString.h"
#include "core/data/ErrorReport.h"
#include "core/data/OleDbCodes.h"

CADODatabase::CADODatabase()
    : CADODatabase(DatabaseEngineFactory(CreateDatabaseEngine))
{
}

// An empty factory is treated like one that returns null, since calling an empty std::function
// would throw.
CADODatabase::CADODatabase(const DatabaseEngineFactory& engineFactory)
{
    // The connection object exists only with an engine; without one every Open fails
    // with an invalid-pointer report.
    if (auto pEngine = engineFactory ? engineFactory() : nullptr)
        m_pConnection = std::make_shared<CADOConnection>(std::move(pEngine));
}

CADODatabase::~CADODatabase()
{
    // Recordsets may hold the connection longer than this object lives, so it is closed explicitly
    // instead of waiting for the last owner.
    Close();
}

bool CADODatabase::OpenFile(const std::string& strPath)
{
    m_strConnection = "Provider=Microsoft.Jet.OLEDB.4.0;Data Source = " + QuoteConnectionValue(strPath);
    return Open(std::string(), std::string(), std::string());
}

bool CADODatabase::Open(const std::string& strConnection, const std::string& strUser, const std::string& strPassword)
{
    if (IsOpen())
        Close();
    if (!strConnection.empty())
        m_strConnection = strConnection;
    EngineError error;
    if (!m_pConnection) {
        error.dwCode = oledb::E_POINTER;
        RecordError(error);
        return false;
    }
    const std::uint32_t dwCode = m_pConnection->Open(m_strConnection, strUser, strPassword, error);
    // Another success code answers false but records no error, and the connection stays open.
    if (dwCode == oledb::S_OK)
        return true;
    if (!oledb::Succeeded(dwCode))
        RecordError(error);
    return false;
}

void CADODatabase::Close()
{
    if (IsOpen())
        m_pConnection->Close();
}

bool CADODatabase::IsOpen() const
{
    return m_pConnection && m_pConnection->IsOpen();
}

void CADODatabase::RecordError(const EngineError& error)
{
    m_dwLastError = error.dwCode;
    // An error without a description, such as the invalid-pointer one, clears the earlier text.
    m_strErrorDescription = error.description.value_or(std::string());
    m_strLastError = "Connection String = " + m_strConnection + "\n" + FormatErrorReport("CADODataBase Error", error);
}
