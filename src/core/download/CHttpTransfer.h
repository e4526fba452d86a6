#pragma once

// The transfer of one download, run by the download dialog's worker thread: an HTTP or
// HTTPS GET on libcurl whose body goes into the dialog's CDownloadFile, with the status
// texts, the progress figures, the login answers 401 and 407, the bandwidth limit and
// the abort flag of the dialog. It talks to the dialog only through IDownloadDisplay and
// ends every run with exactly one TransferDone. Certificates are always verified. A
// complete file that its check refuses fails the run with the check's reason as the text.

#include "core/download/DownloadSettings.h"
#include "core/download/ServerAnswer.h"

#include <curl/curl.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class CDownloadFile;
class IDownloadDisplay;

class CHttpTransfer final
{
public:
    // The failure texts shown to the user. A number follows most of them: libcurl's code as
    // "ERR <code>: <libcurl's words>", a system error as "ERR errno <number>: <the system's
    // words>", so that the two never read alike.
    static constexpr const char* kMsgAttempt = "An error occurred while attempting to download the file";
    static constexpr const char* kMsgConnect = "An error occurred connecting to the server";
    static constexpr const char* kMsgNoResponse = "Failed to receive a valid response from the server";
    static constexpr const char* kMsgStatus = "Failed to receive a valid HTTP response from the server, Response Code:";
    static constexpr const char* kMsgRead = "An error occurred while downloading the file";

    // The status texts, by the numbers of the Internet status callback.
    static constexpr int kStatusResolvingName = 10;
    static constexpr int kStatusNameResolved = 11;
    static constexpr int kStatusConnectingToServer = 20;
    static constexpr int kStatusConnectedToServer = 21;
    static constexpr int kStatusRedirect = 110;

    // Credentials are sent again at most this many times after a 401 or 407 answer.
    static constexpr int kMaxLoginRetries = 3;

    CHttpTransfer(
        DownloadSettings settings, CDownloadFile& file, IDownloadDisplay& display, const std::atomic<bool>& abort);
    CHttpTransfer(const CHttpTransfer&) = delete;
    CHttpTransfer& operator=(const CHttpTransfer&) = delete;

    // Runs the transfer to its end; its last act is display.TransferDone.
    void RunTransfer();

    const std::string& GetError() const { return m_strError; }
    // What really went wrong, in plain words, where the failure text does not tell it (a
    // certificate refused, a server gone quiet, a body too large for the disk); else empty.
    const std::string& GetCause() const { return m_strCause; }
    // The status code of the last answer the server gave (0 when none came).
    long GetStatusCode() const { return m_nStatus; }
    // What the server answered to a HEAD request (DownloadSettings::bHeadOnly) that ended
    // without a failure.
    const ServerAnswer& GetAnswer() const { return m_answer; }

    // The failure text for a libcurl code and for a system error number.
    static std::string CurlErrorText(const std::string& message, int curlCode);
    static std::string SystemErrorText(const std::string& message, int error);

    // Test seam: trust the certificates in this file (besides the system's). Empty
    // restores the system's alone.
    static void SetTrustedCaFile(const std::string& path);

private:
    // libcurl's callbacks, defined with libcurl's own types in the source file.
    struct Callbacks;
    friend struct Callbacks;

    struct EasyCleanup
    {
        void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
    };
    struct SlistCleanup
    {
        void operator()(curl_slist* list) const { curl_slist_free_all(list); }
    };

    // What ended one request: what the loop does next.
    enum class Next {
        Retry, // send the request again (with credentials)
        Stop, // the run has ended and been reported
    };

    bool OpenSession();
    bool InstallCallbacks();
    bool Connect();
    bool OpenRequest();
    bool SetRequestHeaders();
    void SendLoop();
    // The parts of one round of the loop, in the order they are asked.
    bool EndedByTheFile();
    void FinishBody(CURLcode rc);
    void FinishHead(CURLcode rc);
    bool EndedWithoutAnswer(CURLcode rc);
    Next AnswerLogin(int& loginRetries);

    void OnInternetStatus(int status, const std::string& info);
    bool OnHeaderLine(std::string_view line);
    bool OnHeadersComplete();
    std::size_t OnBody(const char* data, std::size_t size);
    bool RefuseBody(int error, std::string cause);
    bool BeginBody();
    void LimitBandwidth();
    void Refresh();
    bool SetCredentials(bool proxy, const std::string& user, const std::string& password);
    std::string CurrentHost() const;
    bool Aborted() const;
    bool SleepUnlessAborted(std::uint32_t milliseconds) const;
    // Notes a failed libcurl call; false, for the caller to return.
    bool CurlFailed(CURLcode rc);

    void PostDone();
    // Reports the last failure noted (a system error, else libcurl's).
    void ReportSetupError(const std::string& message);
    void ReportCurlError(const std::string& message, CURLcode code);
    void ReportSystemError(const std::string& message, int error);
    void ReportStatusError(long status);
    void ReportFailure(std::string text);
    void NameCause(CURLcode code);

    DownloadSettings m_settings;
    CDownloadFile& m_file;
    IDownloadDisplay& m_display;
    const std::atomic<bool>& m_bAbort;

    // libcurl's one handle stands for the session, the connection and the request.
    std::unique_ptr<CURL, EasyCleanup> m_pSession;
    std::unique_ptr<curl_slist, SlistCleanup> m_pHeaders;
    std::string m_strUrl;
    std::string m_strError;
    std::string m_strCause;
    // libcurl's own words on the last failure (its error buffer).
    std::array<char, CURL_ERROR_SIZE> m_curlMessage {};
    // The last failure of the set-up: libcurl's code, or a system error number.
    CURLcode m_curlError = CURLE_OK;
    int m_nSystemError = 0;
    bool m_bConnected = false;

    // The answer being received (reset for every request sent).
    long m_nStatus = 0;
    bool m_bHeadersDone = false;
    std::optional<std::uint64_t> m_contentLength;
    bool m_bChunked = false;
    std::optional<std::uint64_t> m_contentRangeStart;
    std::string m_strLocation;
    std::string m_strRealm;
    std::string m_strETag;
    std::string m_strLastModified;
    std::string m_strContentType;
    bool m_bNameResolved = false;

    ServerAnswer m_answer;

    // How the body went.
    bool m_bBody = false;
    bool m_bBadRange = false;
    bool m_bAbortSeen = false;
    int m_nWriteError = 0;

    // Refresh state of the progress display.
    std::uint64_t m_nResumeFrom = 0;
    std::uint32_t m_nStartTicks = 0;
    std::uint32_t m_nLastRefresh = 0;
    std::uint64_t m_nTotal = 0;
    std::uint64_t m_nLastTotal = 0;
    int m_nLastPercent = 0;
    bool m_bGotSize = false;
    std::uint64_t m_nFileSize = 0;
};
