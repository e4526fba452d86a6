#pragma once

// The settings of one transfer, as the download dialog hands them to the engine: the
// parsed URL, how to reach the server, the credentials and the optional limits.

#include "core/download/ParseURL.h"

#include <cstdint>
#include <string>

struct DownloadSettings
{
    std::uint32_t dwServiceType = kInetServiceHttp;
    std::string strServer;
    std::string strObject;
    std::uint16_t nPort = 80;

    std::string strAgent;
    // 0 = the system's configured access (the proxy variables of the environment),
    // 1 = direct, 2 = through strProxyServer; any other value fails the transfer.
    int nAccessMode = 0;
    std::string strProxyServer;
    std::string strProxyUser;
    std::string strProxyPassword;
    std::string strServerUser;
    std::string strServerPassword;
    bool bAskProxyLogin = true;
    bool bAskServerLogin = true;

    // Bytes per millisecond; 0 or less means no limit.
    double dMaxRate = 0.0;
    // A server that sends less than a byte a second for this long ends the transfer, and
    // a connection not made within its time fails: neither a quiet server nor a lost
    // packet may hold a download for ever.
    std::uint32_t nStallSeconds = 60;
    std::uint32_t nConnectSeconds = 30;
    // Bytes of the file already present; the request asks for the rest.
    std::uint64_t nResumeFrom = 0;
    // The validator (an ETag, else a Last-Modified date) of the answer the present bytes
    // came from; sent with the range, so that a file changed on the server comes whole.
    std::string strIfRange;
    // A HEAD request, for what the server says of the file (CHttpTransfer::GetAnswer): no body
    // is fetched and the local file is not touched. With a validator of the copy at hand in
    // strIfChanged it is conditional, so that the server can answer 304 Not Modified.
    bool bHeadOnly = false;
    std::string strIfChanged;
};
