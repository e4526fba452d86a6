#pragma once

// Messages over a stream socket between the program and its helper processes: a 32-bit
// little-endian length, then that many bytes. Lengths beyond the caller's limit are refused
// on both sides, so a helper gone wrong cannot make the program allocate without bound.

#include <cstddef>
#include <string>
#include <string_view>

namespace ipc {

// Writes one message made of head and body (sent as one, without joining them first);
// never raises SIGPIPE. False when the peer is gone or the message exceeds nMaxMessage.
bool SendMessage(int fd, std::string_view head, std::string_view body, std::size_t nMaxMessage);

enum class ReceiveStatus { Received, Closed, TimedOut, Malformed, Failed };

// Reads one message. nTimeoutMs < 0 waits for ever; otherwise the whole message must
// arrive within that time.
ReceiveStatus ReceiveMessage(int fd, std::string& payload, int nTimeoutMs, std::size_t nMaxMessage);

// The same, with the message's first nHeadSize bytes in head and the rest in body, so that a
// large body lands in the caller's string without another copy. Malformed when the message
// is shorter than nHeadSize.
ReceiveStatus ReceiveMessage(
    int fd, std::size_t nHeadSize, std::string& head, std::string& body, int nTimeoutMs, std::size_t nMaxMessage);

} // namespace ipc
