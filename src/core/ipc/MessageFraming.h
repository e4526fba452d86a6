#pragma once

// Messages over a stream socket between the program and its helper processes: a 32-bit
// little-endian length, then that many bytes. Lengths beyond the caller's limit are refused
// on both sides, so a helper gone wrong cannot make the program allocate without bound.
//
// A message may carry an open file with it (SCM_RIGHTS): a helper that may open no path
// reads the files the program opened for it. Only a receiver that asks for one gets it, at
// most one a message; any other that arrives is closed.

#include "platform/Platform.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ipc {

// Writes one message made of head and body (sent as one, without joining them first);
// never raises SIGPIPE. False when the peer is gone or the message exceeds nMaxMessage.
bool SendMessage(int fd, std::string_view head, std::string_view body, std::size_t nMaxMessage);
// The same with a copy of the open file nFile attached; the caller keeps its own.
bool SendMessageWithFile(int fd, std::string_view message, int nFile, std::size_t nMaxMessage);

// Several messages in one write: AppendMessage adds one to out as SendMessage would write
// it (false when it exceeds nMaxMessage), SendBytes writes them all.
bool AppendMessage(std::string& out, std::string_view payload, std::size_t nMaxMessage);
bool SendBytes(int fd, std::string_view bytes);

enum class ReceiveStatus { Received, Closed, TimedOut, Malformed, Failed };

// Reads one message. nTimeoutMs < 0 waits for ever; otherwise the whole message must
// arrive within that time.
ReceiveStatus ReceiveMessage(int fd, std::string& payload, int nTimeoutMs, std::size_t nMaxMessage);
// The same, with the file that came with the message in file (closed when none came).
ReceiveStatus ReceiveMessage(
    int fd, std::string& payload, int nTimeoutMs, std::size_t nMaxMessage, platform::FileHandle& file);

// The same, with the message's first nHeadSize bytes in head and the rest in body, so that a
// large body lands in the caller's string without another copy. Malformed when the message
// is shorter than nHeadSize.
ReceiveStatus ReceiveMessage(
    int fd, std::size_t nHeadSize, std::string& head, std::string& body, int nTimeoutMs, std::size_t nMaxMessage);

// The receiving end of one stream for a reader that takes many answers in a row: each
// wakeup reads what the socket holds (up to a buffer's worth), and the messages in it are
// handed out one by one, so that a run of small answers costs a few reads instead of two
// waits and two reads each. Bytes of the next message may wait here: all reads of the
// stream must go through the same receiver, and Clear drops them when the peer is dropped.
// The limits and the timeout are those of ReceiveMessage.
//
// When nothing has arrived yet, a receive that gathers pauses briefly before it waits: for
// an answer that follows others in a run, the pause lets the peer's next answers arrive as
// well, so that a run costs a wakeup per few dozen answers instead of one per answer (and
// the peer's sends wake nobody). The answer to a request just sent is waited for at once.
enum class Wait { AtOnce, Gathering };

class CMessageReceiver final
{
public:
    ReceiveStatus Receive(
        int fd, std::string& payload, int nTimeoutMs, std::size_t nMaxMessage, Wait wait = Wait::AtOnce);
    ReceiveStatus Receive(int fd, std::size_t nHeadSize, std::string& head, std::string& body, int nTimeoutMs,
        std::size_t nMaxMessage, Wait wait = Wait::AtOnce);
    // True when bytes beyond the messages handed out have arrived.
    bool HasBuffered() const { return m_nStart < m_nEnd; }
    void Clear();

    static constexpr std::size_t kBufferSize = 64 * 1024;
    // Long enough for a few dozen small answers, short next to any answer's time limit.
    static constexpr int kGatherPauseUs = 200;

private:
    ReceiveStatus Fill(int fd, char* out, std::size_t nSize, std::int64_t deadline, Wait wait);
    ReceiveStatus Read(int fd, std::size_t nHeadSize, std::string* head, std::string& body, int nTimeoutMs,
        std::size_t nMaxMessage, Wait wait);

    std::vector<char> m_buffer;
    std::size_t m_nStart = 0;
    std::size_t m_nEnd = 0;
};

} // namespace ipc
