#include "core/data/EngineProtocol.h"

#include <cerrno>
#include <ctime>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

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

// Reads exactly n bytes (appended to out) before the deadline.
ReceiveStatus ReadExactly(int fd, std::size_t n, std::string& out, std::int64_t deadline)
{
    char buffer[64 * 1024];
    while (n > 0) {
        if (!WaitReadable(fd, deadline))
            return errno == ETIMEDOUT ? ReceiveStatus::TimedOut : ReceiveStatus::Failed;
        const ssize_t got = ::read(fd, buffer, n < sizeof buffer ? n : sizeof buffer);
        if (got == 0)
            return ReceiveStatus::Closed;
        if (got < 0) {
            if (errno == EINTR || errno == EAGAIN)
                continue;
            return errno == ECONNRESET ? ReceiveStatus::Closed : ReceiveStatus::Failed;
        }
        out.append(buffer, static_cast<std::size_t>(got));
        n -= static_cast<std::size_t>(got);
    }
    return ReceiveStatus::Received;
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

bool SendMessage(int fd, const std::string& payload)
{
    if (payload.size() > kMaxMessage)
        return false;
    std::string frame;
    frame.reserve(4 + payload.size());
    const auto n = static_cast<std::uint32_t>(payload.size());
    for (int i = 0; i < 4; ++i)
        frame.push_back(static_cast<char>((n >> (8 * i)) & 0xFF));
    frame += payload;
    std::size_t sent = 0;
    while (sent < frame.size()) {
        const ssize_t k = ::send(fd, frame.data() + sent, frame.size() - sent, MSG_NOSIGNAL);
        if (k < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        sent += static_cast<std::size_t>(k);
    }
    return true;
}

ReceiveStatus ReceiveMessage(int fd, std::string& payload, int nTimeoutMs)
{
    payload.clear();
    const std::int64_t deadline = nTimeoutMs < 0 ? -1 : NowMs() + nTimeoutMs;
    std::string header;
    const ReceiveStatus status = ReadExactly(fd, 4, header, deadline);
    if (status != ReceiveStatus::Received)
        return status;
    std::uint32_t n = 0;
    for (int i = 0; i < 4; ++i)
        n |= static_cast<std::uint32_t>(static_cast<std::uint8_t>(header[static_cast<std::size_t>(i)])) << (8 * i);
    if (n > kMaxMessage)
        return ReceiveStatus::Malformed;
    return ReadExactly(fd, n, payload, deadline);
}

} // namespace engineipc
