#pragma once

// The inside of helper messages: little-endian numbers and texts that carry their length.
// CMessageReader reads outside input: any read past the end, and any count that cannot fit
// in the bytes that are left, makes it fail for good, before anything is allocated.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

class CMessageWriter final
{
public:
    CMessageWriter()
        : m_bytes(m_own)
    {
    }
    // Appends to out instead: several messages built in one buffer, none copied.
    explicit CMessageWriter(std::string& out)
        : m_bytes(out)
    {
    }
    CMessageWriter(const CMessageWriter&) = delete;
    CMessageWriter& operator=(const CMessageWriter&) = delete;

    void U8(std::uint8_t value) { m_bytes.push_back(static_cast<char>(value)); }
    void U32(std::uint32_t value)
    {
        for (int i = 0; i < 4; ++i)
            m_bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    }
    void U64(std::uint64_t value)
    {
        U32(static_cast<std::uint32_t>(value));
        U32(static_cast<std::uint32_t>(value >> 32));
    }
    void I64(std::int64_t value) { U64(static_cast<std::uint64_t>(value)); }
    void Text(std::string_view text)
    {
        U32(static_cast<std::uint32_t>(text.size()));
        m_bytes += text;
    }
    // A flag, then the text when there is one.
    void OptionalText(const std::optional<std::string>& text)
    {
        U8(text ? 1 : 0);
        if (text)
            Text(*text);
    }
    std::string Take() { return std::move(m_bytes); }

private:
    std::string m_own;
    std::string& m_bytes;
};

class CMessageReader final
{
public:
    explicit CMessageReader(std::string_view bytes)
        : m_bytes(bytes)
    {
    }

    bool Ok() const { return m_bOk; }
    bool AtEnd() const { return m_bOk && m_nPos == m_bytes.size(); }
    std::size_t Remaining() const { return m_bytes.size() - m_nPos; }

    std::uint8_t U8()
    {
        if (!Need(1))
            return 0;
        return static_cast<std::uint8_t>(m_bytes[m_nPos++]);
    }
    std::uint32_t U32()
    {
        if (!Need(4))
            return 0;
        std::uint32_t value = 0;
        for (int i = 0; i < 4; ++i)
            value |= static_cast<std::uint32_t>(static_cast<std::uint8_t>(m_bytes[m_nPos++])) << (8 * i);
        return value;
    }
    std::uint64_t U64()
    {
        const std::uint64_t low = U32();
        const std::uint64_t high = U32();
        return low | (high << 32);
    }
    std::int64_t I64() { return static_cast<std::int64_t>(U64()); }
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
        std::string text(m_bytes.substr(m_nPos, n));
        m_nPos += n;
        return text;
    }
    std::optional<std::string> OptionalText()
    {
        if (!Flag())
            return std::nullopt;
        return Text();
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
        if (!m_bOk || n > m_bytes.size() - m_nPos)
            m_bOk = false;
        return m_bOk;
    }

    std::string_view m_bytes;
    std::size_t m_nPos = 0;
    bool m_bOk = true;
};

// The kind that starts every message, when it lies in first..last.
template <typename Kind> bool DecodeMessageKind(std::string_view message, Kind first, Kind last, Kind& kind)
{
    if (message.empty())
        return false;
    const auto value = static_cast<std::uint8_t>(message[0]);
    if (value < static_cast<std::uint8_t>(first) || value > static_cast<std::uint8_t>(last))
        return false;
    kind = static_cast<Kind>(value);
    return true;
}
