/*
 * Builds the document by appending to one string, with no tree in memory. Each value passes
 * through BeforeValue, which decides from the depth and two flags whether a comma and a new
 * indented line come first. One first-member flag serves every depth: closing a container clears
 * it, because the container itself was an element of its parent. The caller must pair Begin and
 * End and call Key before each value in an object; nothing here checks that.
 */
#include "CJsonWriter.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace {

// The length of the UTF-8 sequence at text[i], or 0 when it is not a valid one (overlong
// forms, surrogates and values beyond U+10FFFF included).
std::size_t Utf8SequenceLength(const std::string& text, std::size_t i)
{
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    std::size_t length = 0;
    std::uint32_t code = 0;
    if (lead < 0x80)
        return 1;
    // 0xC0 and 0xC1 are left out because they could only begin overlong forms of ASCII.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text is invalid; this also keeps the loop below inside
    // the string.
    if (i + length > text.size())
        return 0;
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80)
            return 0;
        // Each continuation byte adds six bits: E2 82 AC starts as 0x2, becomes 0x82, then 0x20AC.
        code = (code << 6) | (byte(i + k) & 0x3F);
    }
    // The lead byte alone does not rule these out: E0 80 80 decodes to 0, and F4 90 80 80 to
    // 0x110000.
    if ((length == 3 && code < 0x800) || (length == 4 && code < 0x10000) || code > 0x10FFFF
        || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return length;
}

} // namespace

std::string CJsonWriter::Quote(const std::string& value)
{
    std::string out = "\"";
    for (std::size_t i = 0; i < value.size();) {
        const auto c = static_cast<unsigned char>(value[i]);
        const std::size_t length = Utf8SequenceLength(value, i);
        // Only one byte is skipped, so reading resumes at the very next one: E2 82 followed by "a"
        // gives two replacements and then the "a".
        if (length == 0) {
            out += "\\ufffd";
            ++i;
            continue;
        }
        if (length > 1) {
            out.append(value, i, length);
            i += length;
            continue;
        }
        switch (c) {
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
            if (c < 0x20 || c == 0x7F) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
                out += escaped;
            } else {
                out += static_cast<char>(c);
            }
            break;
        }
        ++i;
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
