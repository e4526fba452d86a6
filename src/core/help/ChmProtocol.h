#pragma once

// The messages between CChmHost and its helper t7chmhost (framing: core/ipc/MessageFraming.h).
// Every request starts with its kind; every answer with the same kind and a ChmStatus. The
// helper only does chmlib's work: it hands back raw bytes and names, and the program reads
// the help file's records itself. A read's answer is that two-byte head followed by the
// object's bytes (or, when it failed, the error text), so a page arrives in one message
// without being copied out of it.
//
// The program decodes answers as outside input: counts and lengths are checked against the
// bytes really there before anything is allocated.

#include "core/help/ChmHost.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace chmipc {

enum class Request : std::uint8_t { Open = 1, Close = 2, Read = 3, List = 4, SystemRecords = 5 };

constexpr std::size_t kMaxMessage = 64u << 20;
constexpr std::size_t kAnswerHeadSize = 2; // kind, status
// The largest object the helper sends; a help file's pages and pictures are far smaller.
constexpr std::size_t kMaxObject = kMaxMessage - kAnswerHeadSize;
// At most this many help files open in one helper.
constexpr std::size_t kMaxOpenFiles = 1000;

// The records the program reads itself, as stored; absent when the file has none.
struct SystemRecords
{
    std::optional<std::string> system; // #SYSTEM
    std::optional<std::string> windows; // #WINDOWS
    std::optional<std::string> strings; // #STRINGS
};

// Requests. Open names the file for messages; the file itself, opened by the program, goes
// with the message (ipc::SendMessageWithFile), as the helper opens no path.
std::string EncodeOpen(const std::string& strPath);
std::string EncodeClose(std::uint32_t nHandle);
std::string EncodeRead(std::uint32_t nHandle, const std::string& strObject);
std::string EncodeList(std::uint32_t nHandle);
std::string EncodeSystemRecords(std::uint32_t nHandle);
bool DecodeRequestKind(const std::string& message, Request& kind);
bool DecodeOpen(const std::string& message, std::string& strPath);
// Close, List and SystemRecords carry only the handle.
bool DecodeHandleRequest(const std::string& message, Request kind, std::uint32_t& nHandle);
bool DecodeRead(const std::string& message, std::uint32_t& nHandle, std::string& strObject);

// Answers. The head of every answer: its kind and status.
std::string EncodeHead(Request kind, ChmStatus status);
bool DecodeHead(const std::string& head, Request kind, ChmStatus& status);
// Open: handle when Ok, else the error text.
std::string EncodeOpenAnswer(ChmStatus status, std::uint32_t nHandle, const std::string& strError);
bool DecodeOpenAnswer(const std::string& message, ChmStatus& status, std::uint32_t& nHandle, std::string& strError);
std::string EncodeCloseAnswer();
bool DecodeCloseAnswer(const std::string& message);
// Read: sent as head + body (the bytes when Ok, else the error text); decoded from the
// head alone, the body being the caller's.
std::string EncodeListAnswer(ChmStatus status, const std::vector<ChmObject>& objects, const std::string& strError);
bool DecodeListAnswer(
    const std::string& message, ChmStatus& status, std::vector<ChmObject>& objects, std::string& strError);
std::string EncodeSystemRecordsAnswer(ChmStatus status, const SystemRecords& records, const std::string& strError);
bool DecodeSystemRecordsAnswer(
    const std::string& message, ChmStatus& status, SystemRecords& records, std::string& strError);

} // namespace chmipc
