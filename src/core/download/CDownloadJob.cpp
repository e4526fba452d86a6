/*
 * Runs one transfer to its end and turns how it ended into a TransferOutcome, either for a whole
 * file or for a HEAD query. Both paths clear the old error texts, fill settings for one request
 * and hand them to a CHttpTransfer that lives only for that call. Results are kept in members, so
 * one job must not run two calls at once.
 */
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
    m_nStatusCode = 0;
    if (abort) {
        m_strTargetPath = platform::ResolvePath(request.strTargetPath);
        return TransferOutcome::Aborted;
    }

    // Declared before the transfer, which keeps a reference to it and so must be destroyed first.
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

    // Asked before the error and regardless of the abort flag: an abort that comes after the
    // commit still gives Done.
    if (file.IsCommitted())
        return TransferOutcome::Done;
    m_strError = transfer.GetError();
    m_strCause = transfer.GetCause();
    // The engine ends without a failure only when it was stopped.
    return m_strError.empty() ? TransferOutcome::Aborted : TransferOutcome::Failed;
}

TransferOutcome CDownloadJob::Ask(const std::string& url, const std::string& validator, IDownloadDisplay& display,
    const std::atomic<bool>& abort, ServerAnswer& answer)
{
    m_strError.clear();
    m_strCause.clear();
    m_nFileError = 0;
    m_strTargetPath.clear();
    answer = ServerAnswer {};
    if (abort)
        return TransferOutcome::Aborted;
    DownloadSettings settings = m_settings;
    std::string address = url;
    if (!SetAddress(address, settings)) {
        m_strError = std::string(kMsgBadUrl) + " " + RedactUrlPassword(url);
        return TransferOutcome::Failed;
    }
    // A resume offset in the job's settings would add a Range header and ask for a part only.
    settings.nResumeFrom = 0;
    settings.strIfRange.clear();
    settings.bHeadOnly = true;
    settings.strIfChanged = validator;
    CDownloadFile none; // never opened: a HEAD request writes nothing
    CHttpTransfer transfer(std::move(settings), none, display, abort);
    transfer.RunTransfer();
    m_strError = transfer.GetError();
    m_strCause = transfer.GetCause();
    if (!m_strError.empty())
        return TransferOutcome::Failed;
    // An aborted transfer leaves no error text, so the flag is checked before the answer is
    // copied.
    if (abort)
        return TransferOutcome::Aborted;
    answer = transfer.GetAnswer();
    return TransferOutcome::Done;
}
