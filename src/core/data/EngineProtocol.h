#pragma once

// The messages between the database layer and the engine in its child process, over one
// stream socket. A message is a 32-bit little-endian length and that many bytes; inside,
// numbers are little-endian and texts carry their length. The child serves one request
// at a time: open a file, run one statement, run several statements, close. Several
// statements go in one request and come back as one answer message each, in order, sent
// a run at a time; the progress word the program shares with the child (CHelperProcess)
// says which statement a child that ends mid-way was on. No answer is larger than that of
// the statement alone.
//
// The parent reads answers as outside input: a child that libmdb has turned into
// something else may send anything, so every count and length is checked against the
// bytes that are really there before anything is allocated for it.

#include "core/data/IDatabaseEngine.h"
#include "core/ipc/MessageFraming.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace engineipc {

enum class Request : std::uint8_t { Open = 1, Select = 2, Close = 3, SelectBatch = 4 };

// Larger answers are refused: far beyond any the suite's database gives, and small enough
// that a hostile answer cannot make the program allocate without bound.
constexpr std::size_t kMaxMessage = 64u << 20;
constexpr std::size_t kMaxFields = 4u << 20; // also the most rows
// The most statements in one request: the program waits for one answer at a time anyway,
// and a bound keeps a request's size known.
constexpr std::size_t kMaxBatch = 4096;

// Requests. Open names the file for the errors; the file itself, opened by the program, goes
// with the message (ipc::SendMessageWithFile), as the child opens no path.
std::string EncodeOpen(const std::string& strName);
std::string EncodeSelect(const SelectStatement& statement);
std::string EncodeClose();
// Statements [first, last) of the list; at most kMaxBatch.
std::string EncodeSelectBatch(const std::vector<SelectStatement>& statements, std::size_t nFirst, std::size_t nLast);
// The size of a batch request: its head, then each statement's share.
constexpr std::size_t kBatchHeadSize = 5;
std::size_t EncodedBatchShare(const SelectStatement& statement);
bool DecodeRequestKind(const std::string& message, Request& kind);
bool DecodeOpen(const std::string& message, std::string& strName);
bool DecodeSelect(const std::string& message, SelectStatement& statement);
bool DecodeSelectBatch(const std::string& message, std::vector<SelectStatement>& statements);

// Answers.
// The code of an open that a confined child cannot make: a Jet 3 file, whose character
// converter it cannot load. The program gives the file to a new child, which opens it
// before it confines itself. No engine gives this code.
constexpr std::uint32_t kOpenInNewChild = 0xFFFF7E70;
std::string EncodeOpenAnswer(std::uint32_t dwCode, const EngineError& error);
bool DecodeOpenAnswer(const std::string& message, std::uint32_t& dwCode, EngineError& error);
std::string EncodeSelectAnswer(bool bSucceeded, const EngineResult& result, const EngineError& error);
// The same answer framed as ipc::AppendMessage frames it, built in place at the end of out;
// false, and out as it was, when it exceeds kMaxMessage.
bool AppendSelectAnswer(std::string& out, bool bSucceeded, const EngineResult& result, const EngineError& error);
bool DecodeSelectAnswer(const std::string& message, bool& bSucceeded, EngineResult& result, EngineError& error);
std::string EncodeCloseAnswer();
bool DecodeCloseAnswer(const std::string& message);

// The framing is the one all helpers share, with this protocol's limit.
using ipc::ReceiveStatus;
inline bool SendMessage(int fd, const std::string& payload)
{
    return ipc::SendMessage(fd, payload, {}, kMaxMessage);
}
inline ReceiveStatus ReceiveMessage(int fd, std::string& payload, int nTimeoutMs)
{
    return ipc::ReceiveMessage(fd, payload, nTimeoutMs, kMaxMessage);
}
inline ReceiveStatus ReceiveMessage(int fd, std::string& payload, int nTimeoutMs, platform::FileHandle& file)
{
    return ipc::ReceiveMessage(fd, payload, nTimeoutMs, kMaxMessage, file);
}

} // namespace engineipc
