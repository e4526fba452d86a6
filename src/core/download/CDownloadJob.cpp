#include "core/download/CDownloadJob.h"

#include "core/download/CDownloadFile.h"
#include "core/download/CHttpTransfer.h"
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
    m_nStatusCode = 0;
    if (abort) {
        m_strTargetPath = platform::ResolvePath(request.strTargetPath);
        return TransferOutcome::Aborted;
    }

    CDownloadFile file;
    PreparedDownload prepared = PrepareDownload(request, m_settings, file);
    m_strTargetPath = prepared.strTargetPath;
    if (prepared.result != PreparedDownload::Result::Ready) {
        m_strError = prepared.strError;
        m_nFileError = prepared.nFileError;
        return TransferOutcome::Failed;
    }
    CHttpTransfer transfer(std::move(prepared.settings), file, display, abort);
    transfer.RunTransfer();
    m_nStatusCode = transfer.GetStatusCode();

    if (file.IsCommitted())
        return TransferOutcome::Done;
    m_strError = transfer.GetError();
    m_strCause = transfer.GetCause();
    // The engine ends without a failure only when it was stopped.
    return m_strError.empty() ? TransferOutcome::Aborted : TransferOutcome::Failed;
}
