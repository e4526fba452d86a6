#pragma once

// What a server says of a file without sending it: the answer to a HEAD request, which the
// engine sends conditional when it is given the validator of the copy at hand.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct ServerAnswer
{
    long nStatus = 0; // of the last answer, after redirects: 200, or 304 Not Modified
    std::string strETag;
    std::string strLastModified;
    // Last-Modified as seconds since 1970, when it is a date libcurl can read.
    std::optional<std::int64_t> lastModifiedSeconds;
    // Content-Length, when the answer gives one.
    std::optional<std::uint64_t> length;
};

// Whether a validator is an ETag ("..." or W/"..."); any other is a date.
bool IsETagValidator(std::string_view validator);

// The request header that asks whether a file changed since validator was given out: an
// ETag goes into If-None-Match, a date into If-Modified-Since. Empty for an empty validator.
std::string ConditionalHeader(const std::string& validator);
