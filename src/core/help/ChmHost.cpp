/*
 * Keeps a table of open help files by handle and turns calls on them into requests to one helper
 * process. Reading, listing and system records begin with Prepare, which refuses damaged files,
 * drops a helper that has gone and has OpenInHelper open the file again when the running helper
 * does not know it. The generation number ties a file to the helper that opened it. Failures are
 * kept by resolved path, apart from the handles, so closing a file does not clear its count. All
 * requests share one socket, so an answer left unread would be taken for the answer to a later
 * request.
 */
#include "core/help/ChmHost.h"

#include "core/help/ChmProtocol.h"
#include "core/help/ChmSystemParser.h"
#include "core/ipc/MessageFraming.h"
#include "core/text/LittleEndian.h"
#include "platform/Platform.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>

namespace {

// Errors the helper sends are shown to people; more than this is not a message.
constexpr std::size_t kMaxErrorText = 2000;
// Reads asked for ahead of the answer being waited for, and the bytes those requests may
// take; a socket pair holds far more than that.
constexpr std::size_t kReadAhead = 8;
// Applies from the second request in flight on; ReadObjects sends the first whatever its size.
constexpr std::size_t kMaxBytesInFlight = 16 * 1024;

std::string AbsolutePath(const std::string& strPath)
{
    if (!strPath.empty() && strPath[0] == '/')
        return strPath;
    return platform::CurrentFolder() + "/" + strPath;
}

std::string Quoted(const std::string& text)
{
    return "'" + text + "'";
}

// Opens the help file for the helper, which opens no path itself, after what can be told
// without chmlib: the file is there, a regular file, not empty, and starts with the help
// file signature. The header's language is kept for files whose records name none.
ChmStatus OpenHelpFile(const std::string& strPath, const std::string& strFullPath, std::uint32_t& dwLcid,
    platform::FileHandle& file, std::string& strError)
{
    const auto status = platform::StatusOf(strFullPath);
    if (!status) {
        strError = errno == ENOENT || errno == ENOTDIR
            ? "The help file " + Quoted(strPath) + " does not exist."
            : "The help file " + Quoted(strPath) + " cannot be read: " + std::strerror(errno) + ".";
        return ChmStatus::NotHelpFile;
    }
    if (status->kind == platform::FileStatus::Kind::Folder) {
        strError = Quoted(strPath) + " is a folder, not a help file.";
        return ChmStatus::NotHelpFile;
    }
    if (status->kind != platform::FileStatus::Kind::Regular) {
        strError = Quoted(strPath) + " is not a regular file, so not a help file.";
        return ChmStatus::NotHelpFile;
    }
    if (status->size == 0) {
        strError = "The help file " + Quoted(strPath) + " is empty.";
        return ChmStatus::NotHelpFile;
    }
    std::uint64_t nSize = 0;
    file = platform::FileHandle(platform::OpenFileForReading(strFullPath, nSize));
    unsigned char header[0x18] = {};
    // A file shorter than the header is read only as far as it goes, so a tiny file gets the
    // signature message below and not a read error.
    const auto nHead = static_cast<std::size_t>(std::min<std::uint64_t>(nSize, sizeof header));
    if (!file.IsOpen() || !platform::ReadFileAt(file.Get(), 0, header, nHead)) {
        // The message is built before the handle is dropped, since closing a file may change
        // errno.
        strError = "The help file " + Quoted(strPath) + " cannot be read: " + std::strerror(errno) + ".";
        file = platform::FileHandle();
        return ChmStatus::NotHelpFile;
    }
    if (nHead < 4 || std::memcmp(header, "ITSF", 4) != 0) {
        strError = Quoted(strPath) + " is not a help file (it does not start with the signature ITSF).";
        file = platform::FileHandle();
        return ChmStatus::NotHelpFile;
    }
    // The language is the last field read: 0x14 plus its four bytes is 0x18, the size of the
    // buffer. A shorter file leaves dwLcid as the caller set it.
    if (nHead == sizeof header)
        dwLcid = le::Read32(header + 0x14);
    return ChmStatus::Ok;
}

std::string ErrorText(std::string text)
{
    if (text.size() > kMaxErrorText)
        text.resize(kMaxErrorText);
    return text;
}

} // namespace

std::string FindChmHost()
{
    return FindHelperProgram(CChmHost::kHostName);
}

// Splits at either slash and keeps a stack of names, which is then joined with "/". A slash at the
// end survives, so "a\b/" becomes "/a/b/" and still names a folder.
std::string NormaliseChmPath(const std::string& strPath)
{
    std::vector<std::string> parts;
    std::string part;
    auto flush = [&] {
        // At the root there is nothing to take off, so "/../x.htm" becomes "/x.htm".
        if (part == "..") {
            if (!parts.empty())
                parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        part.clear();
    };
    for (char c : strPath) {
        if (c == '/' || c == '\\')
            flush();
        else
            part += c;
    }
    // The last name has no slash after it to push it, so it is pushed here.
    flush();
    std::string result;
    for (const auto& name : parts)
        result += "/" + name;
    // Must come before back() below: an empty strPath leaves no parts and returns here. So does a
    // path such as "a/..".
    if (result.empty())
        return "/";
    const char last = strPath.back();
    if (last == '/' || last == '\\')
        result += '/';
    return result;
}

CChmHost::CChmHost()
    : CChmHost(Options {})
{
}

CChmHost::CChmHost(Options options)
    : m_options(std::move(options))
{
}

CChmHost::~CChmHost()
{
    StopHelper();
}

ChmStatus CChmHost::StartHelper(std::string& strError)
{
    if (m_helper.IsRunning())
        return ChmStatus::Ok;
    const std::string host = m_options.strHostPath.empty() ? FindChmHost() : m_options.strHostPath;
    if (host.empty()) {
        strError = std::string("The help file reader ") + kHostName + " was not found next to the program.";
        return ChmStatus::Failed;
    }
    std::string strReason;
    if (!m_helper.Start(host, m_options.arguments, strReason)) {
        strError = "The help file reader " + host + " could not be started: " + strReason + ".";
        return ChmStatus::Failed;
    }
    // Entries opened in the previous helper now hold an older number, which tells Prepare to open
    // them again and Close to send nothing.
    ++m_nGeneration;
    ++m_nHelperStarts;
    return ChmStatus::Ok;
}

void CChmHost::StopHelper()
{
    m_helper.Stop(false);
}

// The count belongs to one state of the file. If a file fails once, is then rewritten and fails
// again, the count goes back to 0 and ends at 1, below the limit of 2.
void CChmHost::CountFailure(const std::string& strFullPath)
{
    FileIdentity identity;
    GetFileIdentity(strFullPath, identity);
    Failures& failures = m_failures[strFullPath];
    if (failures.nCount > 0 && !(failures.identity == identity))
        failures.nCount = 0; // a new file under the old name starts afresh
    failures.identity = identity;
    ++failures.nCount;
}

// The file's identity is looked up only once the limit is reached, so files with fewer failures
// cost just a map search. A changed file is let through here although its old count stays until
// the next failure resets it.
bool CChmHost::IsDamaged(const std::string& strFullPath) const
{
    const auto found = m_failures.find(strFullPath);
    if (found == m_failures.end() || found->second.nCount < kFileFailureLimit)
        return false;
    FileIdentity identity;
    GetFileIdentity(strFullPath, identity);
    return identity == found->second.identity;
}

bool CChmHost::IsDamaged(const OpenFile& file, std::string& strError) const
{
    if (!IsDamaged(file.strFullPath))
        return false;
    strError = "The help file " + Quoted(file.strPath) + " ended its reader " + std::to_string(kFileFailureLimit)
        + " times and is taken as damaged until it changes.";
    return true;
}

// The path is resolved exactly as Open does it, since the failures are found by that text.
bool CChmHost::IsMarkedDamaged(const std::string& strPath) const
{
    return IsDamaged(platform::ResolvePath(AbsolutePath(strPath)));
}

// After an answer that makes no sense, the place in the stream can no longer be relied on, so the
// helper is stopped and not asked again. Files it had open are opened anew in the next one when
// they are next used.
ChmStatus CChmHost::BadAnswer(const OpenFile& file, const std::string& strDoing, std::string& strError)
{
    ++m_nHelperFailures;
    CountFailure(file.strFullPath);
    strError = "The help file reader " + m_helper.StopAfterBadAnswer(strDoing) + ".";
    return ChmStatus::Failed;
}

// Ok means that an answer came, not that the request succeeded: the caller still has to decode the
// status inside it.
ChmStatus CChmHost::Exchange(const OpenFile& file, const std::string& request, const std::string& strDoing,
    std::string* pHead, std::string& answer, std::string& strError)
{
    std::string strFailure;
    if (m_helper.Exchange(request, chmipc::kMaxMessage, m_options.nAnswerTimeoutMs, strDoing, answer, strFailure,
            chmipc::kAnswerHeadSize, pHead))
        return ChmStatus::Ok;
    return HelperFailed(file, strFailure, strError);
}

// Unlike BadAnswer this does not stop the helper itself; it counts the failure and passes on the
// wording it was given.
ChmStatus CChmHost::HelperFailed(const OpenFile& file, const std::string& strFailure, std::string& strError)
{
    ++m_nHelperFailures;
    CountFailure(file.strFullPath);
    strError = "The help file reader " + strFailure + ".";
    return ChmStatus::Failed;
}

// Open passes the handle it has already checked. Prepare passes an empty one, so the file is
// checked and opened afresh, and one deleted since then gives NotHelpFile before anything is sent.
ChmStatus CChmHost::OpenInHelper(OpenFile& file, platform::FileHandle handle, std::string& strError)
{
    ChmStatus status = StartHelper(strError);
    if (status == ChmStatus::Ok && !handle.IsOpen())
        status = OpenHelpFile(file.strPath, file.strFullPath, file.dwHeaderLcid, handle, strError);
    if (status != ChmStatus::Ok)
        return status;
    const std::string strDoing = "opening " + Quoted(file.strPath);
    std::string answer;
    std::string strFailure;
    if (!m_helper.SendWithFile(
            chmipc::EncodeOpen(file.strFullPath), handle.Get(), chmipc::kMaxMessage, strDoing, strFailure)
        || !m_helper.Receive(chmipc::kMaxMessage, m_options.nAnswerTimeoutMs, strDoing, answer, strFailure))
        return HelperFailed(file, strFailure, strError);
    std::uint32_t nHelperHandle = 0;
    std::string strHelperError;
    if (!chmipc::DecodeOpenAnswer(answer, status, nHelperHandle, strHelperError))
        return BadAnswer(file, strDoing, strError);
    // A refusal in a well-formed answer is not a failure of the helper: it keeps running and
    // nothing is counted against the file.
    if (status != ChmStatus::Ok) {
        strError = ErrorText(strHelperError);
        return status;
    }
    // Handle and generation are set together and only on success. After a failed reopening the old
    // generation remains, so the next request tries again.
    file.nHelperHandle = nHelperHandle;
    file.nHelperGeneration = m_nGeneration;
    return ChmStatus::Ok;
}

// The damage check comes first, so a refused file does not cause a helper to be started. The
// pointer given back leads into m_files and holds until that entry is erased, as a std::map does
// not move its entries when others are added.
ChmStatus CChmHost::Prepare(int nHandle, OpenFile*& pFile, std::string& strError)
{
    const auto found = m_files.find(nHandle);
    if (found == m_files.end()) {
        strError = "No help file is open as " + std::to_string(nHandle) + ".";
        return ChmStatus::Failed;
    }
    pFile = &found->second;
    if (IsDamaged(*pFile, strError))
        return ChmStatus::Damaged;
    // A helper that ended while idle (killed from outside, say) is replaced quietly: no
    // request of ours was lost.
    if (m_helper.IsRunning() && m_helper.WentAway())
        StopHelper();
    // With the helper at generation 2, a file opened at generation 1 falls through and is opened
    // again. Other files wait for their own next request.
    if (m_helper.IsRunning() && pFile->nHelperGeneration == m_nGeneration)
        return ChmStatus::Ok;
    // A new helper: the file is opened again, as it is now.
    return OpenInHelper(*pFile, {}, strError);
}

ChmStatus CChmHost::Open(const std::string& strPath, int& nHandle, std::string& strError)
{
    nHandle = 0;
    OpenFile file;
    file.strPath = strPath;
    file.strFullPath = platform::ResolvePath(AbsolutePath(strPath));
    platform::FileHandle handle;
    // Comes before the damage check, so a file that has since been deleted or replaced by
    // something else is reported as what it is now, not as damaged.
    ChmStatus status = OpenHelpFile(strPath, file.strFullPath, file.dwHeaderLcid, handle, strError);
    if (status != ChmStatus::Ok)
        return status;
    if (IsDamaged(file, strError))
        return ChmStatus::Damaged;
    if (m_helper.IsRunning() && m_helper.WentAway())
        StopHelper();
    status = OpenInHelper(file, std::move(handle), strError);
    if (status != ChmStatus::Ok)
        return status;
    // Counted up only after success, starting from 1, so the 0 set at the top stands for no file.
    nHandle = ++m_nLastHandle;
    m_files.emplace(nHandle, std::move(file));
    return ChmStatus::Ok;
}

void CChmHost::Close(int nHandle)
{
    const auto found = m_files.find(nHandle);
    if (found == m_files.end())
        return;
    // The entry goes before the helper is asked, so the handle is closed for the caller whatever
    // the helper answers.
    const OpenFile file = std::move(found->second);
    m_files.erase(found);
    // Each helper numbers its files from the start, so a handle from an earlier one could name a
    // different file in this one.
    if (!m_helper.IsRunning() || file.nHelperGeneration != m_nGeneration)
        return;
    if (m_helper.WentAway()) {
        StopHelper();
        return;
    }
    // A helper that cannot even close a file is of no further use; that is no fault of the
    // file's.
    const int fd = m_helper.Socket();
    std::string answer;
    // Goes to the socket directly and not through Exchange, which would count a failure against
    // the file.
    if (!ipc::SendMessage(fd, chmipc::EncodeClose(file.nHelperHandle), {}, chmipc::kMaxMessage)
        || ipc::ReceiveMessage(fd, answer, m_options.nAnswerTimeoutMs, chmipc::kMaxMessage)
            != ipc::ReceiveStatus::Received
        || !chmipc::DecodeCloseAnswer(answer)) {
        StopHelper();
    }
}

ChmStatus CChmHost::ReadObject(int nHandle, const std::string& strObject, std::string& bytes, std::string& strError)
{
    bytes.clear();
    OpenFile* pFile = nullptr;
    ChmStatus status = Prepare(nHandle, pFile, strError);
    if (status != ChmStatus::Ok)
        return status;
    const std::string strName = NormaliseChmPath(strObject);
    const std::string strDoing = "reading " + Quoted(strName) + " from " + Quoted(pFile->strPath);
    // The object's bytes arrive straight in the caller's string.
    std::string head;
    status = Exchange(*pFile, chmipc::EncodeRead(pFile->nHelperHandle, strName), strDoing, &head, bytes, strError);
    if (status != ChmStatus::Ok)
        return status;
    // NotHelpFile can only answer an open, so here it is treated like an answer that cannot be
    // read.
    if (!chmipc::DecodeHead(head, chmipc::Request::Read, status) || status == ChmStatus::NotHelpFile) {
        bytes.clear();
        return BadAnswer(*pFile, strDoing, strError);
    }
    if (status != ChmStatus::Ok) {
        // With a status other than Ok, what follows the head is the error text, received in the
        // caller's string. It is moved out so that no caller takes it for content.
        strError = ErrorText(std::move(bytes));
        bytes.clear();
    }
    return status;
}

ChmStatus CChmHost::ReadObjects(
    int nHandle, const std::vector<std::string>& objects, const ObjectHandler& onObject, std::string& strError)
{
    OpenFile* pFile = nullptr;
    ChmStatus status = Prepare(nHandle, pFile, strError);
    if (status != ChmStatus::Ok)
        return status;
    // A copy: the map may change under a careless handler.
    const OpenFile file = *pFile;
    const auto doing = [&](std::size_t nIndex) {
        return "reading " + Quoted(NormaliseChmPath(objects[nIndex])) + " from " + Quoted(file.strPath);
    };
    // Requests in flight: at most kReadAhead, and (beyond the first) no more bytes than the
    // socket holds, so that sending never waits for a helper that waits for us to read.
    std::deque<std::size_t> inFlight; // their sizes
    std::size_t nInFlightBytes = 0;
    std::size_t nSent = 0;
    std::size_t nReceived = 0;
    bool bWanted = true;
    bool bSendFailed = false;
    std::string head;
    std::string bytes;
    std::string strFailure;
    // Runs until everything sent has been answered and nothing more is to be sent. Once the
    // handler has stopped, only the first half of the condition keeps it going.
    while (nReceived < nSent || (bWanted && nSent < objects.size())) {
        // With no answers left to wait for, the next request goes out through m_helper.Send, which
        // can report the failure.
        if (inFlight.empty())
            bSendFailed = false;
        while (bWanted && !bSendFailed && nSent < objects.size() && inFlight.size() < kReadAhead) {
            const std::string request = chmipc::EncodeRead(file.nHelperHandle, NormaliseChmPath(objects[nSent]));
            // With 16000 bytes in flight, a request of 500 would pass 16384 and waits for an
            // answer to make room. Without the test for an empty queue, a request larger than the
            // limit would never be sent.
            if (!inFlight.empty() && nInFlightBytes + request.size() > kMaxBytesInFlight)
                break;
            // A failure with nothing in flight belongs to this very object and ends the call. With
            // requests in flight, the answers still to come are read first, so that objects
            // already answered are handed over and the failure is named for the right one.
            if (inFlight.empty()) {
                if (!m_helper.Send(request, chmipc::kMaxMessage, doing(nSent), strFailure))
                    return HelperFailed(file, strFailure, strError);
            } else if (!ipc::SendMessage(m_helper.Socket(), request, {}, chmipc::kMaxMessage)) {
                // The helper is gone; the answers in flight tell on which object it ended.
                bSendFailed = true;
                break;
            }
            inFlight.push_back(request.size());
            nInFlightBytes += request.size();
            ++nSent;
        }
        if (inFlight.empty())
            continue;
        // The helper answers one request at a time in the order sent, so the next answer belongs
        // to the oldest request and the count of answers is its index.
        const std::size_t nIndex = nReceived;
        if (!m_helper.Receive(chmipc::kMaxMessage, m_options.nAnswerTimeoutMs, doing(nIndex), bytes, strFailure,
                chmipc::kAnswerHeadSize, &head))
            return HelperFailed(file, strFailure, strError);
        nInFlightBytes -= inFlight.front();
        inFlight.pop_front();
        ++nReceived;
        if (!chmipc::DecodeHead(head, chmipc::Request::Read, status) || status == ChmStatus::NotHelpFile)
            return BadAnswer(file, doing(nIndex), strError);
        // An error on one object, such as NotFound, does not end the reading: the handler gets the
        // text in place of the bytes and decides whether to go on.
        if (status != ChmStatus::Ok)
            bytes = ErrorText(std::move(bytes));
        // After a stop the answers in flight are read all the same, to keep the exchange in step.
        if (bWanted && !onObject(nIndex, status, bytes))
            bWanted = false;
    }
    return ChmStatus::Ok;
}

ChmStatus CChmHost::ListObjects(int nHandle, std::vector<ChmObject>& objects, std::string& strError)
{
    objects.clear();
    OpenFile* pFile = nullptr;
    ChmStatus status = Prepare(nHandle, pFile, strError);
    if (status != ChmStatus::Ok)
        return status;
    const std::string strDoing = "listing the contents of " + Quoted(pFile->strPath);
    std::string answer;
    status = Exchange(*pFile, chmipc::EncodeList(pFile->nHelperHandle), strDoing, nullptr, answer, strError);
    if (status != ChmStatus::Ok)
        return status;
    std::string strHelperError;
    // A listing names no object and the file is already open, so neither status makes sense here.
    // The list is emptied because decoding may have filled part of it.
    if (!chmipc::DecodeListAnswer(answer, status, objects, strHelperError) || status == ChmStatus::NotHelpFile
        || status == ChmStatus::NotFound) {
        objects.clear();
        return BadAnswer(*pFile, strDoing, strError);
    }
    if (status != ChmStatus::Ok)
        strError = ErrorText(strHelperError);
    return status;
}

ChmStatus CChmHost::ReadSystemInfo(int nHandle, ChmSystemInfo& info, std::string& strError)
{
    info = ChmSystemInfo {};
    OpenFile* pFile = nullptr;
    ChmStatus status = Prepare(nHandle, pFile, strError);
    if (status != ChmStatus::Ok)
        return status;
    const std::string strDoing = "reading the system records of " + Quoted(pFile->strPath);
    std::string answer;
    status = Exchange(*pFile, chmipc::EncodeSystemRecords(pFile->nHelperHandle), strDoing, nullptr, answer, strError);
    if (status != ChmStatus::Ok)
        return status;
    chmipc::SystemRecords records;
    std::string strHelperError;
    if (!chmipc::DecodeSystemRecordsAnswer(answer, status, records, strHelperError) || status == ChmStatus::NotHelpFile
        || status == ChmStatus::NotFound)
        return BadAnswer(*pFile, strDoing, strError);
    if (status != ChmStatus::Ok) {
        strError = ErrorText(strHelperError);
        return status;
    }
    // A record absent from the answer is parsed as an empty one, so a help file without #WINDOWS
    // still gives what its other records say.
    info = ParseChmSystemRecords(records.system.value_or(std::string()), records.windows.value_or(std::string()),
        records.strings.value_or(std::string()));
    // Falls back to the language OpenHelpFile took from the file's header, which is itself 0 when
    // the file is too short to hold that field.
    if (info.dwLcid == 0)
        info.dwLcid = pFile->dwHeaderLcid;
    return ChmStatus::Ok;
}
