#include "CJsonWriter.h"

#include "TerminalText.h"

#include <charconv>
#include <cmath>
#include <cstdio>

std::string CJsonWriter::Quote(const std::string& value)
{
    std::string out = "\"";
    for (std::size_t i = 0; i < value.size();) {
        std::uint32_t code = 0;
        const std::size_t length = Utf8SequenceAt(value, i, code);
        if (length == 0) {
            out += "\\ufffd";
            ++i;
            continue;
        }
        switch (code) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        default:
            // Escaped, the same string reaches a reader, and a terminal that shows the
            // document obeys none of it.
            if (IsTerminalControl(code)) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(code));
                out += escaped;
            } else {
                out.append(value, i, length);
            }
            break;
        }
        i += length;
    }
    out += '"';
    return out;
}

void CJsonWriter::NewLine()
{
    m_strText += '\n';
    m_strText.append(static_cast<std::size_t>(m_nDepth) * 2, ' ');
}

void CJsonWriter::BeforeValue()
{
    // The value belongs on the line of its key, and Key has already written the comma and the
    // indentation.
    if (m_bAfterKey) {
        m_bAfterKey = false;
        return;
    }
    if (m_nDepth == 0)
        return;
    if (!m_bFirst)
        m_strText += ',';
    m_bFirst = false;
    NewLine();
}

void CJsonWriter::Key(const std::string& name)
{
    BeforeValue();
    m_strText += Quote(name) + ": ";
    m_bAfterKey = true;
}

void CJsonWriter::BeginObject()
{
    BeforeValue();
    m_strText += '{';
    ++m_nDepth;
    m_bFirst = true;
}

void CJsonWriter::EndObject()
{
    --m_nDepth;
    // An empty container stays on one line as {} because no member has cleared the flag.
    if (!m_bFirst)
        NewLine();
    m_strText += '}';
    m_bFirst = false;
    if (m_nDepth == 0)
        m_strText += '\n';
}

void CJsonWriter::BeginArray()
{
    BeforeValue();
    m_strText += '[';
    ++m_nDepth;
    m_bFirst = true;
}

void CJsonWriter::EndArray()
{
    --m_nDepth;
    if (!m_bFirst)
        NewLine();
    m_strText += ']';
    m_bFirst = false;
    if (m_nDepth == 0)
        m_strText += '\n';
}

void CJsonWriter::String(const std::string& value)
{
    BeforeValue();
    m_strText += Quote(value);
}

void CJsonWriter::Number(std::int64_t value)
{
    BeforeValue();
    m_strText += std::to_string(value);
}

void CJsonWriter::Number(std::uint64_t value)
{
    BeforeValue();
    m_strText += std::to_string(value);
}

void CJsonWriter::Number(double value)
{
    // This comes before BeforeValue because Null calls it too; two calls would write an extra
    // separator.
    if (!std::isfinite(value)) {
        Null();
        return;
    }
    BeforeValue();
    char buffer[32];
    // to_chars ignores the locale, so the decimal sign is a point, and writes no terminating null,
    // hence the append up to result.ptr.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    m_strText.append(buffer, result.ptr);
}

void CJsonWriter::Bool(bool value)
{
    BeforeValue();
    m_strText += value ? "true" : "false";
}

void CJsonWriter::Null()
{
    BeforeValue();
    m_strText += "null";
}

void CJsonWriter::Member(const std::string& name, const std::string& value)
{
    Key(name);
    String(value);
}

void CJsonWriter::Member(const std::string& name, bool value)
{
    Key(name);
    Bool(value);
}

void CJsonWriter::Member(const std::string& name, std::int64_t value)
{
    Key(name);
    Number(value);
}

void CJsonWriter::Member(const std::string& name, std::uint64_t value)
{
    Key(name);
    Number(value);
}
