#pragma once

// What a download needs before its first byte, the same for the window and the command
// line: the address read (one without a scheme as http), the target matched ignoring
// case, the side file opened and cut where the transfer resumes, and the settings of the
// transfer completed from all three.

#include "core/download/DownloadRequest.h"
#include "core/download/DownloadSettings.h"

#include <cstdint>
#include <functional>
#include <string>

class CDownloadFile;

struct PreparedDownload
{
    static constexpr const char* kMsgBadUrl = "The address cannot be read:";

    enum class Result {
        Ready, // the file is open; settings are the transfer's
        BadUrl, // the address cannot be read
        Declined, // the replace question was answered no
        OpenFailed, // the side file cannot be made
        SeekFailed, // the side file cannot be cut at the resume offset
    };

    Result result = Result::Ready;
    // The local file, matched ignoring case; set whatever the result.
    std::string strTargetPath;
    // The address as read: http:// put before one without a scheme.
    std::string strUrl;
    // The requested object's file name, for display.
    std::string strFileName;
    DownloadSettings settings;
    // Why not Ready, in the words the user sees; empty for Declined.
    std::string strError;
    // The errno of OpenFailed and SeekFailed.
    int nFileError = 0;
};

// Reads url as a download reads it (one without a scheme as http, url then amended) into
// the address parts of settings; false when it cannot be read.
bool SetAddress(std::string& url, DownloadSettings& settings);

// Asked with the matched target when it exists and the caller asked for no resume; false
// declines the download.
using ReplaceQuestion = std::function<bool(const std::string& targetPath)>;

// reach: how to reach servers (agent, access, proxy, credentials, limits, a resume offset);
// the address parts, the offset really resumed from and the validator of the kept bytes are
// filled in from the request and the file.
PreparedDownload PrepareDownload(const DownloadRequest& request, const DownloadSettings& reach, CDownloadFile& file,
    const ReplaceQuestion& askReplace = {});

// The age after which a side file left by an earlier download is given up.
inline constexpr std::int64_t kSideFileMaxAgeSeconds = 7 * 24 * 60 * 60;

// Removes the side files (and their notes) in folder that nobody touched for a week, as a
// download run starts. Returns how many files went.
std::size_t RemoveOldSideFiles(const std::string& folder);
