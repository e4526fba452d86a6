#include "core/ipc/MessageFraming.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ctime>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace ipc {

namespace {

std::int64_t NowMs()
{
    timespec now {};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// Waits until fd can be read; false on timeout (errno ETIMEDOUT) or failure.
bool WaitReadable(int fd, std::int64_t deadline)
{
    for (;;) {
        int nWait = -1;
        if (deadline >= 0) {
            const std::int64_t left = deadline - NowMs();
            if (left <= 0) {
                errno = ETIMEDOUT;
                return false;
            }
            nWait = static_cast<int>(left);
        }
        pollfd pfd { fd, POLLIN, 0 };
        const int n = ::poll(&pfd, 1, nWait);
        if (n > 0)
            return true;
        if (n < 0 && errno != EINTR)
            return false;
    }
}

// Room for a few descriptors a message: the one a receiver takes, and some more that it
// closes. The system closes what does not fit.
constexpr std::size_t kFilesRoom = 4;

// Keeps the first descriptor that came with a read in *pFile, when it has none yet, and
// closes every other.
void TakeFiles(msghdr& message, platform::FileHandle* pFile)
{
    for (cmsghdr* part = CMSG_FIRSTHDR(&message); part; part = CMSG_NXTHDR(&message, part)) {
        if (part->cmsg_level != SOL_SOCKET || part->cmsg_type != SCM_RIGHTS)
            continue;
        const std::size_t nFiles = (part->cmsg_len - CMSG_LEN(0)) / sizeof(int);
        for (std::size_t i = 0; i < nFiles; ++i) {
            int file = -1;
            std::memcpy(&file, CMSG_DATA(part) + i * sizeof(int), sizeof file);
            if (pFile && !pFile->IsOpen())
                *pFile = platform::FileHandle(file);
            else
                ::close(file);
        }
    }
}

// One read of a socket without waiting. With pFile, descriptors that come along are taken
// (close-on-exec from the start); without, the system drops them.
ssize_t ReceiveNow(int fd, char* buffer, std::size_t nRoom, platform::FileHandle* pFile)
{
    if (!pFile)
        return ::recv(fd, buffer, nRoom, MSG_DONTWAIT);
    iovec part { buffer, nRoom };
    alignas(cmsghdr) char control[CMSG_SPACE(kFilesRoom * sizeof(int))];
    msghdr message {};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    const ssize_t got = ::recvmsg(fd, &message, MSG_DONTWAIT | MSG_CMSG_CLOEXEC);
    if (got >= 0)
        TakeFiles(message, pFile);
    return got;
}

// Reads what has arrived, at least one byte and at most nRoom, before the deadline. Bytes
// already there are taken without a wait: a peer that is ahead costs one call, not two.
// With a pause, a socket with nothing to read is looked at once more after it, before the
// wait. Descriptors that come along go to pFile as ReceiveNow says.
ReceiveStatus ReadSome(int fd, char* buffer, std::size_t nRoom, std::int64_t deadline, std::size_t& nGot,
    int nPauseUs = 0, platform::FileHandle* pFile = nullptr)
{
    bool bSocket = true;
    for (;;) {
        const ssize_t got = bSocket ? ReceiveNow(fd, buffer, nRoom, pFile) : ::read(fd, buffer, nRoom);
        if (got > 0) {
            nGot = static_cast<std::size_t>(got);
            return ReceiveStatus::Received;
        }
        if (got == 0)
            return ReceiveStatus::Closed;
        if (errno == EINTR)
            continue;
        if (errno == ENOTSOCK && bSocket)
            bSocket = false; // a pipe, say: wait, then read
        else if (errno != EAGAIN && errno != EWOULDBLOCK)
            return errno == ECONNRESET ? ReceiveStatus::Closed : ReceiveStatus::Failed;
        if (bSocket && nPauseUs > 0) {
            const timespec pause { 0, 1000L * nPauseUs };
            ::nanosleep(&pause, nullptr);
            nPauseUs = 0;
            continue;
        }
        if (!WaitReadable(fd, deadline))
            return errno == ETIMEDOUT ? ReceiveStatus::TimedOut : ReceiveStatus::Failed;
    }
}

// Fills buffer[0, nSize) before the deadline, reading straight into it.
ReceiveStatus ReadExactly(
    int fd, char* buffer, std::size_t nSize, std::int64_t deadline, platform::FileHandle* pFile = nullptr)
{
    std::size_t nDone = 0;
    while (nDone < nSize) {
        std::size_t nGot = 0;
        const ReceiveStatus status = ReadSome(fd, buffer + nDone, nSize - nDone, deadline, nGot, 0, pFile);
        if (status != ReceiveStatus::Received)
            return status;
        nDone += nGot;
    }
    return ReceiveStatus::Received;
}

std::size_t DecodeLength(const unsigned char (&header)[4])
{
    std::uint32_t n = 0;
    for (int i = 0; i < 4; ++i)
        n |= static_cast<std::uint32_t>(header[i]) << (8 * i);
    return n;
}

// Reads nSize bytes into out with fill(data, size). The room is reserved at once (no copy
// as it grows; the system commits pages only when written) and filled step by step, so a
// peer that announces a large message and sends little makes the program touch little.
template <typename Fill> ReceiveStatus ReadInto(std::string& out, std::size_t nSize, Fill fill)
{
    constexpr std::size_t kFirstStep = 1u << 20;
    out.clear();
    out.reserve(nSize);
    std::size_t nDone = 0;
    while (nDone < nSize) {
        const std::size_t nStep = nDone == 0 ? kFirstStep : nDone;
        const std::size_t nNext = nSize - nDone < nStep ? nSize : nDone + nStep;
        out.resize(nNext);
        const ReceiveStatus status = fill(out.data() + nDone, nNext - nDone);
        if (status != ReceiveStatus::Received) {
            out.clear();
            return status;
        }
        nDone = nNext;
    }
    return ReceiveStatus::Received;
}

// Reads one message with fill(data, size), which gives exactly size bytes or fails: its
// first nHeadSize bytes into *head (when given), the rest into body.
template <typename Fill>
ReceiveStatus ReadMessage(
    Fill fill, std::size_t nMaxMessage, std::size_t nHeadSize, std::string* head, std::string& body)
{
    unsigned char header[4];
    ReceiveStatus status = fill(reinterpret_cast<char*>(header), sizeof header);
    if (status != ReceiveStatus::Received)
        return status;
    const std::size_t nLength = DecodeLength(header);
    if (nLength > nMaxMessage || nLength < nHeadSize)
        return ReceiveStatus::Malformed;
    if (head)
        status = ReadInto(*head, nHeadSize, fill);
    if (status == ReceiveStatus::Received)
        status = ReadInto(body, nLength - nHeadSize, fill);
    return status;
}

std::int64_t Deadline(int nTimeoutMs)
{
    return nTimeoutMs < 0 ? -1 : NowMs() + nTimeoutMs;
}

// Fills exactly, straight from the descriptor.
auto ReadingFrom(int fd, std::int64_t deadline, platform::FileHandle* pFile = nullptr)
{
    return [fd, deadline, pFile](char* data, std::size_t n) { return ReadExactly(fd, data, n, deadline, pFile); };
}

// The length in front of a message of nSize bytes; false when it exceeds the limit.
bool EncodeLength(std::size_t nSize, std::size_t nMaxMessage, char (&length)[4])
{
    if (nSize > nMaxMessage || nSize > UINT32_MAX)
        return false;
    for (int i = 0; i < 4; ++i)
        length[i] = static_cast<char>((nSize >> (8 * i)) & 0xFF);
    return true;
}

} // namespace

namespace {

// Writes the parts in order as one stream of bytes; the descriptor nFile, when given, goes
// with the first of them.
bool SendParts(int fd, iovec* parts, int nParts, int nFile)
{
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))];
    int nFirst = 0;
    while (nFirst < nParts) {
        msghdr message {};
        message.msg_iov = parts + nFirst;
        message.msg_iovlen = static_cast<decltype(message.msg_iovlen)>(nParts - nFirst);
        if (nFile >= 0) {
            std::memset(control, 0, sizeof control);
            message.msg_control = control;
            message.msg_controllen = sizeof control;
            cmsghdr* part = CMSG_FIRSTHDR(&message);
            part->cmsg_level = SOL_SOCKET;
            part->cmsg_type = SCM_RIGHTS;
            part->cmsg_len = CMSG_LEN(sizeof(int));
            std::memcpy(CMSG_DATA(part), &nFile, sizeof nFile);
        }
        ssize_t sent = ::sendmsg(fd, &message, MSG_NOSIGNAL);
        if (sent < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        nFile = -1; // it went with the first bytes
        // Drop what went out: whole parts, then the front of the next.
        while (nFirst < nParts && static_cast<std::size_t>(sent) >= parts[nFirst].iov_len) {
            sent -= static_cast<ssize_t>(parts[nFirst].iov_len);
            ++nFirst;
        }
        if (nFirst < nParts) {
            parts[nFirst].iov_base = static_cast<char*>(parts[nFirst].iov_base) + sent;
            parts[nFirst].iov_len -= static_cast<std::size_t>(sent);
        }
    }
    return true;
}

} // namespace

bool SendMessage(int fd, std::string_view head, std::string_view body, std::size_t nMaxMessage)
{
    char length[4];
    if (!EncodeLength(head.size() + body.size(), nMaxMessage, length))
        return false;
    iovec parts[3] = { { length, sizeof length }, { const_cast<char*>(head.data()), head.size() },
        { const_cast<char*>(body.data()), body.size() } };
    return SendParts(fd, parts, 3, -1);
}

bool SendMessageWithFile(int fd, std::string_view message, int nFile, std::size_t nMaxMessage)
{
    char length[4];
    if (nFile < 0 || !EncodeLength(message.size(), nMaxMessage, length))
        return false;
    iovec parts[2] = { { length, sizeof length }, { const_cast<char*>(message.data()), message.size() } };
    return SendParts(fd, parts, 2, nFile);
}

bool AppendMessage(std::string& out, std::string_view payload, std::size_t nMaxMessage)
{
    char length[4];
    if (!EncodeLength(payload.size(), nMaxMessage, length))
        return false;
    out.append(length, sizeof length).append(payload);
    return true;
}

bool SendBytes(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
    return true;
}

ReceiveStatus ReceiveMessage(int fd, std::string& payload, int nTimeoutMs, std::size_t nMaxMessage)
{
    payload.clear();
    const std::int64_t deadline = Deadline(nTimeoutMs);
    return ReadMessage(ReadingFrom(fd, deadline), nMaxMessage, 0, nullptr, payload);
}

ReceiveStatus ReceiveMessage(
    int fd, std::string& payload, int nTimeoutMs, std::size_t nMaxMessage, platform::FileHandle& file)
{
    payload.clear();
    file = platform::FileHandle();
    const std::int64_t deadline = Deadline(nTimeoutMs);
    const ReceiveStatus status = ReadMessage(ReadingFrom(fd, deadline, &file), nMaxMessage, 0, nullptr, payload);
    if (status != ReceiveStatus::Received)
        file = platform::FileHandle();
    return status;
}

ReceiveStatus ReceiveMessage(
    int fd, std::size_t nHeadSize, std::string& head, std::string& body, int nTimeoutMs, std::size_t nMaxMessage)
{
    head.clear();
    body.clear();
    const std::int64_t deadline = Deadline(nTimeoutMs);
    return ReadMessage(ReadingFrom(fd, deadline), nMaxMessage, nHeadSize, &head, body);
}

ReceiveStatus CMessageReceiver::Fill(int fd, char* out, std::size_t nSize, std::int64_t deadline, Wait wait)
{
    const int nPauseUs = wait == Wait::Gathering ? kGatherPauseUs : 0;
    while (nSize > 0) {
        if (m_nStart < m_nEnd) {
            const std::size_t nTake = std::min(nSize, m_nEnd - m_nStart);
            std::memcpy(out, m_buffer.data() + m_nStart, nTake);
            m_nStart += nTake;
            out += nTake;
            nSize -= nTake;
            continue;
        }
        m_nStart = m_nEnd = 0;
        std::size_t nGot = 0;
        ReceiveStatus status = ReceiveStatus::Received;
        if (nSize >= kBufferSize) {
            // A large piece goes straight to the caller's memory, not through the buffer.
            status = ReadSome(fd, out, nSize, deadline, nGot, nPauseUs);
            out += nGot;
            nSize -= nGot;
        } else {
            m_buffer.resize(kBufferSize);
            status = ReadSome(fd, m_buffer.data(), m_buffer.size(), deadline, nGot, nPauseUs);
            m_nEnd = nGot;
        }
        if (status != ReceiveStatus::Received)
            return status;
    }
    return ReceiveStatus::Received;
}

ReceiveStatus CMessageReceiver::Read(int fd, std::size_t nHeadSize, std::string* head, std::string& body,
    int nTimeoutMs, std::size_t nMaxMessage, Wait wait)
{
    const std::int64_t deadline = Deadline(nTimeoutMs);
    const ReceiveStatus status = ReadMessage(
        [this, fd, deadline, wait](char* data, std::size_t n) { return Fill(fd, data, n, deadline, wait); },
        nMaxMessage, nHeadSize, head, body);
    // After a failure the stream is out of step: what is left of it is of no use.
    if (status != ReceiveStatus::Received)
        Clear();
    return status;
}

ReceiveStatus CMessageReceiver::Receive(
    int fd, std::string& payload, int nTimeoutMs, std::size_t nMaxMessage, Wait wait)
{
    payload.clear();
    return Read(fd, 0, nullptr, payload, nTimeoutMs, nMaxMessage, wait);
}

ReceiveStatus CMessageReceiver::Receive(int fd, std::size_t nHeadSize, std::string& head, std::string& body,
    int nTimeoutMs, std::size_t nMaxMessage, Wait wait)
{
    head.clear();
    body.clear();
    return Read(fd, nHeadSize, &head, body, nTimeoutMs, nMaxMessage, wait);
}

void CMessageReceiver::Clear()
{
    m_nStart = m_nEnd = 0;
    // The buffer stays: the next helper is read through it as well.
}

} // namespace ipc
