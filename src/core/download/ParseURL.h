#pragma once

// Splits a URL into scheme, server, object and port the way the download dialog needs
// them: "scheme://[user[:password]@]host[:port][/object]". The object keeps its query
// and is "/" when the URL names none; the port is the scheme's own unless given. Only
// schemes with a port of their own are known; anything else does not parse.

#include <cstdint>
#include <string>

inline constexpr std::uint32_t kInetServiceFtp = 1;
inline constexpr std::uint32_t kInetServiceGopher = 2;
inline constexpr std::uint32_t kInetServiceHttp = 3;
inline constexpr std::uint32_t kInetServiceHttps = 4;

struct ParsedUrl
{
    std::uint32_t dwServiceType = 0;
    std::string strServer;
    std::string strObject;
    std::uint16_t nPort = 0;
};

// False when url has no scheme, an unknown scheme, no host, a bad host or a bad port.
bool ParseURL(const std::string& url, ParsedUrl& parsed);

// ParseURL, and when that fails the URL read as an http address, as a download is started:
// url then gets "http://" in front (also when that does not parse either).
bool ParseDownloadURL(std::string& url, ParsedUrl& parsed);

// The URL to request: https for the https scheme, plain http for every other one, on the
// parsed port; bytes that may not stand in a URL are percent-encoded and a fragment is
// dropped.
std::string BuildRequestUrl(const ParsedUrl& parsed);

// url with the password of its user part replaced by "***", for showing it to the user.
std::string RedactUrlPassword(const std::string& url);
