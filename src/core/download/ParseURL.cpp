#include "core/download/ParseURL.h"

#include "core/text/Ascii.h"

#include <cctype>
#include <cstdio>

namespace {

struct Scheme
{
    const char* name;
    std::uint32_t service;
    std::uint16_t port;
};

// Names are in lower case because ParseURL lowers the scheme before comparing; the port applies
// when the address gives none.
constexpr Scheme kSchemes[] = {
    { "http", kInetServiceHttp, 80 },
    { "https", kInetServiceHttps, 443 },
    { "ftp", kInetServiceFtp, 21 },
    { "gopher", kInetServiceGopher, 70 },
};

bool IsSchemeChar(char c)
{
    // The cast matters: passing a negative char to the ctype functions is undefined behaviour.
    return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
}

bool IsHostChar(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.' || c == '_' || c == '~';
}

// Position of "://" after a valid scheme name, or npos.
std::size_t SchemeEnd(const std::string& url)
{
    const std::size_t pos = url.find("://");
    if (pos == std::string::npos || pos == 0 || !std::isalpha(static_cast<unsigned char>(url[0])))
        return std::string::npos;
    for (std::size_t i = 0; i < pos; ++i) {
        if (!IsSchemeChar(url[i]))
            return std::string::npos;
    }
    return pos;
}

} // namespace

bool ParseURL(const std::string& url, ParsedUrl& parsed)
{
    const std::size_t schemeEnd = SchemeEnd(url);
    if (schemeEnd == std::string::npos)
        return false;
    const std::string scheme = ascii::Lower(url.substr(0, schemeEnd));
    const Scheme* known = nullptr;
    for (const Scheme& s : kSchemes) {
        if (scheme == s.name)
            known = &s;
    }
    if (!known)
        return false;

    const std::size_t authorityStart = schemeEnd + 3;
    std::size_t authorityEnd = url.find_first_of("/?#", authorityStart);
    if (authorityEnd == std::string::npos)
        authorityEnd = url.size();
    std::string authority = url.substr(authorityStart, authorityEnd - authorityStart);
    // The user part is not used for logging in: credentials come from the settings.
    if (const std::size_t at = authority.rfind('@'); at != std::string::npos)
        authority.erase(0, at + 1);

    std::string host;
    std::string port;
    // An IPv6 address keeps its brackets in host, so that a port can be appended later:
    // "[::1]:8080" gives "[::1]" and "8080". Empty brackets are refused.
    if (!authority.empty() && authority[0] == '[') {
        const std::size_t close = authority.find(']');
        if (close == std::string::npos || close == 1)
            return false;
        host = authority.substr(0, close + 1);
        for (std::size_t i = 1; i < close; ++i) {
            const char c = authority[i];
            if (!std::isxdigit(static_cast<unsigned char>(c)) && c != ':' && c != '.')
                return false;
        }
        const std::string rest = authority.substr(close + 1);
        if (!rest.empty()) {
            if (rest[0] != ':')
                return false;
            port = rest.substr(1);
            if (port.empty())
                return false;
        }
    } else {
        // The first colon splits, so an IPv6 address without brackets fails: "fe80::1" gives the
        // port ":1", which is not all digits.
        const std::size_t colon = authority.find(':');
        host = authority.substr(0, colon);
        if (colon != std::string::npos) {
            port = authority.substr(colon + 1);
            if (port.empty())
                return false;
        }
        for (const char c : host) {
            if (!IsHostChar(c))
                return false;
        }
    }
    if (host.empty())
        return false;

    std::uint16_t portNumber = known->port;
    if (!port.empty()) {
        // Five digits at most keep value within 99999, so the sum cannot overflow before the range
        // check; "00080" passes as 80, "000080" does not.
        if (port.size() > 5)
            return false;
        unsigned long value = 0;
        for (const char c : port) {
            if (!std::isdigit(static_cast<unsigned char>(c)))
                return false;
            value = value * 10 + static_cast<unsigned long>(c - '0');
        }
        if (value == 0 || value > 65535)
            return false;
        portNumber = static_cast<std::uint16_t>(value);
    }

    std::string object = url.substr(authorityEnd);
    if (object.empty() || object[0] != '/')
        object = "/" + object;

    // parsed is written only after every check has passed, so a failed call leaves it as it was.
    parsed.dwServiceType = known->service;
    parsed.strServer = host;
    parsed.strObject = object;
    parsed.nPort = portNumber;
    return true;
}

bool ParseDownloadURL(std::string& url, ParsedUrl& parsed)
{
    if (ParseURL(url, parsed))
        return true;
    url = "http://" + url;
    return ParseURL(url, parsed);
}

std::string BuildRequestUrl(const ParsedUrl& parsed)
{
    std::string url = parsed.dwServiceType == kInetServiceHttps ? "https://" : "http://";
    url += parsed.strServer;
    url += ':';
    url += std::to_string(parsed.nPort);
    std::string object = parsed.strObject;
    // A fragment is for the client alone and is not part of an HTTP request.
    if (const std::size_t hash = object.find('#'); hash != std::string::npos)
        object.erase(hash);
    for (const char c : object) {
        const auto byte = static_cast<unsigned char>(c);
        // '%' is not in the list, so an address already escaped is not escaped twice: "a%20b"
        // stays, while "a b" becomes "a%20b".
        if (byte <= 0x20 || byte >= 0x7F || c == '"' || c == '<' || c == '>' || c == '\\' || c == '^' || c == '`'
            || c == '{' || c == '|' || c == '}') {
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", byte);
            url += escaped;
        } else {
            url += c;
        }
    }
    return url;
}

std::string RedactUrlPassword(const std::string& url)
{
    const std::size_t schemeEnd = SchemeEnd(url);
    const std::size_t authorityStart = schemeEnd == std::string::npos ? 0 : schemeEnd + 3;
    std::size_t authorityEnd = url.find_first_of("/?#", authorityStart);
    if (authorityEnd == std::string::npos)
        authorityEnd = url.size();
    // An authorityEnd of 0 (empty text, or one starting with '/') is handled apart, since
    // subtracting 1 would wrap and search the whole text.
    const std::size_t at = url.rfind('@', authorityEnd == 0 ? 0 : authorityEnd - 1);
    if (at == std::string::npos || at < authorityStart || authorityEnd == 0)
        return url;
    const std::size_t colon = url.find(':', authorityStart);
    if (colon == std::string::npos || colon > at)
        return url;
    return url.substr(0, colon + 1) + "***" + url.substr(at);
}
