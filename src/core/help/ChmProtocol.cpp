/*
 * Turns the requests and answers between CChmHost and its helper into byte strings and back. What
 * an encoder writes, its decoder must read in the same order, so the two change together. Decoders
 * of whole messages check the kind first and succeed only with the reader at the end, so bytes
 * left over are refused. In an answer, the status in the head decides whether the payload or an
 * error text follows.
 */
#include "core/help/ChmProtocol.h"

#include "core/ipc/MessageCoding.h"

namespace chmipc {

namespace {

// What a helper may answer; Damaged is the program's own verdict.
bool ValidStatus(std::uint8_t value)
{
    // A number that matches no status falls past the switch to the last return and is refused too.
    switch (static_cast<ChmStatus>(value)) {
    case ChmStatus::Ok:
    case ChmStatus::NotFound:
    case ChmStatus::NotHelpFile:
    case ChmStatus::Failed:
        return true;
    case ChmStatus::Damaged:
        return false;
    }
    return false;
}

// Leaves status as the caller had it unless both bytes are good, and leaves the reader just behind
// them, ready for the body.
bool ReadHead(CMessageReader& reader, Request kind, ChmStatus& status)
{
    if (reader.U8() != static_cast<std::uint8_t>(kind))
        return false;
    const std::uint8_t value = reader.U8();
    // Ok comes first, so that a message too short to hold a status isn't judged by whatever U8
    // returned for it.
    if (!reader.Ok() || !ValidStatus(value))
        return false;
    status = static_cast<ChmStatus>(value);
    return true;
}

void WriteHead(CMessageWriter& writer, Request kind, ChmStatus status)
{
    writer.U8(static_cast<std::uint8_t>(kind));
    writer.U8(static_cast<std::uint8_t>(status));
}

// The layout shared by Close, List and SystemRecords; DecodeHandleRequest reads all three, with
// the expected kind passed in.
std::string HandleRequest(Request kind, std::uint32_t nHandle)
{
    CMessageWriter writer;
    writer.U8(static_cast<std::uint8_t>(kind));
    writer.U32(nHandle);
    return writer.Take();
}

} // namespace

std::string EncodeOpen(const std::string& strPath)
{
    CMessageWriter writer;
    writer.U8(static_cast<std::uint8_t>(Request::Open));
    writer.Text(strPath);
    return writer.Take();
}

std::string EncodeClose(std::uint32_t nHandle)
{
    return HandleRequest(Request::Close, nHandle);
}

std::string EncodeRead(std::uint32_t nHandle, const std::string& strObject)
{
    CMessageWriter writer;
    writer.U8(static_cast<std::uint8_t>(Request::Read));
    writer.U32(nHandle);
    writer.Text(strObject);
    return writer.Take();
}

std::string EncodeList(std::uint32_t nHandle)
{
    return HandleRequest(Request::List, nHandle);
}

std::string EncodeSystemRecords(std::uint32_t nHandle)
{
    return HandleRequest(Request::SystemRecords, nHandle);
}

bool DecodeRequestKind(const std::string& message, Request& kind)
{
    // The two constants are the first and last values of Request; a new kind numbered outside them
    // has to widen this range.
    return DecodeMessageKind(message, Request::Open, Request::SystemRecords, kind);
}

bool DecodeOpen(const std::string& message, std::string& strPath)
{
    CMessageReader reader(message);
    if (reader.U8() != static_cast<std::uint8_t>(Request::Open))
        return false;
    // Written even when the check below then fails, so callers must go by the result and not by
    // strPath.
    strPath = reader.Text();
    return reader.AtEnd();
}

bool DecodeHandleRequest(const std::string& message, Request kind, std::uint32_t& nHandle)
{
    CMessageReader reader(message);
    if (reader.U8() != static_cast<std::uint8_t>(kind))
        return false;
    nHandle = reader.U32();
    return reader.AtEnd();
}

bool DecodeRead(const std::string& message, std::uint32_t& nHandle, std::string& strObject)
{
    CMessageReader reader(message);
    if (reader.U8() != static_cast<std::uint8_t>(Request::Read))
        return false;
    nHandle = reader.U32();
    strObject = reader.Text();
    return reader.AtEnd();
}

std::string EncodeHead(Request kind, ChmStatus status)
{
    CMessageWriter writer;
    WriteHead(writer, kind, status);
    return writer.Take();
}

bool DecodeHead(const std::string& head, Request kind, ChmStatus& status)
{
    CMessageReader reader(head);
    // AtEnd means that only the two head bytes may be passed in; a read's answer with its body
    // still attached would be refused.
    return ReadHead(reader, kind, status) && reader.AtEnd();
}

std::string EncodeOpenAnswer(ChmStatus status, std::uint32_t nHandle, const std::string& strError)
{
    CMessageWriter writer;
    WriteHead(writer, Request::Open, status);
    if (status == ChmStatus::Ok)
        writer.U32(nHandle);
    else
        writer.Text(strError);
    return writer.Take();
}

bool DecodeOpenAnswer(const std::string& message, ChmStatus& status, std::uint32_t& nHandle, std::string& strError)
{
    CMessageReader reader(message);
    // ReadHead lets NotFound through, but it is not an outcome that opening may report, so such an
    // answer counts as malformed.
    if (!ReadHead(reader, Request::Open, status) || status == ChmStatus::NotFound)
        return false;
    if (status == ChmStatus::Ok)
        nHandle = reader.U32();
    else
        strError = reader.Text();
    return reader.AtEnd();
}

std::string EncodeCloseAnswer()
{
    return EncodeHead(Request::Close, ChmStatus::Ok);
}

bool DecodeCloseAnswer(const std::string& message)
{
    ChmStatus status = ChmStatus::Failed;
    // A close has no error text to carry, so any status but Ok makes the answer invalid.
    return DecodeHead(message, Request::Close, status) && status == ChmStatus::Ok;
}

std::string EncodeListAnswer(ChmStatus status, const std::vector<ChmObject>& objects, const std::string& strError)
{
    CMessageWriter writer;
    WriteHead(writer, Request::List, status);
    if (status == ChmStatus::Ok) {
        writer.U32(static_cast<std::uint32_t>(objects.size()));
        for (const auto& object : objects) {
            writer.Text(object.strPath);
            writer.U64(object.nSize);
        }
    } else {
        writer.Text(strError);
    }
    return writer.Take();
}

bool DecodeListAnswer(
    const std::string& message, ChmStatus& status, std::vector<ChmObject>& objects, std::string& strError)
{
    // Emptied before anything can fail, so a caller's earlier list never passes for this answer.
    objects.clear();
    CMessageReader reader(message);
    if (!ReadHead(reader, Request::List, status))
        return false;
    // A well-formed failure also returns true: the result says that the message could be read,
    // status says how the request went.
    if (status != ChmStatus::Ok) {
        strError = reader.Text();
        return reader.AtEnd();
    }
    // An object takes at least 12 bytes: a four-byte text length and an eight-byte size. Count
    // gets that minimum to hold the number against the bytes left before reserve allocates for it;
    // 24 bytes, for example, can't hold more than two objects.
    const std::uint32_t nCount = reader.Count(4 + 8);
    objects.reserve(nCount);
    for (std::uint32_t i = 0; i < nCount && reader.Ok(); ++i) {
        ChmObject object;
        object.strPath = reader.Text();
        object.nSize = reader.U64();
        objects.push_back(std::move(object));
    }
    if (!reader.AtEnd()) {
        // A list that breaks off or has bytes behind it is dropped whole, not handed over in part.
        objects.clear();
        return false;
    }
    return true;
}

std::string EncodeSystemRecordsAnswer(ChmStatus status, const SystemRecords& records, const std::string& strError)
{
    CMessageWriter writer;
    WriteHead(writer, Request::SystemRecords, status);
    if (status == ChmStatus::Ok) {
        // This order is the message format; the loop in DecodeSystemRecordsAnswer must name the
        // records in the same one.
        for (const auto* record : { &records.system, &records.windows, &records.strings })
            writer.OptionalText(*record);
    } else {
        writer.Text(strError);
    }
    return writer.Take();
}

bool DecodeSystemRecordsAnswer(
    const std::string& message, ChmStatus& status, SystemRecords& records, std::string& strError)
{
    records = SystemRecords {};
    CMessageReader reader(message);
    if (!ReadHead(reader, Request::SystemRecords, status))
        return false;
    if (status != ChmStatus::Ok) {
        strError = reader.Text();
        return reader.AtEnd();
    }
    for (auto* record : { &records.system, &records.windows, &records.strings })
        *record = reader.OptionalText();
    if (!reader.AtEnd()) {
        records = SystemRecords {};
        return false;
    }
    return true;
}

} // namespace chmipc
