/*
 * Turns a request and the caller's reach settings into an open side file and the finished settings
 * of one transfer. The address is parsed and the replace question put before the side file is
 * opened, so a bad address or a no ends the work early. The offset left after opening, not the one
 * asked for, decides the range and the validator the transfer sends.
 */
#include "core/download/DownloadSetup.h"

#include "core/download/CDownloadFile.h"
#include "core/download/DownloadNames.h"
#include "core/download/ParseURL.h"
#include "platform/Platform.h"

#include <utility>

PreparedDownload PrepareDownload(const DownloadRequest& request, const DownloadSettings& reach, CDownloadFile& file,
    const ReplaceQuestion& askReplace)
{
    PreparedDownload prepared;
    prepared.strTargetPath = platform::ResolvePath(request.strTargetPath);

    prepared.strUrl = request.strUrl;
    DownloadSettings settings = reach;
    if (!SetAddress(prepared.strUrl, settings)) {
        prepared.result = PreparedDownload::Result::BadUrl;
        prepared.strError = std::string(PreparedDownload::kMsgBadUrl) + " " + RedactUrlPassword(request.strUrl);
        return prepared;
    }
    // The existence test stands before the call, so the user is not asked about a target that is
    // not there.
    if (askReplace && reach.nResumeFrom == 0 && platform::StatusOf(prepared.strTargetPath)
        && !askReplace(prepared.strTargetPath)) {
        prepared.result = PreparedDownload::Result::Declined;
        return prepared;
    }

    // The body goes to a side file; the target is replaced only when it is complete, and
    // only by a file that passes the request's check.
    file.SetCheck(request.check);
    std::uint64_t resume = reach.nResumeFrom;
    if (!file.Open(prepared.strTargetPath, resume)) {
        prepared.result = PreparedDownload::Result::OpenFailed;
        prepared.nFileError = file.GetError();
        prepared.strError = CDownloadFile::kMsgOpen + std::to_string(prepared.nFileError);
        return prepared;
    }
    if (!file.SeekAndSetLength(resume)) {
        prepared.result = PreparedDownload::Result::SeekFailed;
        // Read before Discard, so that nothing done while discarding can alter the number
        // reported.
        prepared.nFileError = file.GetError();
        file.Discard();
        prepared.strError = CDownloadFile::kMsgSeek + std::to_string(prepared.nFileError);
        return prepared;
    }

    // The name is taken before the move below empties settings.
    prepared.strFileName = GetObjectFileName(settings.strObject);
    prepared.settings = std::move(settings);
    prepared.settings.nResumeFrom = resume;
    // With no bytes kept there is no range to guard, so no validator goes along.
    prepared.settings.strIfRange = resume != 0 ? file.GetValidator() : std::string();
    return prepared;
}

bool SetAddress(std::string& url, DownloadSettings& settings)
{
    ParsedUrl parsed;
    // A failed parse leaves settings untouched, though url may already be amended.
    if (!ParseDownloadURL(url, parsed))
        return false;
    settings.dwServiceType = parsed.dwServiceType;
    settings.strServer = parsed.strServer;
    settings.strObject = parsed.strObject;
    settings.nPort = parsed.nPort;
    return true;
}

std::size_t RemoveOldSideFiles(const std::string& folder)
{
    // Made for an empty path, the two names are bare suffixes, so the patterns fit the leftovers
    // of any target.
    return platform::RemoveFilesOlderThan(folder,
        { "*" + CDownloadFile::SidePathFor(""), "*" + CDownloadFile::ValidatorPathFor("") }, kSideFileMaxAgeSeconds);
}
