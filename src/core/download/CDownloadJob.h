#pragma once

// One download run to its end on the calling thread, for a program without a window: the
// preparation the download dialog makes too (PrepareDownload), then the transfer engine,
// reporting to a display of the caller's. The abort flag may be set from a signal handler: an aborted
// run keeps the target as it was and the bytes received in the side file.

#include "core/download/DownloadRequest.h"
#include "core/download/DownloadSettings.h"
#include "core/download/DownloadSetup.h"
#include "core/download/ServerAnswer.h"

#include <atomic>
#include <string>

class IDownloadDisplay;

class CDownloadJob final
{
public:
    static constexpr const char* kMsgBadUrl = PreparedDownload::kMsgBadUrl;

    // How to reach servers (agent, access, proxy, credentials, limits, resume offset);
    // the address parts are taken from each request.
    explicit CDownloadJob(DownloadSettings settings);

    TransferOutcome Run(const DownloadRequest& request, IDownloadDisplay& display, const std::atomic<bool>& abort);
    // A HEAD request for url: what the server says of the file, without its body and without
    // touching any file; conditional when validator (an ETag or a date) is given. Done with
    // answer filled in for 2xx and 304; any other answer fails as a download would.
    TransferOutcome Ask(const std::string& url, const std::string& validator, IDownloadDisplay& display,
        const std::atomic<bool>& abort, ServerAnswer& answer);

    // Why the last run failed, as the dialog words it; empty after Done and Aborted.
    const std::string& GetError() const { return m_strError; }
    // The real cause of the last failure in plain words, when the engine could name it.
    const std::string& GetCause() const { return m_strCause; }
    // The error number of the local file when it was the cause of the failure, else 0.
    int GetFileError() const { return m_nFileError; }
    // The status code of the server's last answer in the last run; 0 when none came.
    long GetStatusCode() const { return m_nStatusCode; }
    // The local file of the last run, matched ignoring case.
    const std::string& GetTargetPath() const { return m_strTargetPath; }

private:
    DownloadSettings m_settings;
    std::string m_strError;
    std::string m_strCause;
    int m_nFileError = 0;
    long m_nStatusCode = 0;
    std::string m_strTargetPath;
};
