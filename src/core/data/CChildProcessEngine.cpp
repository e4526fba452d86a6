#include "core/data/CChildProcessEngine.h"

#include "core/data/DatabaseFile.h"
#include "core/data/EngineProtocol.h"
#include "core/data/OleDbCodes.h"
#include "core/text/Ascii.h"
#include "platform/Platform.h"

#include <algorithm>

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
    if (!m_child.Start(host, m_options.arguments, strReason, true)) {
        error = JetError(
            oledb::E_FAIL, "The database engine program " + host + " could not be started: " + strReason + ".");
        return false;
    }
    m_bChildHasFile = false;
    m_bChildFresh = true;
    return true;
}

std::string CChildProcessEngine::StopChild(bool bAskHow)
{
    m_bChildHasFile = false;
    return m_child.Stop(bAskHow);
}

void CChildProcessEngine::NoteChildFailure(const std::string& strFailure, EngineError& error)
{
    ++m_nChildFailures;
    m_bChildHasFile = false;
    // E_UNEXPECTED marks a child that failed, as against E_FAIL for one that could not be found or
    // started. PrepareSelect relies on the difference.
    error = JetError(oledb::E_UNEXPECTED, "The database engine " + strFailure + ".");
}

bool CChildProcessEngine::Exchange(const std::string& request, std::string& answer, const char* pszDoing,
    const std::string& strName, EngineError& error)
{
    std::string strFailure;
    if (m_child.Exchange(
            request, engineipc::kMaxMessage, m_options.nAnswerTimeoutMs, Doing(pszDoing, strName), answer, strFailure))
        return true;
    // After a failed exchange the file counts as not open in the child, so the next statement
    // opens it again.
    NoteChildFailure(strFailure, error);
    return false;
}

void CChildProcessEngine::StopAfterBadAnswer(const char* pszDoing, const std::string& strName, EngineError& error)
{
    NoteChildFailure(m_child.StopAfterBadAnswer(Doing(pszDoing, strName)), error);
}

bool CChildProcessEngine::OpenInChild(std::uint32_t& dwCode, EngineError& error)
{
    if (!StartChild(error))
        return false;
    // The child opens no path: the file is opened here and goes with the request.
    platform::FileHandle file = OpenDatabaseFile(m_strFullPath, m_strPath, error, &m_strResolvedPath);
    m_bChildHasFile = false;
    if (!file.IsOpen()) {
        dwCode = error.dwCode;
        return true;
    }
    FileIdentity identity;
    GetOpenFileIdentity(file.Get(), identity);
    const std::string strDoing = Doing("opening", m_strPath);
    for (;;) {
        if (!StartChild(error))
            return false;
        const bool bFresh = m_bChildFresh;
        m_bChildFresh = false;
        std::string answer;
        std::string strFailure;
        if (!m_child.SendWithFile(
                engineipc::EncodeOpen(m_strPath), file.Get(), engineipc::kMaxMessage, strDoing, strFailure)
            || !m_child.Receive(engineipc::kMaxMessage, m_options.nAnswerTimeoutMs, strDoing, answer, strFailure)) {
            NoteChildFailure(strFailure, error);
            return false;
        }
        // Only a child that has confined itself sends a file on to a new one.
        if (!engineipc::DecodeOpenAnswer(answer, dwCode, error) || (dwCode == engineipc::kOpenInNewChild && bFresh)) {
            StopAfterBadAnswer("opening", m_strPath, error);
            return false;
        }
        if (dwCode != engineipc::kOpenInNewChild)
            break;
        StopChild(false);
    }
    m_bChildHasFile = oledb::Succeeded(dwCode);
    m_givenIdentity = identity;
    return true;
}

std::uint32_t CChildProcessEngine::Open(const std::string& strPath, EngineError& error)
{
    Close();
    m_strPath = strPath;
    // A relative path names what it names here and now.
    m_strFullPath = strPath.empty() || strPath[0] == '/' ? strPath : platform::CurrentFolder() + "/" + strPath;
    m_failedTables.clear();
    std::uint32_t dwCode = oledb::S_OK;
    if (!OpenInChild(dwCode, error))
        return error.dwCode;
    m_bOpen = oledb::Succeeded(dwCode);
    return dwCode;
}

void CChildProcessEngine::Close()
{
    // A child that has already ended is cleared away first; otherwise the close request would go
    // to it and be counted as a failure.
    if (m_child.WentAway())
        StopChild(false);
    if (m_bOpen && m_bChildHasFile) {
        std::string answer;
        EngineError ignored;
        // The caller learns nothing of a failed close, as the file is dropped either way. A child
        // whose answer makes no sense is stopped instead of being used again.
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
    FileIdentity id;
    GetFileIdentity(m_strResolvedPath, id);
    return id;
}

bool CChildProcessEngine::FileChanged() const
{
    // A file that is gone stays readable through the child's descriptor.
    FileIdentity now;
    return GetFileIdentity(m_strResolvedPath, now) && !(now == m_givenIdentity);
}

bool CChildProcessEngine::IsGivenUp(const std::string& strTable, EngineError& error)
{
    // Only lookups after a failure pay for the file's identity and the table's key.
    if (m_failedTables.empty())
        return false;
    // The counts belong to one state of the file, so a changed file wipes them for all its tables
    // at once.
    if (!(CurrentFileId() == m_failedFile))
        m_failedTables.clear();
    const int nFailures = FailuresOf(strTable);
    if (nFailures < kTableFailureLimit)
        return false;
    error = JetError(oledb::E_UNEXPECTED,
        "The database engine ended " + std::to_string(nFailures) + " times on table '" + strTable + "' of '" + m_strPath
            + "'; the table is not read again until the file changes.");
    return true;
}

int CChildProcessEngine::FailuresOf(const std::string& strTable) const
{
    if (m_failedTables.empty())
        return 0;
    // Keys are in lower case, so "T7SYS" and "t7sys" share one count.
    const auto failed = m_failedTables.find(ascii::Lower(strTable));
    return failed == m_failedTables.end() ? 0 : failed->second;
}

void CChildProcessEngine::CountTableFailure(const std::string& strTable)
{
    // The identity is taken with the first failure only. Later counts add to it, and IsGivenUp
    // drops them together when the file no longer matches.
    if (m_failedTables.empty())
        m_failedFile = CurrentFileId();
    ++m_failedTables[ascii::Lower(strTable)];
}

bool CChildProcessEngine::PrepareSelect(const SelectStatement& statement, EngineError& error)
{
    if (!m_bOpen) {
        error = JetError(oledb::E_FAIL, "The database is not open.");
        return false;
    }
    if (IsGivenUp(statement.strTable, error))
        return false;
    // A child that ended while idle (killed from outside, say) is replaced quietly: no
    // request of ours was lost.
    if (m_child.WentAway())
        StopChild(false);
    // The child reads the file it was given: a file written or replaced since is given again.
    if (m_bChildHasFile && FileChanged())
        m_bChildHasFile = false;
    if (!m_bChildHasFile) {
        std::uint32_t dwCode = oledb::S_OK;
        if (!OpenInChild(dwCode, error)) {
            if (error.dwCode == oledb::E_UNEXPECTED)
                CountTableFailure(statement.strTable);
            return false;
        }
        if (!oledb::Succeeded(dwCode))
            return false; // the file has gone or changed into something unreadable
    }
    return true;
}

bool CChildProcessEngine::ReadSelectAnswer(
    const std::string& answer, const SelectStatement& statement, EngineResult& result, EngineError& error)
{
    bool bSucceeded = false;
    if (!engineipc::DecodeSelectAnswer(answer, bSucceeded, result, error)) {
        StopAfterBadAnswer("reading table", statement.strTable, error);
        // An answer that cannot be decoded counts like a crash. An error the engine reports
        // properly is decoded, returned through bSucceeded and not counted.
        CountTableFailure(statement.strTable);
        return false;
    }
    return bSucceeded;
}

bool CChildProcessEngine::Select(const SelectStatement& statement, EngineResult& result, EngineError& error)
{
    // Emptied first, so that a refused statement does not leave the caller with earlier rows.
    result = EngineResult {};
    return PrepareSelect(statement, error) && SelectPrepared(statement, result, error);
}

bool CChildProcessEngine::SelectPrepared(const SelectStatement& statement, EngineResult& result, EngineError& error)
{
    std::string answer;
    if (!Exchange(engineipc::EncodeSelect(statement), answer, "reading table", statement.strTable, error)) {
        CountTableFailure(statement.strTable);
        return false;
    }
    return ReadSelectAnswer(answer, statement, result, error);
}

// Returns the index one past the last statement that fits. If the first one alone is too large the
// result is nFirst itself, which SelectRange treats as a single statement.
std::size_t CChildProcessEngine::BatchEnd(
    const std::vector<SelectStatement>& statements, std::size_t nFirst, std::size_t nLast) const
{
    std::size_t nSize = engineipc::kBatchHeadSize;
    std::size_t nEnd = nFirst;
    while (nEnd < nLast && nEnd - nFirst < engineipc::kMaxBatch) {
        nSize += engineipc::EncodedBatchShare(statements[nEnd]);
        // Leaving before nEnd moves on keeps the statement that broke the limit out of the batch.
        if (nSize > engineipc::kMaxMessage)
            break;
        // A table given up meanwhile is refused before anything is sent for it. The file's
        // identity was checked for the first statement just now: the failures stand.
        if (nEnd > nFirst && FailuresOf(statements[nEnd].strTable) >= kTableFailureLimit)
            break;
        ++nEnd;
    }
    return nEnd;
}

std::size_t CChildProcessEngine::FailedStatement(std::size_t nWaitedFor, std::size_t nFirst, std::size_t nEnd) const
{
    // The word is the child's to write: whatever it says, the statement lies between the
    // first unanswered one and the batch's end.
    const std::uint32_t progress = m_child.GetProgress();
    if (progress == 0)
        return nWaitedFor;
    // The word counts from 1 within the batch. With nFirst 10, nWaitedFor 11 and nEnd 15, a word
    // of 3 gives 12, a word of 1 is raised to 11 and a word of 9 is lowered to 14.
    return std::clamp(nFirst + (progress - 1), nWaitedFor, nEnd - 1);
}

std::size_t CChildProcessEngine::SelectBatch(const std::vector<SelectStatement>& statements, std::size_t nFirst,
    std::size_t nEnd, std::vector<SelectOutcome>& outcomes)
{
    // The child says in its progress word which statement it is on, and sends the answers
    // in runs; the word is cleared while the child is idle.
    m_child.SetProgress(0);
    const std::string request = engineipc::EncodeSelectBatch(statements, nFirst, nEnd);
    std::string answer;
    for (std::size_t i = nFirst; i < nEnd; ++i) {
        std::size_t nFailed = i;
        // Has a side effect: each call reads the progress word anew and leaves the statement it
        // names in nFailed, which the failure handling below uses. If it is not called, nFailed
        // stays at i.
        const auto doing = [&] {
            nFailed = FailedStatement(i, nFirst, nEnd);
            return Doing("reading table", statements[nFailed].strTable);
        };
        std::string strFailure;
        // The request goes out once, on the first round; later rounds only receive. The order of
        // the answers is what ties them to the statements.
        const bool bAnswered = (i > nFirst || m_child.Send(request, engineipc::kMaxMessage, doing, strFailure))
            && m_child.Receive(engineipc::kMaxMessage, m_options.nAnswerTimeoutMs, doing, answer, strFailure,
                i == nFirst ? ipc::Wait::AtOnce : ipc::Wait::Gathering);
        SelectOutcome& outcome = outcomes[i];
        // A decoded answer ends the round even when it carries an engine error, since the child is
        // still fit for the next one.
        if (bAnswered && engineipc::DecodeSelectAnswer(answer, outcome.bSucceeded, outcome.result, outcome.error))
            continue;
        if (bAnswered) {
            // Decoding may have filled part of the outcome before it failed.
            outcome = SelectOutcome {};
            strFailure = m_child.StopAfterBadAnswer(doing);
        }
        // The child ended (or was stopped) on statement nFailed. Those before it that it
        // answered without the answers arriving go to a new child first, as they came first;
        // then the failure counts, and the rest go on after it.
        EngineError error;
        NoteChildFailure(strFailure, error);
        // Say the batch is 0 to 9, answer 3 is awaited and the word says 7: nFailed is 6,
        // statements 3 to 5 run again, 6 gets the error and 7 is returned. The range ends before
        // nFailed, so it is shorter than the batch and the recursion comes to an end.
        SelectRange(statements, i, nFailed, outcomes);
        outcomes[nFailed].error = error;
        CountTableFailure(statements[nFailed].strTable);
        return nFailed + 1;
    }
    return nEnd;
}

void CChildProcessEngine::SelectMany(
    const std::vector<SelectStatement>& statements, std::vector<SelectOutcome>& outcomes)
{
    // Sized once here, because the functions below write to outcomes by statement index and never
    // add to it.
    outcomes.assign(statements.size(), SelectOutcome {});
    SelectRange(statements, 0, statements.size(), outcomes);
}

void CChildProcessEngine::SelectRange(const std::vector<SelectStatement>& statements, std::size_t nFirst,
    std::size_t nLast, std::vector<SelectOutcome>& outcomes)
{
    std::size_t i = nFirst;
    while (i < nLast) {
        // A refusal costs this statement alone; the next one is prepared afresh and may succeed.
        if (!PrepareSelect(statements[i], outcomes[i].error)) {
            ++i;
            continue;
        }
        const std::size_t nEnd = BatchEnd(statements, i, nLast);
        if (nEnd <= i + 1) {
            // One alone (or one too large for a batch) goes as Select sends it.
            outcomes[i].bSucceeded = SelectPrepared(statements[i], outcomes[i].result, outcomes[i].error);
            ++i;
            continue;
        }
        // The index returned can lie before nEnd after a failure. The next round then prepares a
        // new child and batches what is left.
        i = SelectBatch(statements, i, nEnd, outcomes);
    }
}
