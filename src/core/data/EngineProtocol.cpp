/*
 * Turns requests to the database engine and its answers into message payloads and back. Each
 * payload starts with a kind byte, and an answer carries the kind of its request, except that the
 * statements of a batch are each answered as a Select. Nothing in the bytes names a field, so an
 * encoder and its decoder must handle the same fields in the same order. Decoders settle success
 * at the end with AtEnd, which refuses short messages and leftover bytes alike; until they return
 * true, their outputs may be partly filled.
 */
#include "core/data/EngineProtocol.h"

#include "core/ipc/MessageCoding.h"

namespace engineipc {

namespace {

using Writer = CMessageWriter;
using Reader = CMessageReader;

// The optional texts keep an absent source or description distinct from an empty one across the
// socket.
void WriteError(Writer& writer, const EngineError& error)
{
    writer.U32(error.dwCode);
    writer.OptionalText(error.source);
    writer.OptionalText(error.description);
}

EngineError ReadError(Reader& reader)
{
    EngineError error;
    error.dwCode = reader.U32();
    error.source = reader.OptionalText();
    error.description = reader.OptionalText();
    return error;
}

// Consumes the kind byte, so it has to be the first read of a decoder; an empty message fails
// here.
bool Expect(Reader& reader, Request kind)
{
    return reader.U8() == static_cast<std::uint8_t>(kind) && reader.Ok();
}

void WriteStatement(Writer& writer, const SelectStatement& statement)
{
    writer.Text(statement.strTable);
    writer.OptionalText(statement.whereColumn);
    writer.I64(statement.nWhereValue);
    writer.OptionalText(statement.orderColumn);
    writer.U8(statement.bDescending ? 1 : 0);
}

// Mirrors WriteStatement field for field. It reports nothing itself: the caller has to ask the
// reader afterwards whether the bytes sufficed.
void ReadStatement(Reader& reader, SelectStatement& statement)
{
    statement.strTable = reader.Text();
    statement.whereColumn = reader.OptionalText();
    statement.nWhereValue = reader.I64();
    statement.orderColumn = reader.OptionalText();
    statement.bDescending = reader.Flag();
}

// A statement's least size: the table's length, two absent texts, the value and the flag.
constexpr std::size_t kMinStatementSize = 4 + 1 + 8 + 1 + 1;

} // namespace

std::string EncodeOpen(const std::string& strName)
{
    Writer writer;
    writer.U8(static_cast<std::uint8_t>(Request::Open));
    writer.Text(strName);
    return writer.Take();
}

std::string EncodeSelect(const SelectStatement& statement)
{
    Writer writer;
    writer.U8(static_cast<std::uint8_t>(Request::Select));
    WriteStatement(writer, statement);
    return writer.Take();
}

// Expects nFirst <= nLast, since the difference is unsigned, and at most kMaxBatch statements, as
// DecodeSelectBatch refuses more.
std::string EncodeSelectBatch(const std::vector<SelectStatement>& statements, std::size_t nFirst, std::size_t nLast)
{
    Writer writer;
    writer.U8(static_cast<std::uint8_t>(Request::SelectBatch));
    writer.U32(static_cast<std::uint32_t>(nLast - nFirst));
    for (std::size_t i = nFirst; i < nLast; ++i)
        WriteStatement(writer, statements[i]);
    return writer.Take();
}

// Must match WriteStatement byte for byte. A table name of 5 bytes, the where column "ID" and no
// order column give 4 + 5 + 7 + 8 + 1 + 1 = 26.
std::size_t EncodedBatchShare(const SelectStatement& statement)
{
    auto textSize = [](const std::optional<std::string>& text) { return 1 + (text ? 4 + text->size() : 0); };
    return 4 + statement.strTable.size() + textSize(statement.whereColumn) + 8 + textSize(statement.orderColumn) + 1;
}

std::string EncodeClose()
{
    Writer writer;
    writer.U8(static_cast<std::uint8_t>(Request::Close));
    return writer.Take();
}

bool DecodeRequestKind(const std::string& message, Request& kind)
{
    // The two kinds are the lowest and highest values of Request; a kind added after SelectBatch
    // needs the upper bound moved.
    return DecodeMessageKind(message, Request::Open, Request::SelectBatch, kind);
}

bool DecodeOpen(const std::string& message, std::string& strName)
{
    Reader reader(message);
    if (!Expect(reader, Request::Open))
        return false;
    strName = reader.Text();
    return reader.AtEnd();
}

bool DecodeSelect(const std::string& message, SelectStatement& statement)
{
    Reader reader(message);
    if (!Expect(reader, Request::Select))
        return false;
    ReadStatement(reader, statement);
    return reader.AtEnd();
}

bool DecodeSelectBatch(const std::string& message, std::vector<SelectStatement>& statements)
{
    // ServeDatabaseEngine passes the same vector for each batch, so the statements of the last one
    // must go first.
    statements.clear();
    Reader reader(message);
    if (!Expect(reader, Request::SelectBatch))
        return false;
    // Bounds the count by the bytes left before the resize: 30 bytes after the count hold at most
    // two statements of the least size, 15.
    const std::uint32_t nStatements = reader.Count(kMinStatementSize);
    if (nStatements > kMaxBatch)
        return false;
    statements.resize(nStatements);
    for (auto& statement : statements) {
        if (!reader.Ok())
            break;
        ReadStatement(reader, statement);
    }
    return reader.AtEnd();
}

// dwCode is the outcome of the open and travels apart from the code inside error, which is sent on
// success too.
std::string EncodeOpenAnswer(std::uint32_t dwCode, const EngineError& error)
{
    Writer writer;
    writer.U8(static_cast<std::uint8_t>(Request::Open));
    writer.U32(dwCode);
    WriteError(writer, error);
    return writer.Take();
}

bool DecodeOpenAnswer(const std::string& message, std::uint32_t& dwCode, EngineError& error)
{
    Reader reader(message);
    if (!Expect(reader, Request::Open))
        return false;
    dwCode = reader.U32();
    error = ReadError(reader);
    return reader.AtEnd();
}

namespace {

void WriteSelectAnswer(Writer& writer, bool bSucceeded, const EngineResult& result, const EngineError& error)
{
    writer.U8(static_cast<std::uint8_t>(Request::Select));
    writer.U8(bSucceeded ? 1 : 0);
    if (!bSucceeded) {
        WriteError(writer, error);
        return;
    }
    writer.U32(static_cast<std::uint32_t>(result.columns.size()));
    for (const auto& column : result.columns)
        writer.Text(column);
    writer.U32(static_cast<std::uint32_t>(result.rows.size()));
    // Rows carry no field count of their own: the decoder cuts them by the number of columns, so
    // each row must have exactly that many fields.
    for (const auto& row : result.rows) {
        for (const auto& field : row) {
            // The flag keeps a null field apart from an empty text.
            writer.U8(field.bNull ? 1 : 0);
            if (!field.bNull)
                writer.Text(field.strText);
        }
    }
}

} // namespace

std::string EncodeSelectAnswer(bool bSucceeded, const EngineResult& result, const EngineError& error)
{
    Writer writer;
    WriteSelectAnswer(writer, bSucceeded, result, error);
    return writer.Take();
}

bool AppendSelectAnswer(std::string& out, bool bSucceeded, const EngineResult& result, const EngineError& error)
{
    const std::size_t nStart = out.size();
    // Holds the place of the length, which is known only once the answer stands behind it.
    out.append(4, '\0');
    {
        Writer writer(out);
        WriteSelectAnswer(writer, bSucceeded, result, error);
    }
    const std::size_t nSize = out.size() - nStart - 4;
    if (nSize > kMaxMessage) {
        // Drops the placeholder along with the answer; answers appended earlier stay intact.
        out.resize(nStart);
        return false;
    }
    // Lowest byte first: a size of 300 is stored as 2C 01 00 00.
    for (std::size_t i = 0; i < 4; ++i)
        out[nStart + i] = static_cast<char>((nSize >> (8 * i)) & 0xFF);
    return true;
}

bool DecodeSelectAnswer(const std::string& message, bool& bSucceeded, EngineResult& result, EngineError& error)
{
    result = EngineResult {};
    Reader reader(message);
    if (!Expect(reader, Request::Select))
        return false;
    bSucceeded = reader.Flag();
    // A failed statement carries only its error; result stays empty. On success, error is left
    // untouched.
    if (!bSucceeded) {
        error = ReadError(reader);
        return reader.AtEnd();
    }
    // Counts checked against the bytes there: room made once, not grown name by name.
    const std::uint32_t nColumns = reader.Count(4);
    result.columns.reserve(nColumns);
    for (std::uint32_t i = 0; i < nColumns && reader.Ok(); ++i)
        result.columns.push_back(reader.Text());
    // Every row has one field per column, each at least its null flag. A table whose
    // definition lost its columns still has rows (empty ones), as many as kMaxFields.
    const std::uint32_t nRows = nColumns == 0 ? reader.U32() : reader.Count(nColumns);
    // Dividing avoids a product that could overflow: with 3 columns, at most 4194304 / 3 = 1398101
    // rows pass.
    if (nRows > kMaxFields || (nColumns != 0 && nRows > kMaxFields / nColumns))
        return false;
    // Without columns no bytes back the row count, so no room is reserved on its word alone.
    if (nColumns != 0)
        result.rows.reserve(nRows);
    for (std::uint32_t r = 0; r < nRows && reader.Ok(); ++r) {
        std::vector<EngineField> row(nColumns);
        for (auto& field : row) {
            field.bNull = reader.Flag();
            if (!field.bNull)
                field.strText = reader.Text();
        }
        result.rows.push_back(std::move(row));
    }
    // Rows read before the fault are discarded, so the caller never sees part of a result.
    if (!reader.AtEnd()) {
        result = EngineResult {};
        return false;
    }
    return true;
}

std::string EncodeCloseAnswer()
{
    // Request and answer are the same single byte, which is why the server can check a close
    // request with DecodeCloseAnswer.
    return EncodeClose();
}

bool DecodeCloseAnswer(const std::string& message)
{
    Reader reader(message);
    return Expect(reader, Request::Close) && reader.AtEnd();
}

} // namespace engineipc
