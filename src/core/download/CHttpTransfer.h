#pragma once

// The transfer of one download, run by the download dialog's worker thread: an HTTP or
// HTTPS GET on libcurl whose body goes into the dialog's CDownloadFile, with the status
// texts, the progress figures, the login answers 401 and 407, the bandwidth limit and
// the abort flag of the dialog. It talks to the dialog only through IDownloadDisplay and
// ends every run with exactly one TransferDone. Certificates are always verified.

#include "core/download/DownloadSettings.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

class CDownloadFile;
class IDownloadDisplay;

class CHttpTransfer final
{
public:
    // The failure texts shown to the user.
    static constexpr const char* kMsgAttempt = "An error occurred while attempting to download the file";
    static constexpr const char* kMsgConnect = "An error occurred connecting to the server";
    static constexpr const char* kMsgNoResponse = "Failed to receive a valid response from the server";
    static constexpr const char* kMsgStatus = "Failed to receive a valid HTTP response from the server, Response Code:";
    static constexpr const char* kMsgRead = "An error occurred while downloading the file";
    static constexpr const char* kMsgWrite = "An error occurred while downloading the file, ERR ";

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
    ~CHttpTransfer();
    CHttpTransfer(const CHttpTransfer&) = delete;
    CHttpTransfer& operator=(const CHttpTransfer&) = delete;

    // Runs the transfer to its end; its last act is display.TransferDone.
    void RunTransfer();

    const std::string& GetError() const { return m_strError; }
    // What really went wrong, in plain words, where the failure text does not tell it (a
    // certificate refused, a server gone quiet, a body too large for the disk); else empty.
    const std::string& GetCause() const { return m_strCause; }

    // Test seam: trust the certificates in this file (besides the system's). Empty
    // restores the system's alone.
    static void SetTrustedCaFile(const std::string& path);

private:
    // libcurl's callbacks, defined with libcurl's own types in the source file.
    struct Callbacks;
    friend struct Callbacks;

    bool OpenSession();
    bool InstallCallbacks();
    bool Connect();
    bool OpenRequest();
    bool SetRequestHeaders();
    void SendLoop();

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

    void PostDone();
    void ReportError(const std::string& message, std::uint32_t code);
    void ReportResponseError(const std::string& message);
    void NameCause(int curlCode);

    DownloadSettings m_settings;
    CDownloadFile& m_file;
    IDownloadDisplay& m_display;
    const std::atomic<bool>& m_bAbort;

    // libcurl's one handle stands for the session, the connection and the request.
    void* m_hSession = nullptr;
    void* m_pHeaders = nullptr;
    std::string m_strUrl;
    std::string m_strError;
    std::string m_strCause;
    // libcurl's own words on the last failure (its error buffer, CURL_ERROR_SIZE bytes).
    std::array<char, 256> m_curlMessage {};
    int m_nLastError = 0;
    bool m_bConnected = false;

    // The answer being received (reset for every request sent).
    long m_nStatus = 0;
    bool m_bHeadersDone = false;
    std::optional<std::uint64_t> m_contentLength;
    bool m_bChunked = false;
    std::optional<std::uint64_t> m_contentRangeStart;
    std::string m_strLocation;
    std::string m_strRealm;
    bool m_bNameResolved = false;

    // How the body went.
    bool m_bBody = false;
    bool m_bStoppedEarly = false;
    bool m_bBadRange = false;
    bool m_bAbortSeen = false;
    int m_nWriteError = 0;

    // Refresh state of the progress display.
    std::uint64_t m_dwResumeFrom = 0;
    std::uint32_t m_dwStartTicks = 0;
    std::uint32_t m_dwLastRefresh = 0;
    std::uint64_t m_dwTotal = 0;
    std::uint64_t m_dwLastTotal = 0;
    int m_nLastPercent = 0;
    bool m_bGotSize = false;
    std::uint64_t m_dwFileSize = 0;
};
