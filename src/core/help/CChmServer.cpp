/*
 * Answers requests about help files over one connection, strictly one after another, with the open
 * files held in a table by handle. Serve receives a message, renews the CPU allowance and passes
 * the message to Answer, which decodes it, calls the hook, does the work and sends one reply.
 * Trouble with a help file travels back as a reply and the loop goes on; a message that cannot be
 * decoded or a reply that cannot be sent ends it.
 */
#include "core/help/CChmServer.h"

#include "core/ipc/MessageFraming.h"

#include <sys/resource.h>

namespace {

std::string NoSuchHandle(std::uint32_t nHandle)
{
    return "The help file reader has no file " + std::to_string(nHandle) + " open.";
}

} // namespace

CChmServer::CChmServer(int fd, Options options)
    : m_fd(fd)
    , m_options(std::move(options))
{
}

// Returns 0 when the other side closed the connection, the normal end, and 2 after any failure.
int CChmServer::Serve()
{
    std::string request;
    platform::FileHandle file;
    for (;;) {
        const ipc::ReceiveStatus status = ipc::ReceiveMessage(m_fd, request, -1, chmipc::kMaxMessage, file);
        if (status == ipc::ReceiveStatus::Closed)
            return 0;
        chmipc::Request kind {};
        if (status != ipc::ReceiveStatus::Received || !chmipc::DecodeRequestKind(request, kind))
            return 2;
        AllowCpuForOneRequest();
        if (!Answer(kind, request, file))
            return 2;
    }
}

// RLIMIT_CPU counts the whole life of the process, so a fixed limit would in time stop a helper
// that merely served many requests. Moving the soft limit ahead of the time already used gives
// each request its own allowance; by default, running past it ends the process with a signal.
void CChmServer::AllowCpuForOneRequest() const
{
    rusage usage {};
    rlimit limit {};
    // Without both figures the limit stays as it was and the request still runs.
    if (::getrusage(RUSAGE_SELF, &usage) != 0 || ::getrlimit(RLIMIT_CPU, &limit) != 0)
        return;
    // Whole seconds are added up, plus one towards the dropped fractions: 3 s of user and 1 s of
    // system time give 5, and an allowance of 10 then sets the limit to 15.
    const auto used = static_cast<rlim_t>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + 1);
    limit.rlim_cur = used + static_cast<rlim_t>(m_options.nCpuSecondsPerRequest);
    // setrlimit refuses a soft limit above the hard one, which would leave the old value in force;
    // close to the hard limit a request therefore gets less than its full allowance.
    if (limit.rlim_max != RLIM_INFINITY && limit.rlim_cur > limit.rlim_max)
        limit.rlim_cur = limit.rlim_max;
    ::setrlimit(RLIMIT_CPU, &limit);
}

void CChmServer::Before(chmipc::Request kind, const std::string& strName) const
{
    // Calling an empty std::function throws, so an unset hook is skipped.
    if (m_options.beforeRequest)
        m_options.beforeRequest(kind, strName);
}

bool CChmServer::Send(const std::string& answer)
{
    return ipc::SendMessage(m_fd, answer, {}, chmipc::kMaxMessage);
}

// The table keeps ownership; the pointer is good until Close erases the handle.
CChmFile* CChmServer::Find(std::uint32_t nHandle)
{
    const auto found = m_files.find(nHandle);
    return found == m_files.end() ? nullptr : found->second.get();
}

// In each case decoding comes first, so the hook sees only well-formed requests. The file handle
// matters to Open alone, which moves it into the new CChmFile.
bool CChmServer::Answer(chmipc::Request kind, const std::string& request, platform::FileHandle& file)
{
    using chmipc::Request;
    std::uint32_t nHandle = 0;
    switch (kind) {
    case Request::Open: {
        std::string strPath;
        if (!chmipc::DecodeOpen(request, strPath))
            return false;
        // The hook runs ahead of the refusals below, so it also sees an open that is then turned
        // down.
        Before(kind, strPath);
        if (!m_options.strRefusal.empty())
            return Send(chmipc::EncodeOpenAnswer(ChmStatus::Failed, 0, m_options.strRefusal));
        // The path serves only as a name in messages; the content is read from the descriptor that
        // came with the request.
        if (!file.IsOpen())
            return Send(chmipc::EncodeOpenAnswer(ChmStatus::Failed, 0, "The help file reader was given no file."));
        if (m_files.size() >= chmipc::kMaxOpenFiles)
            return Send(chmipc::EncodeOpenAnswer(ChmStatus::Failed, 0, "Too many help files are open."));
        auto opened = std::make_unique<CChmFile>();
        std::string strError;
        if (!opened->Open(std::move(file), strPath, strError))
            return Send(chmipc::EncodeOpenAnswer(ChmStatus::NotHelpFile, 0, strError));
        // Only a successful open takes a number, and Close does not give it back, so a handle kept
        // after its Close does not meet the next file opened.
        const std::uint32_t nNew = ++m_nLastHandle;
        m_files.emplace(nNew, std::move(opened));
        return Send(chmipc::EncodeOpenAnswer(ChmStatus::Ok, nNew, {}));
    }
    case Request::Close:
        if (!chmipc::DecodeHandleRequest(request, kind, nHandle))
            return false;
        Before(kind, {});
        // Erasing destroys the CChmFile and so closes its file; an unknown handle erases nothing
        // and gets the same answer.
        m_files.erase(nHandle);
        return Send(chmipc::EncodeCloseAnswer());
    case Request::Read: {
        std::string strObject;
        if (!chmipc::DecodeRead(request, nHandle, strObject))
            return false;
        Before(kind, strObject);
        CChmFile* file = Find(nHandle);
        // Filled in beforehand for the case that Find gives null. After a successful read it still
        // holds this text, but then m_bytes is sent instead.
        std::string strError = NoSuchHandle(nHandle);
        const ChmStatus status
            = file ? file->Read(strObject, chmipc::kMaxObject, m_bytes, strError) : ChmStatus::Failed;
        // The bytes go out behind the head, as they are.
        const std::string head = chmipc::EncodeHead(Request::Read, status);
        return ipc::SendMessage(m_fd, head, status == ChmStatus::Ok ? m_bytes : strError, chmipc::kMaxMessage);
    }
    case Request::List: {
        if (!chmipc::DecodeHandleRequest(request, kind, nHandle))
            return false;
        Before(kind, {});
        CChmFile* file = Find(nHandle);
        std::vector<ChmObject> objects;
        std::string strError = NoSuchHandle(nHandle);
        const ChmStatus status = file ? file->List(objects, strError) : ChmStatus::Failed;
        std::string answer = chmipc::EncodeListAnswer(status, objects, strError);
        // The size depends on the names and is known only after encoding; a list over the message
        // limit is replaced by a short failure, so the client still gets a reply.
        if (answer.size() > chmipc::kMaxMessage)
            answer = chmipc::EncodeListAnswer(ChmStatus::Failed, {}, "The help file lists too many objects.");
        return Send(answer);
    }
    case Request::SystemRecords: {
        if (!chmipc::DecodeHandleRequest(request, kind, nHandle))
            return false;
        Before(kind, {});
        CChmFile* file = Find(nHandle);
        if (!file)
            return Send(chmipc::EncodeSystemRecordsAnswer(ChmStatus::Failed, {}, NoSuchHandle(nHandle)));
        // Each record gets a third of a message at most.
        constexpr std::size_t kMaxRecord = chmipc::kMaxMessage / 3 - 64;
        // A record that cannot be had stays empty and the answer is still Ok; only an unknown
        // handle makes this request fail.
        chmipc::SystemRecords records;
        records.system = file->ReadRecord("/#SYSTEM", kMaxRecord);
        records.windows = file->ReadRecord("/#WINDOWS", kMaxRecord);
        records.strings = file->ReadRecord("/#STRINGS", kMaxRecord);
        return Send(chmipc::EncodeSystemRecordsAnswer(ChmStatus::Ok, records, {}));
    }
    }
    // Reached for a kind with no case above, which ends the connection as an undecodable message
    // does.
    return false;
}
