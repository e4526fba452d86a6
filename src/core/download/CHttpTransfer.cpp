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
#include <limits>
#include <mutex>
#include <thread>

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
static_assert(CURL_ERROR_SIZE == 256, "the error buffer member has libcurl's size");

std::mutex g_caMutex;
std::string g_caFile;

void GlobalInit()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

CURL* Handle(void* handle)
{
    return static_cast<CURL*>(handle);
}

std::string_view Trim(std::string_view text)
{
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    return text;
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
    CURLU* url = curl_url();
    if (!url)
        return location;
    std::string result = location;
    if (curl_url_set(url, CURLUPART_URL, base.c_str(), 0) == CURLUE_OK
        && curl_url_set(url, CURLUPART_URL, location.c_str(), 0) == CURLUE_OK) {
        char* text = nullptr;
        if (curl_url_get(url, CURLUPART_URL, &text, 0) == CURLUE_OK && text) {
            result = text;
            curl_free(text);
        }
    }
    curl_url_cleanup(url);
    return result;
}

std::string HostOf(const std::string& address)
{
    std::string host;
    CURLU* url = curl_url();
    if (!url)
        return host;
    char* text = nullptr;
    if (curl_url_set(url, CURLUPART_URL, address.c_str(), 0) == CURLUE_OK
        && curl_url_get(url, CURLUPART_HOST, &text, 0) == CURLUE_OK && text) {
        host = text;
        curl_free(text);
    }
    curl_url_cleanup(url);
    return host;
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
    , m_dwResumeFrom(m_settings.dwResumeFrom)
{
}

CHttpTransfer::~CHttpTransfer()
{
    if (m_pHeaders)
        curl_slist_free_all(static_cast<curl_slist*>(m_pHeaders));
    if (m_hSession)
        curl_easy_cleanup(Handle(m_hSession));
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

void CHttpTransfer::RunTransfer()
{
    if (!OpenSession()) {
        ReportError(kMsgAttempt, 0);
        return;
    }
    if (Aborted())
        return PostDone();
    if (!InstallCallbacks()) {
        ReportError(kMsgAttempt, 0);
        return;
    }
    if (Aborted())
        return PostDone();
    if (!Connect()) {
        ReportError(kMsgConnect, 0);
        return;
    }
    if (Aborted())
        return PostDone();
    if (!m_display.OnConnectionOpened())
        return PostDone();
    m_display.PlayAnimation();
    if (!OpenRequest()) {
        ReportError(kMsgConnect, 0);
        return;
    }
    if (Aborted())
        return PostDone();
    SendLoop();
}

bool CHttpTransfer::OpenSession()
{
    if (m_settings.nAccessMode < 0 || m_settings.nAccessMode > 2
        || (m_settings.nAccessMode == 2 && m_settings.strProxyServer.empty())) {
        m_nLastError = EINVAL;
        return false;
    }
    GlobalInit();
    m_hSession = curl_easy_init();
    if (!m_hSession) {
        m_nLastError = ENOMEM;
        return false;
    }
    CURL* curl = Handle(m_hSession);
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
    if (rc != CURLE_OK)
        m_nLastError = rc;
    return rc == CURLE_OK;
}

bool CHttpTransfer::InstallCallbacks()
{
    CURL* curl = Handle(m_hSession);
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
        if (rc != CURLE_OK) {
            m_nLastError = rc;
            return false;
        }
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

    CURL* curl = Handle(m_hSession);
    CURLcode rc = curl_easy_setopt(curl, CURLOPT_URL, m_strUrl.c_str());
    if (rc == CURLE_OK && !m_settings.strServerUser.empty()
        && !SetCredentials(false, m_settings.strServerUser, m_settings.strServerPassword))
        return false;
    if (rc != CURLE_OK)
        m_nLastError = rc;
    return rc == CURLE_OK;
}

bool CHttpTransfer::OpenRequest()
{
    CURL* curl = Handle(m_hSession);
    // Only web addresses, also after a redirect: a server cannot send the transfer to a
    // local file or another protocol.
    CURLcode rc = curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    if (rc == CURLE_OK)
        rc = curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    if (rc == CURLE_OK)
        rc = curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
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
    if (rc != CURLE_OK) {
        m_nLastError = rc;
        return false;
    }
    return true;
}

bool CHttpTransfer::SetRequestHeaders()
{
    if (m_pHeaders) {
        curl_slist_free_all(static_cast<curl_slist*>(m_pHeaders));
        m_pHeaders = nullptr;
    }
    // Always from the server: no cache on the way may answer.
    curl_slist* headers = curl_slist_append(nullptr, "Pragma: no-cache");
    if (headers)
        headers = curl_slist_append(headers, "Cache-Control: no-cache");
    if (headers && m_dwResumeFrom != 0) {
        const std::string range = "Range: bytes=" + std::to_string(m_dwResumeFrom) + "-";
        headers = curl_slist_append(headers, range.c_str());
    }
    if (!headers) {
        m_nLastError = ENOMEM;
        return false;
    }
    m_pHeaders = headers;
    const CURLcode rc = curl_easy_setopt(Handle(m_hSession), CURLOPT_HTTPHEADER, headers);
    if (rc != CURLE_OK)
        m_nLastError = rc;
    return rc == CURLE_OK;
}

bool CHttpTransfer::SetCredentials(bool proxy, const std::string& user, const std::string& password)
{
    CURL* curl = Handle(m_hSession);
    CURLcode rc = curl_easy_setopt(curl, proxy ? CURLOPT_PROXYUSERNAME : CURLOPT_USERNAME, user.c_str());
    if (rc == CURLE_OK)
        rc = curl_easy_setopt(curl, proxy ? CURLOPT_PROXYPASSWORD : CURLOPT_PASSWORD, password.c_str());
    if (rc == CURLE_OK)
        rc = curl_easy_setopt(curl, proxy ? CURLOPT_PROXYAUTH : CURLOPT_HTTPAUTH, CURLAUTH_ANY);
    if (rc != CURLE_OK)
        m_nLastError = rc;
    return rc == CURLE_OK;
}

void CHttpTransfer::SendLoop()
{
    CURL* curl = Handle(m_hSession);
    int loginRetries = 0;
    for (;;) {
        if (!SetRequestHeaders()) {
            ReportError(kMsgConnect, 0);
            return;
        }
        m_nStatus = 0;
        m_bHeadersDone = false;
        m_bStoppedEarly = false;

        const CURLcode rc = curl_easy_perform(curl);

        if (m_bAbortSeen || Aborted())
            return PostDone();
        if (m_nWriteError != 0) {
            ReportError(kMsgWrite, static_cast<std::uint32_t>(m_nWriteError));
            return;
        }
        if (m_bBadRange) {
            ReportResponseError(kMsgNoResponse);
            return;
        }

        if (m_bBody) {
            if (rc != CURLE_OK) {
                m_nLastError = rc;
                ReportError(kMsgRead, 0);
                return;
            }
            // The last read, which delivers nothing.
            Refresh();
            // A body that ends before its announced length is broken, not complete.
            if (m_bGotSize && m_dwTotal != m_dwFileSize) {
                m_nLastError = CURLE_PARTIAL_FILE;
                ReportError(kMsgRead, 0);
                return;
            }
            if (!m_file.Commit()) {
                ReportError(kMsgWrite, static_cast<std::uint32_t>(m_file.GetError()));
                return;
            }
            m_display.TransferDone(0, std::string());
            return;
        }

        long connectCode = 0;
        if (m_nStatus == 0 && curl_easy_getinfo(curl, CURLINFO_HTTP_CONNECTCODE, &connectCode) == CURLE_OK
            && connectCode != 0 && connectCode != 200) {
            m_nStatus = connectCode;
            m_bHeadersDone = true;
        }
        if (m_nStatus == 0 || !m_bHeadersDone) {
            if (rc == CURLE_WEIRD_SERVER_REPLY || rc == CURLE_UNSUPPORTED_PROTOCOL) {
                ReportResponseError(kMsgNoResponse);
            } else {
                m_nLastError = rc != CURLE_OK ? rc : CURLE_GOT_NOTHING;
                ReportError(kMsgConnect, 0);
            }
            return;
        }

        const auto status = static_cast<std::uint32_t>(m_nStatus);
        if (status != 401 && status != 407) {
            ReportError(kMsgStatus, status);
            return;
        }

        // A login answer: send again with credentials, but only a few times, since a
        // wrong password would otherwise loop without end.
        const bool proxy = status == 407;
        if (loginRetries >= kMaxLoginRetries) {
            ReportError(kMsgStatus, status);
            return;
        }
        ++loginRetries;
        const std::string& configuredUser = proxy ? m_settings.strProxyUser : m_settings.strServerUser;
        const std::string& configuredPassword = proxy ? m_settings.strProxyPassword : m_settings.strServerPassword;
        if (!configuredUser.empty()) {
            if (!SetCredentials(proxy, configuredUser, configuredPassword)) {
                ReportError(kMsgConnect, 0);
                return;
            }
            continue;
        }
        if (proxy ? m_settings.bAskProxyLogin : m_settings.bAskServerLogin) {
            LoginRequest request;
            request.bProxy = proxy;
            request.strSite = proxy ? m_settings.strProxyServer : m_settings.strServer;
            request.strRealm = m_strRealm;
            const bool retry = m_display.AskLogin(request);
            if (Aborted())
                return PostDone();
            if (retry) {
                if (!SetCredentials(proxy, request.strUser, request.strPassword)) {
                    ReportError(kMsgConnect, 0);
                    return;
                }
                continue;
            }
        }
        ReportError(kMsgStatus, status);
        return;
    }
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
    if (m_nStatus == 200 || m_nStatus == 206) {
        if (m_nStatus == 206 && m_contentRangeStart && *m_contentRangeStart != m_dwResumeFrom) {
            // The piece would not join the bytes already present.
            m_bBadRange = true;
            return false;
        }
        if (m_nStatus == 200 && m_dwResumeFrom != 0) {
            // The whole file after all: it replaces the bytes kept, it does not follow them.
            if (!m_file.SeekAndSetLength(0)) {
                m_nWriteError = m_file.GetError();
                return false;
            }
            m_dwResumeFrom = 0;
        }
        return BeginBody();
    } else if (m_nStatus >= 300 && m_nStatus < 400 && !m_strLocation.empty()) {
        char* current = nullptr;
        curl_easy_getinfo(Handle(m_hSession), CURLINFO_EFFECTIVE_URL, &current);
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
    m_dwFileSize = m_bGotSize ? *m_contentLength : 0;
    if (m_bGotSize)
        m_display.SetProgressRange(0, 100);
    m_display.ShowCaptionAsStatus();
    m_dwStartTicks = platform::TickCount();
    m_dwLastRefresh = m_dwStartTicks;
    m_dwLastTotal = 0;
    m_nLastPercent = 0;
    m_dwTotal = 0;
    m_bBody = true;
    // A length no disk here holds is refused before a byte is written.
    const std::optional<std::uint64_t> room = m_file.GetRoom();
    if (m_bGotSize && room && m_dwFileSize > *room) {
        return RefuseBody(ENOSPC,
            "the server announces " + std::to_string(m_dwFileSize) + " bytes, more than the disk has room for ("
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
        m_bStoppedEarly = true;
        return CURL_WRITEFUNC_ERROR;
    }
    if (Aborted()) {
        m_bAbortSeen = true;
        return CURL_WRITEFUNC_ERROR;
    }
    // The engine stops at the announced length by itself; a body without one may be
    // endless and stops while the disk still has its margin.
    if (m_bGotSize && size > m_dwFileSize - std::min(m_dwTotal, m_dwFileSize)) {
        RefuseBody(EFBIG, "the server sent more than the " + std::to_string(m_dwFileSize) + " bytes it announced");
        return CURL_WRITEFUNC_ERROR;
    }
    if (const std::optional<std::uint64_t> room = m_file.GetRoom(); room && size > *room) {
        RefuseBody(ENOSPC, "the disk is nearly full: the download stops after " + std::to_string(m_dwTotal) + " bytes");
        return CURL_WRITEFUNC_ERROR;
    }
    if (!m_file.Write(data, size)) {
        m_nWriteError = m_file.GetError();
        return CURL_WRITEFUNC_ERROR;
    }
    LimitBandwidth();
    m_dwTotal += size;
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
    const std::uint32_t elapsed = platform::TickCount() - m_dwStartTicks;
    const double total = static_cast<double>(m_dwTotal);
    const double rate = elapsed != 0 ? total / elapsed : (m_dwTotal != 0 ? HUGE_VAL : 0.0);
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
    UpdateProgress(m_display, m_dwResumeFrom, m_dwStartTicks, m_dwLastRefresh, m_dwTotal, m_dwLastTotal, m_nLastPercent,
        m_bGotSize, m_dwFileSize, platform::TickCount());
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
    curl_easy_getinfo(Handle(m_hSession), CURLINFO_EFFECTIVE_URL, &current);
    const std::string host = current ? HostOf(current) : std::string();
    return host.empty() ? m_settings.strServer : host;
}

void CHttpTransfer::PostDone()
{
    // An abort keeps what was received, so that a later run can resume from it.
    m_file.Close();
    m_display.TransferDone(0, std::string());
}

void CHttpTransfer::NameCause(int curlCode)
{
    if (!m_strCause.empty())
        return;
    const std::string detail = m_curlMessage.data();
    if (curlCode == CURLE_PEER_FAILED_VERIFICATION || curlCode == CURLE_SSL_ISSUER_ERROR
        || curlCode == CURLE_SSL_PINNEDPUBKEYNOTMATCH) {
        m_strCause = "the server's certificate was not accepted: " + detail;
    } else if (curlCode == CURLE_SSL_CONNECT_ERROR) {
        m_strCause = "no secure connection could be set up: " + detail;
    } else if (curlCode == CURLE_OPERATION_TIMEDOUT) {
        m_strCause = m_bConnected
            ? "the server stalled: less than a byte a second for " + SecondsText(m_settings.nStallSeconds)
            : "no connection to the server within " + SecondsText(m_settings.nConnectSeconds);
    }
}

void CHttpTransfer::ReportError(const std::string& message, std::uint32_t code)
{
    const int lastError = m_nLastError;
    if (code == 0)
        NameCause(lastError);
    if (code != 0)
        m_strError = message + " " + std::to_string(code) + " ";
    else
        m_strError = message + ", ERR " + std::to_string(lastError) + " ";
    // The old target stays as it was; only the side file goes.
    m_file.Discard();
    m_display.TransferDone(1, m_strError);
}

void CHttpTransfer::ReportResponseError(const std::string& message)
{
    m_strError = message;
    m_file.Discard();
    m_display.TransferDone(1, m_strError);
}
