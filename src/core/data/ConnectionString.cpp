/*
 * Turns a connection string into a map of keys and values, and quotes single values so that they
 * survive the way back. The parser makes one pass with a single position, and each round consumes
 * one part up to and including its semicolon. The quoting follows the parser's rules, so a change
 * to one of them needs the matching change in the other.
 */
#include "core/data/ConnectionString.h"

#include "core/text/Ascii.h"

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

} // namespace

bool ParseConnectionString(const std::string& text, std::map<std::string, std::string>& values)
{
    values.clear();
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t equals = text.find('=', pos);
        const std::size_t semicolon = text.find(';', pos);
        if (equals == std::string::npos || (semicolon != std::string::npos && semicolon < equals)) {
            // A part without '=' names nothing; skip it.
            if (semicolon == std::string::npos)
                break;
            pos = semicolon + 1;
            continue;
        }
        std::string key = ascii::Lower(std::string(ascii::Trim(std::string_view(text).substr(pos, equals - pos))));
        pos = equals + 1;
        while (pos < text.size() && IsBlank(text[pos]))
            ++pos;
        std::string value;
        if (pos < text.size() && (text[pos] == '"' || text[pos] == '\'')) {
            const char quote = text[pos++];
            bool bClosed = false;
            while (pos < text.size()) {
                if (text[pos] == quote) {
                    // Two quotes in a row add one to the value and do not end it: "a""b" gives
                    // a"b. The other kind of quote is ordinary text here.
                    if (pos + 1 < text.size() && text[pos + 1] == quote) {
                        value += quote;
                        pos += 2;
                        continue;
                    }
                    ++pos;
                    bClosed = true;
                    break;
                }
                value += text[pos++];
            }
            // Parts read before the unclosed one stay in the map, so a caller has to heed the
            // result.
            if (!bClosed)
                return false;
            while (pos < text.size() && IsBlank(text[pos]))
                ++pos;
            // Only blanks may stand between the closing quote and the semicolon; a="x"y is
            // refused.
            if (pos < text.size() && text[pos] != ';')
                return false;
            // At the end of the text this goes one past it, which the outer loop's comparison
            // allows for.
            ++pos;
        } else {
            const std::size_t end = text.find(';', pos);
            // An unquoted value ends only at a semicolon, so a=b=c gives key a the value b=c.
            value = ascii::Trim(
                std::string_view(text).substr(pos, end == std::string::npos ? std::string::npos : end - pos));
            pos = end == std::string::npos ? text.size() : end + 1;
        }
        if (!key.empty())
            values[key] = value;
    }
    return true;
}

std::string QuoteConnectionValue(const std::string& strValue)
{
    // The test for an empty value comes first because the others look at its first and last
    // characters. A quote further in needs no quoting, as the parser looks for one only at the
    // start.
    const bool bPlain = strValue.find(';') == std::string::npos
        && (strValue.empty()
            || (strValue[0] != '"' && strValue[0] != '\'' && !IsBlank(strValue.front()) && !IsBlank(strValue.back())));
    if (bPlain)
        return strValue;
    std::string quoted = "\"";
    for (const char c : strValue) {
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}
