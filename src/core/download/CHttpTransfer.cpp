#include "core/download/CHttpTransfer.h"

#include "core/download/CDownloadFile.h"
#include "core/download/DownloadProgress.h"
#include "core/download/IDownloadDisplay.h"
#include "core/text/Ascii.h"
#include "platform/Platform.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <ctime>
#include <limits>
#include <mutex>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace {

// Larger pieces than libcurl's default keep the write and callback overhead small on fast
// links; the refresh rules below keep the display calls rare either way.
constexpr long kReceiveBufferSize = 256 * 1024;
constexpr long kMaxRedirects = 10;
// A sleep of the bandwidth limit is cut into slices so that an abort is seen soon.
constexpr std::uint32_t kSleepSliceMs = 50;

std::mutex g_caMutex;
std::string g_caFile;

void GlobalInit()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

using ascii::Trim;

struct UrlCleanup
{
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
using UrlHandle = std::unique_ptr<CURLU, UrlCleanup>;

// A text libcurl allocated, as a string.
std::string TakeCurlText(char* text)
{
    std::string result = text ? text : "";
    curl_free(text);
    return result;
}

// The value of a header line "Name: value", or nullopt when the line is another header.
std::optional<std::string_view> HeaderValue(std::string_view line, std::string_view name)
{
    if (!ascii::StartsWithNoCase(line, name) || line.size() <= name.size() || line[name.size()] != ':')
        return std::nullopt;
    return Trim(line.substr(name.size() + 1));
}

// Digits only, without overflow; nullopt otherwise.
std::optional<std::uint64_t> ParseNumber(std::string_view text)
{
    if (text.empty())
        return std::nullopt;
    std::uint64_t value = 0;
    for (const char c : text) {
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return std::nullopt;
        const auto digit = static_cast<std::uint64_t>(c - '0');
        if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10)
            return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

std::string RealmOf(std::string_view challenge)
{
    std::size_t pos = 0;
    while ((pos = challenge.find('=', pos)) != std::string_view::npos) {
        const std::string_view before = Trim(challenge.substr(0, pos));
        if (before.size() >= 5 && ascii::StartsWithNoCase(before.substr(before.size() - 5), "realm")) {
            std::string_view rest = Trim(challenge.substr(pos + 1));
            if (!rest.empty() && rest.front() == '"') {
                rest.remove_prefix(1);
                return std::string(rest.substr(0, rest.find('"')));
            }
            return std::string(rest.substr(0, rest.find_first_of(", ")));
        }
        ++pos;
    }
    return {};
}

// location made absolute against base (a Location header may be relative).
std::string ResolveLocation(const std::string& base, const std::string& location)
{
    const UrlHandle url(curl_url());
    char* text = nullptr;
    if (url && curl_url_set(url.get(), CURLUPART_URL, base.c_str(), 0) == CURLUE_OK
        && curl_url_set(url.get(), CURLUPART_URL, location.c_str(), 0) == CURLUE_OK
        && curl_url_get(url.get(), CURLUPART_URL, &text, 0) == CURLUE_OK && text)
        return TakeCurlText(text);
    return location;
}

std::string HostOf(const std::string& address)
{
    const UrlHandle url(curl_url());
    char* text = nullptr;
    if (url && curl_url_set(url.get(), CURLUPART_URL, address.c_str(), 0) == CURLUE_OK
        && curl_url_get(url.get(), CURLUPART_HOST, &text, 0) == CURLUE_OK)
        return TakeCurlText(text);
    return {};
}

// A validator for If-Range: a strong ETag, else the date; a weak ETag may not be used.
std::string ValidatorOf(const std::string& etag, const std::string& lastModified)
{
    if (!etag.empty() && !ascii::StartsWithNoCase(etag, "W/"))
        return etag;
    return lastModified;
}

std::string AddressText(const sockaddr* address)
{
    char text[INET6_ADDRSTRLEN] = {};
    if (address->sa_family == AF_INET)
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(address)->sin_addr, text, sizeof text);
    else if (address->sa_family == AF_INET6)
        inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr, text, sizeof text);
    return text;
}

std::string SecondsText(std::uint32_t seconds)
{
    return std::to_string(seconds) + (seconds == 1 ? " second" : " seconds");
}

} // namespace

struct CHttpTransfer::Callbacks
{
    static std::size_t Header(char* data, std::size_t size, std::size_t count, void* self)
    {
        const std::size_t bytes = size * count;
        return static_cast<CHttpTransfer*>(self)->OnHeaderLine(std::string_view(data, bytes)) ? bytes : 0;
    }

    static std::size_t Write(char* data, std::size_t size, std::size_t count, void* self)
    {
        return static_cast<CHttpTransfer*>(self)->OnBody(data, size * count);
    }

    static int Progress(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
    {
        // The abort is honoured while libcurl waits for the server, too.
        return static_cast<CHttpTransfer*>(self)->Aborted() ? 1 : 0;
    }

    static int ResolverStart(void*, void*, void* self)
    {
        auto* transfer = static_cast<CHttpTransfer*>(self);
        transfer->m_bNameResolved = false;
        transfer->OnInternetStatus(kStatusResolvingName, transfer->CurrentHost());
        return 0;
    }

    static curl_socket_t OpenSocket(void* self, curlsocktype, curl_sockaddr* address)
    {
        auto* transfer = static_cast<CHttpTransfer*>(self);
        const std::string text = AddressText(&address->addr);
        if (!transfer->m_bNameResolved) {
            transfer->m_bNameResolved = true;
            transfer->OnInternetStatus(kStatusNameResolved, text);
        }
        transfer->OnInternetStatus(kStatusConnectingToServer, text);
        const int fd = ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
        return fd < 0 ? CURL_SOCKET_BAD : fd;
    }

    static int Prereq(void* self, char* primaryIp, char*, int, int)
    {
        static_cast<CHttpTransfer*>(self)->m_bConnected = true;
        static_cast<CHttpTransfer*>(self)->OnInternetStatus(kStatusConnectedToServer, primaryIp ? primaryIp : "");
        return CURL_PREREQFUNC_OK;
    }
};

CHttpTransfer::CHttpTransfer(
    DownloadSettings settings, CDownloadFile& file, IDownloadDisplay& display, const std::atomic<bool>& abort)
    : m_settings(std::move(settings))
    , m_file(file)
    , m_display(display)
    , m_bAbort(abort)
    , m_nResumeFrom(m_settings.nResumeFrom)
{
}

void CHttpTransfer::SetTrustedCaFile(const std::string& path)
{
    const std::lock_guard<std::mutex> lock(g_caMutex);
    g_caFile = path;
}

bool CHttpTransfer::Aborted() const
{
    return m_bAbort.load(std::memory_order_relaxed);
}

bool CHttpTransfer::CurlFailed(CURLcode rc)
{
    m_curlError = rc;
    return false;
}

void CHttpTransfer::RunTransfer()
{
    if (!OpenSession())
        return ReportSetupError(kMsgAttempt);
    if (Aborted())
        return PostDone();
    if (!InstallCallbacks())
        return ReportSetupError(kMsgAttempt);
    if (Aborted())
        return PostDone();
    if (!Connect())
        return ReportSetupError(kMsgConnect);
    if (Aborted())
        return PostDone();
    m_display.PlayAnimation();
    if (!OpenRequest())
        return ReportSetupError(kMsgConnect);
    if (Aborted())
        return PostDone();
    SendLoop();
}

bool CHttpTransfer::OpenSession()
{
    if (m_settings.nAccessMode < 0 || m_settings.nAccessMode > 2
        || (m_settings.nAccessMode == 2 && m_settings.strProxyServer.empty())) {
        m_nSystemError = EINVAL;
        return false;
    }
    GlobalInit();
    m_pSession.reset(curl_easy_init());
    if (!m_pSession) {
        m_nSystemError = ENOMEM;
        return false;
    }
    CURL* curl = m_pSession.get();
    CURLcode rc = curl_easy_setopt(curl, CURLOPT_USERAGENT, m_settings.strAgent.c_str());
    // Mode 0 leaves libcurl to the proxy variables of the environment, the system's
    // configured access here; an empty proxy turns them off.
    if (rc == CURLE_OK && m_settings.nAccessMode == 1)
        rc = curl_easy_setopt(curl, CURLOPT_PROXY, "");
    if (rc == CURLE_OK && m_settings.nAccessMode == 2) {
        rc = curl_easy_setopt(curl, CURLOPT_PROXY, m_settings.strProxyServer.c_str());
        if (rc == CURLE_OK)
            rc = curl_easy_setopt(curl, CURLOPT_NOPROXY, "");
    }
    if (rc == CURLE_OK)
        rc = curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    return rc == CURLE_OK || CurlFailed(rc);
}

bool CHttpTransfer::InstallCallbacks()
{
    CURL* curl = m_pSession.get();
    const CURLcode results[] = {
        curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &Callbacks::Header),
        curl_easy_setopt(curl, CURLOPT_HEADERDATA, this),
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Callbacks::Write),
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, this),
        curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &Callbacks::Progress),
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, this),
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L),
        curl_easy_setopt(curl, CURLOPT_RESOLVER_START_FUNCTION, &Callbacks::ResolverStart),
        curl_easy_setopt(curl, CURLOPT_RESOLVER_START_DATA, this),
        curl_easy_setopt(curl, CURLOPT_OPENSOCKETFUNCTION, &Callbacks::OpenSocket),
        curl_easy_setopt(curl, CURLOPT_OPENSOCKETDATA, this),
        curl_easy_setopt(curl, CURLOPT_PREREQFUNCTION, &Callbacks::Prereq),
        curl_easy_setopt(curl, CURLOPT_PREREQDATA, this),
    };
    for (const CURLcode rc : results) {
        if (rc != CURLE_OK)
            return CurlFailed(rc);
    }
    return true;
}

bool CHttpTransfer::Connect()
{
    ParsedUrl parsed;
    parsed.dwServiceType = m_settings.dwServiceType;
    parsed.strServer = m_settings.strServer;
    parsed.strObject = m_settings.strObject;
    parsed.nPort = m_settings.nPort;
    m_strUrl = BuildRequestUrl(parsed);

    const CURLcode rc = curl_easy_setopt(m_pSession.get(), CURLOPT_URL, m_strUrl.c_str());
    if (rc != CURLE_OK)
        return CurlFailed(rc);
    return m_settings.strServerUser.empty()
        || SetCredentials(false, m_settings.strServerUser, m_settings.strServerPassword);
}

bool CHttpTransfer::OpenRequest()
{
    CURL* curl = m_pSession.get();
    // Only web addresses, also after a redirect: a server cannot send the transfer to a
    // local file or another protocol.
    CURLcode rc = curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    if (rc == CURLE_OK)
        rc = curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    if (rc == CURLE_OK)
        rc = curl_easy_setopt(curl, m_settings.bHeadOnly ? CURLOPT_NOBODY : CURLOPT_HTTPGET, 1L);
    if (rc == CURLE_OK)
        rc = curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    if (rc == CURLE_OK)
        rc = curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    if (rc == CURLE_OK)
        rc = curl_easy_setopt(curl, CURLOPT_MAXREDIRS, kMaxRedirects);
    if (rc == CURLE_OK)
        rc = curl_easy_setopt(curl, CURLOPT_BUFFERSIZE, kReceiveBufferSize);
    if (rc == CURLE_OK)
        rc = curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, m_curlMessage.data());
    if (rc == CURLE_OK)
        rc = curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, static_cast<long>(m_settings.nConnectSeconds));
    if (rc == CURLE_OK)
        rc = curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    if (rc == CURLE_OK)
        rc = curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, static_cast<long>(m_settings.nStallSeconds));
    // A tunnelling proxy's own answer is not the file's; its code is read separately.
    if (rc == CURLE_OK)
        rc = curl_easy_setopt(curl, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    if (rc == CURLE_OK) {
        const std::lock_guard<std::mutex> lock(g_caMutex);
        if (!g_caFile.empty())
            rc = curl_easy_setopt(curl, CURLOPT_CAINFO, g_caFile.c_str());
    }
    return rc == CURLE_OK || CurlFailed(rc);
}

bool CHttpTransfer::SetRequestHeaders()
{
    // Always from the server: no cache on the way may answer.
    std::vector<std::string> lines = { "Pragma: no-cache", "Cache-Control: no-cache" };
    if (m_nResumeFrom != 0) {
        lines.push_back("Range: bytes=" + std::to_string(m_nResumeFrom) + "-");
        // The rest only if the file is the one the kept bytes came from; else all of it.
        if (!m_settings.strIfRange.empty())
            lines.push_back("If-Range: " + m_settings.strIfRange);
    }
    if (m_settings.bHeadOnly && CDownloadFile::IsUsableValidator(m_settings.strIfChanged))
        lines.push_back(ConditionalHeader(m_settings.strIfChanged));
    std::unique_ptr<curl_slist, SlistCleanup> headers;
    for (const std::string& line : lines) {
        curl_slist* longer = curl_slist_append(headers.get(), line.c_str());
        if (!longer) {
            m_nSystemError = ENOMEM;
            return false;
        }
        // The list grows in place: the holder keeps its head.
        if (!headers)
            headers.reset(longer);
    }
    // libcurl still points at the old list: the new one is set before the old one goes.
    const CURLcode rc = curl_easy_setopt(m_pSession.get(), CURLOPT_HTTPHEADER, headers.get());
    if (rc != CURLE_OK)
        return CurlFailed(rc);
    m_pHeaders = std::move(headers);
    return true;
}

bool CHttpTransfer::SetCredentials(bool proxy, const std::string& user, const std::string& password)
{
    CURL* curl = m_pSession.get();
    CURLcode rc = curl_easy_setopt(curl, proxy ? CURLOPT_PROXYUSERNAME : CURLOPT_USERNAME, user.c_str());
    if (rc == CURLE_OK)
        rc = curl_easy_setopt(curl, proxy ? CURLOPT_PROXYPASSWORD : CURLOPT_PASSWORD, password.c_str());
    if (rc == CURLE_OK)
        rc = curl_easy_setopt(curl, proxy ? CURLOPT_PROXYAUTH : CURLOPT_HTTPAUTH, CURLAUTH_ANY);
    return rc == CURLE_OK || CurlFailed(rc);
}

void CHttpTransfer::SendLoop()
{
    int loginRetries = 0;
    for (;;) {
        if (!SetRequestHeaders())
            return ReportSetupError(kMsgConnect);
        m_nStatus = 0;
        m_bHeadersDone = false;

        const CURLcode rc = curl_easy_perform(m_pSession.get());

        if (EndedByTheFile())
            return;
        if (m_bBody)
            return FinishBody(rc);
        if (EndedWithoutAnswer(rc))
            return;
        if (m_settings.bHeadOnly && ((m_nStatus >= 200 && m_nStatus < 300) || m_nStatus == 304))
            return FinishHead(rc);
        if (m_nStatus != 401 && m_nStatus != 407)
            return ReportStatusError(m_nStatus);
        if (AnswerLogin(loginRetries) == Next::Stop)
            return;
    }
}

// An abort, a write that failed or a piece that does not fit ends the run whatever
// libcurl says.
bool CHttpTransfer::EndedByTheFile()
{
    if (m_bAbortSeen || Aborted())
        PostDone();
    else if (m_nWriteError != 0)
        ReportSystemError(kMsgRead, m_nWriteError);
    else if (m_bBadRange)
        ReportFailure(kMsgNoResponse);
    else
        return false;
    return true;
}

void CHttpTransfer::FinishBody(CURLcode rc)
{
    if (rc != CURLE_OK)
        return ReportCurlError(kMsgRead, rc);
    // The last read, which delivers nothing.
    Refresh();
    // A body that ends before its announced length is broken, not complete.
    if (m_bGotSize && m_nTotal != m_nFileSize)
        return ReportCurlError(kMsgRead, CURLE_PARTIAL_FILE);
    if (!m_file.Commit()) {
        // A file its check refused: the reason is the whole message.
        if (!m_file.GetRefusal().empty())
            return ReportFailure(m_file.GetRefusal());
        return ReportSystemError(kMsgRead, m_file.GetError());
    }
    m_display.TransferDone(TransferEnd::Finished, std::string());
}

void CHttpTransfer::FinishHead(CURLcode rc)
{
    if (rc != CURLE_OK)
        return ReportCurlError(kMsgConnect, rc);
    m_answer.nStatus = m_nStatus;
    m_answer.strETag = m_strETag;
    m_answer.strLastModified = m_strLastModified;
    if (!m_bChunked)
        m_answer.length = m_contentLength;
    if (!m_strLastModified.empty()) {
        const std::time_t date = curl_getdate(m_strLastModified.c_str(), nullptr);
        if (date != -1)
            m_answer.lastModifiedSeconds = static_cast<std::int64_t>(date);
    }
    m_display.TransferDone(TransferEnd::Finished, std::string());
}

// No answer of the server's own: the connection failed, the answer was no HTTP, or a
// tunnelling proxy refused (its code stands for the answer then).
bool CHttpTransfer::EndedWithoutAnswer(CURLcode rc)
{
    long connectCode = 0;
    if (m_nStatus == 0 && curl_easy_getinfo(m_pSession.get(), CURLINFO_HTTP_CONNECTCODE, &connectCode) == CURLE_OK
        && connectCode != 0 && connectCode != 200) {
        m_nStatus = connectCode;
        m_bHeadersDone = true;
    }
    if (m_nStatus != 0 && m_bHeadersDone)
        return false;
    if (rc == CURLE_WEIRD_SERVER_REPLY || rc == CURLE_UNSUPPORTED_PROTOCOL)
        ReportFailure(kMsgNoResponse);
    else
        ReportCurlError(kMsgConnect, rc != CURLE_OK ? rc : CURLE_GOT_NOTHING);
    return true;
}

// A login answer: send again with credentials, but only a few times, since a wrong
// password would otherwise loop without end. The configured ones first, else the user's.
CHttpTransfer::Next CHttpTransfer::AnswerLogin(int& loginRetries)
{
    const bool proxy = m_nStatus == 407;
    if (loginRetries >= kMaxLoginRetries) {
        ReportStatusError(m_nStatus);
        return Next::Stop;
    }
    ++loginRetries;
    const std::string& configuredUser = proxy ? m_settings.strProxyUser : m_settings.strServerUser;
    const std::string& configuredPassword = proxy ? m_settings.strProxyPassword : m_settings.strServerPassword;
    LoginRequest request;
    bool answered = false;
    if (!configuredUser.empty()) {
        request.strUser = configuredUser;
        request.strPassword = configuredPassword;
        answered = true;
    } else if (proxy ? m_settings.bAskProxyLogin : m_settings.bAskServerLogin) {
        request.bProxy = proxy;
        request.strSite = proxy ? m_settings.strProxyServer : m_settings.strServer;
        request.strRealm = m_strRealm;
        answered = m_display.AskLogin(request);
        if (Aborted()) {
            PostDone();
            return Next::Stop;
        }
    }
    if (!answered) {
        ReportStatusError(m_nStatus);
        return Next::Stop;
    }
    if (!SetCredentials(proxy, request.strUser, request.strPassword)) {
        ReportSetupError(kMsgConnect);
        return Next::Stop;
    }
    return Next::Retry;
}

bool CHttpTransfer::OnHeaderLine(std::string_view line)
{
    if (ascii::StartsWithNoCase(line, "HTTP/")) {
        // A new answer: a redirect or a login answer may come before the last one.
        const std::size_t space = line.find(' ');
        const auto code = space == std::string_view::npos ? std::nullopt : ParseNumber(Trim(line.substr(space + 1, 3)));
        m_nStatus = code ? static_cast<long>(*code) : 0;
        m_bHeadersDone = false;
        m_contentLength.reset();
        m_bChunked = false;
        m_contentRangeStart.reset();
        m_strLocation.clear();
        m_strRealm.clear();
        m_strETag.clear();
        m_strLastModified.clear();
        m_strContentType.clear();
        return true;
    }
    const std::string_view trimmed = Trim(line);
    if (trimmed.empty())
        return OnHeadersComplete();

    if (const auto value = HeaderValue(trimmed, "Content-Length")) {
        m_contentLength = ParseNumber(*value);
    } else if (const auto encoding = HeaderValue(trimmed, "Transfer-Encoding")) {
        m_bChunked = ascii::Lower(std::string(*encoding)).find("chunked") != std::string::npos;
    } else if (const auto range = HeaderValue(trimmed, "Content-Range")) {
        // "bytes <first>-<last>/<length>"
        std::string_view rest = *range;
        if (ascii::StartsWithNoCase(rest, "bytes"))
            rest = Trim(rest.substr(5));
        m_contentRangeStart = ParseNumber(rest.substr(0, rest.find('-')));
        if (!m_contentRangeStart)
            m_contentRangeStart = std::numeric_limits<std::uint64_t>::max();
    } else if (const auto location = HeaderValue(trimmed, "Location")) {
        m_strLocation = std::string(*location);
    } else if (const auto etag = HeaderValue(trimmed, "ETag")) {
        m_strETag = std::string(*etag);
    } else if (const auto modified = HeaderValue(trimmed, "Last-Modified")) {
        m_strLastModified = std::string(*modified);
    } else if (const auto type = HeaderValue(trimmed, "Content-Type")) {
        m_strContentType = std::string(*type);
    } else if (const auto challenge
        = HeaderValue(trimmed, m_nStatus == 407 ? "Proxy-Authenticate" : "WWW-Authenticate")) {
        if (m_strRealm.empty())
            m_strRealm = RealmOf(*challenge);
    }
    return true;
}

bool CHttpTransfer::OnHeadersComplete()
{
    m_bHeadersDone = true;
    if ((m_nStatus == 200 || m_nStatus == 206) && !m_settings.bHeadOnly) {
        if (m_nStatus == 206 && m_contentRangeStart && *m_contentRangeStart != m_nResumeFrom) {
            // The piece would not join the bytes already present.
            m_bBadRange = true;
            return false;
        }
        if (m_nStatus == 200 && m_nResumeFrom != 0) {
            // The whole file after all (no ranges, or the file changed): it replaces the
            // bytes kept, it does not follow them.
            if (!m_file.SeekAndSetLength(0)) {
                m_nWriteError = m_file.GetError();
                return false;
            }
            m_nResumeFrom = 0;
        }
        // Kept before the first byte, so that even a run that is killed can be resumed.
        m_file.KeepValidator(ValidatorOf(m_strETag, m_strLastModified));
        // What the server says it sends, for the check of the complete file.
        m_file.SetContentType(m_strContentType);
        return BeginBody();
    } else if (m_nStatus >= 300 && m_nStatus < 400 && !m_strLocation.empty()) {
        char* current = nullptr;
        curl_easy_getinfo(m_pSession.get(), CURLINFO_EFFECTIVE_URL, &current);
        OnInternetStatus(
            kStatusRedirect, RedactUrlPassword(ResolveLocation(current ? current : m_strUrl, m_strLocation)));
    }
    return true;
}

bool CHttpTransfer::RefuseBody(int error, std::string cause)
{
    m_nWriteError = error;
    m_strCause = std::move(cause);
    return false;
}

bool CHttpTransfer::BeginBody()
{
    m_display.ShowStatusText("Getting file information");
    // A chunked body has no length, whatever else the answer says.
    m_bGotSize = m_contentLength.has_value() && !m_bChunked;
    m_nFileSize = m_bGotSize ? *m_contentLength : 0;
    if (m_bGotSize)
        m_display.SetProgressRange(0, 100);
    m_display.ShowCaptionAsStatus();
    m_nStartTicks = platform::TickCount();
    m_nLastRefresh = m_nStartTicks;
    m_nLastTotal = 0;
    m_nLastPercent = 0;
    m_nTotal = 0;
    m_bBody = true;
    // A length no disk here holds is refused before a byte is written.
    const std::optional<std::uint64_t> room = m_file.GetRoom();
    if (m_bGotSize && room && m_nFileSize > *room) {
        return RefuseBody(ENOSPC,
            "the server announces " + std::to_string(m_nFileSize) + " bytes, more than the disk has room for ("
                + std::to_string(*room) + " bytes)");
    }
    return true;
}

std::size_t CHttpTransfer::OnBody(const char* data, std::size_t size)
{
    if (!m_bBody) {
        // The body of a redirect or login answer is read and dropped; any other answer
        // is final, so its body is not waited for.
        if (m_nStatus == 401 || m_nStatus == 407 || (m_nStatus >= 300 && m_nStatus < 400))
            return size;
        return CURL_WRITEFUNC_ERROR;
    }
    if (Aborted()) {
        m_bAbortSeen = true;
        return CURL_WRITEFUNC_ERROR;
    }
    // libcurl stops at the announced length by itself; a body without one may be
    // endless and stops while the disk still has its margin.
    if (const std::optional<std::uint64_t> room = m_file.GetRoom(); room && size > *room) {
        RefuseBody(ENOSPC, "the disk is nearly full: the download stops after " + std::to_string(m_nTotal) + " bytes");
        return CURL_WRITEFUNC_ERROR;
    }
    if (!m_file.Write(data, size)) {
        m_nWriteError = m_file.GetError();
        return CURL_WRITEFUNC_ERROR;
    }
    LimitBandwidth();
    m_nTotal += size;
    Refresh();
    if (Aborted()) {
        m_bAbortSeen = true;
        return CURL_WRITEFUNC_ERROR;
    }
    return size;
}

void CHttpTransfer::LimitBandwidth()
{
    if (m_settings.dMaxRate <= 0.0)
        return;
    // The average since the start, from the bytes before this piece; sleeping until it
    // is down to the limit.
    const std::uint32_t elapsed = platform::TickCount() - m_nStartTicks;
    const double total = static_cast<double>(m_nTotal);
    const double rate = elapsed != 0 ? total / elapsed : (m_nTotal != 0 ? HUGE_VAL : 0.0);
    if (rate > m_settings.dMaxRate) {
        const double wait = total / m_settings.dMaxRate - elapsed;
        if (wait >= 1.0)
            SleepUnlessAborted(static_cast<std::uint32_t>(std::min(wait, 4.0e9)));
    }
}

bool CHttpTransfer::SleepUnlessAborted(std::uint32_t milliseconds) const
{
    // Slices up to a fixed deadline, so that oversleeping slices do not add up.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    for (;;) {
        if (Aborted())
            return false;
        const auto left = deadline - std::chrono::steady_clock::now();
        if (left <= std::chrono::steady_clock::duration::zero())
            return true;
        std::this_thread::sleep_for(
            std::min<std::chrono::steady_clock::duration>(left, std::chrono::milliseconds(kSleepSliceMs)));
    }
}

void CHttpTransfer::Refresh()
{
    UpdateProgress(m_display, m_nResumeFrom, m_nStartTicks, m_nLastRefresh, m_nTotal, m_nLastTotal, m_nLastPercent,
        m_bGotSize, m_nFileSize, platform::TickCount());
}

void CHttpTransfer::OnInternetStatus(int status, const std::string& info)
{
    const char* label = nullptr;
    switch (status) {
    case kStatusResolvingName:
        label = "Resolving name:";
        break;
    case kStatusNameResolved:
        label = "Resolved name:";
        break;
    case kStatusConnectingToServer:
        label = "Connecting to";
        break;
    case kStatusConnectedToServer:
        label = "Connected to";
        break;
    case kStatusRedirect:
        label = "Redirecting to";
        break;
    default:
        return;
    }
    m_display.ShowStatus(label, info);
}

std::string CHttpTransfer::CurrentHost() const
{
    char* current = nullptr;
    curl_easy_getinfo(m_pSession.get(), CURLINFO_EFFECTIVE_URL, &current);
    const std::string host = current ? HostOf(current) : std::string();
    return host.empty() ? m_settings.strServer : host;
}

void CHttpTransfer::PostDone()
{
    // An abort keeps what was received, so that a later run can resume from it.
    m_file.Close();
    m_display.TransferDone(TransferEnd::Finished, std::string());
}

void CHttpTransfer::NameCause(CURLcode code)
{
    if (!m_strCause.empty())
        return;
    const std::string detail = m_curlMessage.data();
    if (code == CURLE_PEER_FAILED_VERIFICATION || code == CURLE_SSL_ISSUER_ERROR
        || code == CURLE_SSL_PINNEDPUBKEYNOTMATCH) {
        m_strCause = "the server's certificate was not accepted: " + detail;
    } else if (code == CURLE_SSL_CONNECT_ERROR) {
        m_strCause = "no secure connection could be set up: " + detail;
    } else if (code == CURLE_OPERATION_TIMEDOUT) {
        m_strCause = m_bConnected
            ? "the server stalled: less than a byte a second for " + SecondsText(m_settings.nStallSeconds)
            : "no connection to the server within " + SecondsText(m_settings.nConnectSeconds);
    }
}

std::string CHttpTransfer::CurlErrorText(const std::string& message, int curlCode)
{
    return message + ", ERR " + std::to_string(curlCode) + ": " + curl_easy_strerror(static_cast<CURLcode>(curlCode));
}

std::string CHttpTransfer::SystemErrorText(const std::string& message, int error)
{
    return message + ", ERR errno " + std::to_string(error) + ": " + std::strerror(error);
}

void CHttpTransfer::ReportSetupError(const std::string& message)
{
    if (m_nSystemError != 0)
        ReportSystemError(message, m_nSystemError);
    else
        ReportCurlError(message, m_curlError);
}

void CHttpTransfer::ReportCurlError(const std::string& message, CURLcode code)
{
    NameCause(code);
    ReportFailure(CurlErrorText(message, code));
}

void CHttpTransfer::ReportSystemError(const std::string& message, int error)
{
    ReportFailure(SystemErrorText(message, error));
}

void CHttpTransfer::ReportStatusError(long status)
{
    ReportFailure(std::string(kMsgStatus) + " " + std::to_string(status) + " ");
}

void CHttpTransfer::ReportFailure(std::string text)
{
    m_strError = std::move(text);
    // The old target stays as it was; only the side file goes.
    m_file.Discard();
    m_display.TransferDone(TransferEnd::Failed, m_strError);
}
