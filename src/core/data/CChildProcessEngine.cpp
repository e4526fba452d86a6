#include "core/data/CChildProcessEngine.h"

#include "core/data/EngineProtocol.h"
#include "core/data/OleDbCodes.h"
#include "core/text/Ascii.h"
#include "platform/Platform.h"

namespace {

// What a request was doing, for the error texts: "reading table 'T7SYS'".
std::string Doing(const char* pszDoing, const std::string& strName)
{
    return std::string(pszDoing) + " '" + strName + "'";
}

} // namespace

std::string FindDatabaseHost()
{
    return FindHelperProgram(CChildProcessEngine::kHostName);
}

std::unique_ptr<IDatabaseEngine> CreateDatabaseEngine()
{
    return std::make_unique<CChildProcessEngine>();
}

CChildProcessEngine::CChildProcessEngine()
    : CChildProcessEngine(Options {})
{
}

CChildProcessEngine::CChildProcessEngine(Options options)
    : m_options(std::move(options))
{
}

CChildProcessEngine::~CChildProcessEngine()
{
    StopChild(false);
}

bool CChildProcessEngine::StartChild(EngineError& error)
{
    if (m_child.IsRunning())
        return true;
    const std::string host = m_options.strHostPath.empty() ? FindDatabaseHost() : m_options.strHostPath;
    if (host.empty()) {
        error = JetError(oledb::E_FAIL,
            std::string("The database engine program ") + kHostName + " was not found next to the program.");
        return false;
    }
    std::string strReason;
    if (!m_child.Start(host, m_options.arguments, strReason)) {
        error = JetError(
            oledb::E_FAIL, "The database engine program " + host + " could not be started: " + strReason + ".");
        return false;
    }
    m_bChildHasFile = false;
    return true;
}

std::string CChildProcessEngine::StopChild(bool bAskHow)
{
    m_bChildHasFile = false;
    return m_child.Stop(bAskHow);
}

bool CChildProcessEngine::Exchange(const std::string& request, std::string& answer, const char* pszDoing,
    const std::string& strName, EngineError& error)
{
    std::string strFailure;
    if (m_child.Exchange(
            request, engineipc::kMaxMessage, m_options.nAnswerTimeoutMs, Doing(pszDoing, strName), answer, strFailure))
        return true;
    ++m_nChildFailures;
    m_bChildHasFile = false;
    error = JetError(oledb::E_UNEXPECTED, "The database engine " + strFailure + ".");
    return false;
}

void CChildProcessEngine::StopAfterBadAnswer(const char* pszDoing, const std::string& strName, EngineError& error)
{
    ++m_nChildFailures;
    m_bChildHasFile = false;
    error = JetError(
        oledb::E_UNEXPECTED, "The database engine " + m_child.StopAfterBadAnswer(Doing(pszDoing, strName)) + ".");
}

bool CChildProcessEngine::OpenInChild(std::uint32_t& dwCode, EngineError& error)
{
    if (!StartChild(error))
        return false;
    std::string answer;
    if (!Exchange(engineipc::EncodeOpen(m_strPath, m_strWorkingFolder), answer, "opening", m_strPath, error))
        return false;
    if (!engineipc::DecodeOpenAnswer(answer, dwCode, error)) {
        StopAfterBadAnswer("opening", m_strPath, error);
        return false;
    }
    m_bChildHasFile = oledb::Succeeded(dwCode);
    return true;
}

std::uint32_t CChildProcessEngine::Open(const std::string& strPath, EngineError& error)
{
    Close();
    m_strPath = strPath;
    m_strWorkingFolder = platform::CurrentFolder();
    m_failedTables.clear();
    std::uint32_t dwCode = oledb::S_OK;
    if (!OpenInChild(dwCode, error))
        return error.dwCode;
    m_bOpen = oledb::Succeeded(dwCode);
    return dwCode;
}

void CChildProcessEngine::Close()
{
    if (m_child.WentAway())
        StopChild(false);
    if (m_bOpen && m_bChildHasFile) {
        std::string answer;
        EngineError ignored;
        if (Exchange(engineipc::EncodeClose(), answer, "closing", m_strPath, ignored)
            && !engineipc::DecodeCloseAnswer(answer)) {
            StopChild(false);
        }
    }
    m_bOpen = false;
    m_bChildHasFile = false;
}

FileIdentity CChildProcessEngine::CurrentFileId() const
{
    std::string path = m_strPath;
    if (!path.empty() && path[0] != '/' && !m_strWorkingFolder.empty())
        path = m_strWorkingFolder + "/" + path;
    FileIdentity id;
    GetFileIdentity(platform::ResolvePath(path), id);
    return id;
}

bool CChildProcessEngine::Select(const SelectStatement& statement, EngineResult& result, EngineError& error)
{
    result = EngineResult {};
    if (!m_bOpen) {
        error = JetError(oledb::E_FAIL, "The database is not open.");
        return false;
    }
    // Only lookups after a failure pay for the file's identity and the table's key.
    if (!m_failedTables.empty()) {
        if (!(CurrentFileId() == m_failedFile))
            m_failedTables.clear();
        const auto failed = m_failedTables.find(ascii::Lower(statement.strTable));
        if (failed != m_failedTables.end() && failed->second >= kTableFailureLimit) {
            error = JetError(oledb::E_UNEXPECTED,
                "The database engine ended " + std::to_string(failed->second) + " times on table '" + statement.strTable
                    + "' of '" + m_strPath + "'; the table is not read again until the file changes.");
            return false;
        }
    }
    // A child that ended while idle (killed from outside, say) is replaced quietly: no
    // request of ours was lost.
    if (m_child.WentAway())
        StopChild(false);
    auto countFailure = [&] {
        if (m_failedTables.empty())
            m_failedFile = CurrentFileId();
        ++m_failedTables[ascii::Lower(statement.strTable)];
    };

    if (!m_bChildHasFile) {
        std::uint32_t dwCode = oledb::S_OK;
        if (!OpenInChild(dwCode, error)) {
            if (error.dwCode == oledb::E_UNEXPECTED)
                countFailure();
            return false;
        }
        if (!oledb::Succeeded(dwCode))
            return false; // the file has gone or changed into something unreadable
    }

    std::string answer;
    if (!Exchange(engineipc::EncodeSelect(statement), answer, "reading table", statement.strTable, error)) {
        countFailure();
        return false;
    }
    bool bSucceeded = false;
    if (!engineipc::DecodeSelectAnswer(answer, bSucceeded, result, error)) {
        StopAfterBadAnswer("reading table", statement.strTable, error);
        countFailure();
        return false;
    }
    return bSucceeded;
}
