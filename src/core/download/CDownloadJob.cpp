#include "core/download/CDownloadJob.h"

#include "core/download/CDownloadFile.h"
#include "core/download/CHttpTransfer.h"
#include "core/download/ParseURL.h"
#include "platform/Platform.h"

#include <utility>

CDownloadJob::CDownloadJob(DownloadSettings settings)
    : m_settings(std::move(settings))
{
}

TransferOutcome CDownloadJob::Run(
    const DownloadRequest& request, IDownloadDisplay& display, const std::atomic<bool>& abort)
{
    m_strError.clear();
    m_strCause.clear();
    m_nFileError = 0;
    m_strTargetPath = platform::ResolvePath(request.strTargetPath);
    if (abort)
        return TransferOutcome::Aborted;

    std::string url = request.strUrl;
    ParsedUrl parsed;
    if (!ParseDownloadURL(url, parsed)) {
        m_strError = std::string(kMsgBadUrl) + " " + RedactUrlPassword(request.strUrl);
        return TransferOutcome::Failed;
    }

    CDownloadFile file;
    std::uint64_t resume = m_settings.dwResumeFrom;
    if (!file.Open(m_strTargetPath, resume)) {
        m_nFileError = file.GetError();
        m_strError = CDownloadFile::kMsgOpen + std::to_string(m_nFileError);
        return TransferOutcome::Failed;
    }
    if (!file.SeekAndSetLength(resume)) {
        m_nFileError = file.GetError();
        file.Discard();
        m_strError = CDownloadFile::kMsgSeek + std::to_string(m_nFileError);
        return TransferOutcome::Failed;
    }

    DownloadSettings settings = m_settings;
    settings.dwServiceType = parsed.dwServiceType;
    settings.strServer = parsed.strServer;
    settings.strObject = parsed.strObject;
    settings.nPort = parsed.nPort;
    settings.dwResumeFrom = resume;
    CHttpTransfer transfer(settings, file, display, abort);
    transfer.RunTransfer();

    if (file.IsCommitted())
        return TransferOutcome::Done;
    m_strError = transfer.GetError();
    m_strCause = transfer.GetCause();
    // The engine ends without a failure only when it was stopped.
    return m_strError.empty() ? TransferOutcome::Aborted : TransferOutcome::Failed;
}
