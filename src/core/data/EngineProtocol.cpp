#include "core/data/EngineProtocol.h"

namespace engineipc {

namespace {

class Writer
{
public:
    void U8(std::uint8_t value) { m_bytes.push_back(static_cast<char>(value)); }
    void U32(std::uint32_t value)
    {
        for (int i = 0; i < 4; ++i)
            m_bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    }
    void I64(std::int64_t value)
    {
        const auto bits = static_cast<std::uint64_t>(value);
        U32(static_cast<std::uint32_t>(bits));
        U32(static_cast<std::uint32_t>(bits >> 32));
    }
    void Text(const std::string& text)
    {
        U32(static_cast<std::uint32_t>(text.size()));
        m_bytes += text;
    }
    void OptionalText(const std::optional<std::string>& text)
    {
        U8(text ? 1 : 0);
        if (text)
            Text(*text);
    }
    void Error(const EngineError& error)
    {
        U32(error.dwCode);
        OptionalText(error.source);
        OptionalText(error.description);
    }
    std::string Take() { return std::move(m_bytes); }

private:
    std::string m_bytes;
};

// Reads what Writer wrote; any read past the end makes the reader fail for good.
class Reader
{
public:
    explicit Reader(const std::string& bytes)
        : m_bytes(bytes)
    {
    }

    bool Ok() const { return m_bOk; }
    bool AtEnd() const { return m_bOk && m_pos == m_bytes.size(); }
    std::size_t Remaining() const { return m_bytes.size() - m_pos; }

    std::uint8_t U8()
    {
        if (!Need(1))
            return 0;
        return static_cast<std::uint8_t>(m_bytes[m_pos++]);
    }
    std::uint32_t U32()
    {
        if (!Need(4))
            return 0;
        std::uint32_t value = 0;
        for (int i = 0; i < 4; ++i)
            value |= static_cast<std::uint32_t>(static_cast<std::uint8_t>(m_bytes[m_pos++])) << (8 * i);
        return value;
    }
    std::int64_t I64()
    {
        const std::uint64_t low = U32();
        const std::uint64_t high = U32();
        return static_cast<std::int64_t>(low | (high << 32));
    }
    bool Flag()
    {
        const std::uint8_t value = U8();
        if (value > 1)
            m_bOk = false;
        return value == 1;
    }
    std::string Text()
    {
        const std::uint32_t n = U32();
        if (!Need(n))
            return {};
        std::string text = m_bytes.substr(m_pos, n);
        m_pos += n;
        return text;
    }
    std::optional<std::string> OptionalText()
    {
        if (!Flag())
            return std::nullopt;
        return Text();
    }
    EngineError Error()
    {
        EngineError error;
        error.dwCode = U32();
        error.source = OptionalText();
        error.description = OptionalText();
        return error;
    }
    // A count of items that take at least nMinItemSize bytes each must fit in what is left.
    std::uint32_t Count(std::size_t nMinItemSize)
    {
        const std::uint32_t n = U32();
        if (m_bOk && n > Remaining() / nMinItemSize)
            m_bOk = false;
        return m_bOk ? n : 0;
    }

private:
    bool Need(std::size_t n)
    {
        if (!m_bOk || n > m_bytes.size() - m_pos)
            m_bOk = false;
        return m_bOk;
    }

    const std::string& m_bytes;
    std::size_t m_pos = 0;
    bool m_bOk = true;
};

bool Expect(Reader& reader, Request kind)
{
    return reader.U8() == static_cast<std::uint8_t>(kind) && reader.Ok();
}

} // namespace

std::string EncodeOpen(const std::string& strPath, const std::string& strWorkingFolder)
{
    Writer writer;
    writer.U8(static_cast<std::uint8_t>(Request::Open));
    writer.Text(strPath);
    writer.Text(strWorkingFolder);
    return writer.Take();
}

std::string EncodeSelect(const SelectStatement& statement)
{
    Writer writer;
    writer.U8(static_cast<std::uint8_t>(Request::Select));
    writer.Text(statement.strTable);
    writer.OptionalText(statement.whereColumn);
    writer.I64(statement.nWhereValue);
    writer.OptionalText(statement.orderColumn);
    writer.U8(statement.bDescending ? 1 : 0);
    return writer.Take();
}

std::string EncodeClose()
{
    Writer writer;
    writer.U8(static_cast<std::uint8_t>(Request::Close));
    return writer.Take();
}

bool DecodeRequestKind(const std::string& message, Request& kind)
{
    if (message.empty())
        return false;
    const auto value = static_cast<std::uint8_t>(message[0]);
    if (value < static_cast<std::uint8_t>(Request::Open) || value > static_cast<std::uint8_t>(Request::Close))
        return false;
    kind = static_cast<Request>(value);
    return true;
}

bool DecodeOpen(const std::string& message, std::string& strPath, std::string& strWorkingFolder)
{
    Reader reader(message);
    if (!Expect(reader, Request::Open))
        return false;
    strPath = reader.Text();
    strWorkingFolder = reader.Text();
    return reader.AtEnd();
}

bool DecodeSelect(const std::string& message, SelectStatement& statement)
{
    Reader reader(message);
    if (!Expect(reader, Request::Select))
        return false;
    statement.strTable = reader.Text();
    statement.whereColumn = reader.OptionalText();
    statement.nWhereValue = reader.I64();
    statement.orderColumn = reader.OptionalText();
    statement.bDescending = reader.Flag();
    return reader.AtEnd();
}

std::string EncodeOpenAnswer(std::uint32_t dwCode, const EngineError& error)
{
    Writer writer;
    writer.U8(static_cast<std::uint8_t>(Request::Open));
    writer.U32(dwCode);
    writer.Error(error);
    return writer.Take();
}

bool DecodeOpenAnswer(const std::string& message, std::uint32_t& dwCode, EngineError& error)
{
    Reader reader(message);
    if (!Expect(reader, Request::Open))
        return false;
    dwCode = reader.U32();
    error = reader.Error();
    return reader.AtEnd();
}

std::string EncodeSelectAnswer(bool bSucceeded, const EngineResult& result, const EngineError& error)
{
    Writer writer;
    writer.U8(static_cast<std::uint8_t>(Request::Select));
    writer.U8(bSucceeded ? 1 : 0);
    if (!bSucceeded) {
        writer.Error(error);
        return writer.Take();
    }
    writer.U32(static_cast<std::uint32_t>(result.columns.size()));
    for (const auto& column : result.columns)
        writer.Text(column);
    writer.U32(static_cast<std::uint32_t>(result.rows.size()));
    for (const auto& row : result.rows) {
        for (const auto& field : row) {
            writer.U8(field.bNull ? 1 : 0);
            if (!field.bNull)
                writer.Text(field.strText);
        }
    }
    return writer.Take();
}

bool DecodeSelectAnswer(const std::string& message, bool& bSucceeded, EngineResult& result, EngineError& error)
{
    result = EngineResult {};
    Reader reader(message);
    if (!Expect(reader, Request::Select))
        return false;
    bSucceeded = reader.Flag();
    if (!bSucceeded) {
        error = reader.Error();
        return reader.AtEnd();
    }
    const std::uint32_t nColumns = reader.Count(4);
    for (std::uint32_t i = 0; i < nColumns && reader.Ok(); ++i)
        result.columns.push_back(reader.Text());
    // Every row has one field per column, each at least its null flag. A table whose
    // definition lost its columns still has rows (empty ones), as many as kMaxFields.
    const std::uint32_t nRows = nColumns == 0 ? reader.U32() : reader.Count(nColumns);
    if (nRows > kMaxFields || (nColumns != 0 && nRows > kMaxFields / nColumns))
        return false;
    for (std::uint32_t r = 0; r < nRows && reader.Ok(); ++r) {
        std::vector<EngineField> row(nColumns);
        for (auto& field : row) {
            field.bNull = reader.Flag();
            if (!field.bNull)
                field.strText = reader.Text();
        }
        result.rows.push_back(std::move(row));
    }
    if (!reader.AtEnd()) {
        result = EngineResult {};
        return false;
    }
    return true;
}

std::string EncodeCloseAnswer()
{
    return EncodeClose();
}

bool DecodeCloseAnswer(const std::string& message)
{
    Reader reader(message);
    return Expect(reader, Request::Close) && reader.AtEnd();
}

} // namespace engineipc
