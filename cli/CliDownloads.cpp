/*
 * Turns the switches and a finished job's state into what a scripted download needs: settings
 * without login questions, a progress mode and one text on why it failed.
 */
#include "CliDownloads.h"

#include "CCliApp.h"
#include "core/download/CDownloadJob.h"
#include "platform/Platform.h"

#include <cerrno>
#include <cstring>

DownloadSettings ScriptDownloadSettings()
{
    DownloadSettings settings;
    settings.strAgent = CCliApp::kProgram;
    settings.bAskServerLogin = false;
    settings.bAskProxyLogin = false;
    return settings;
}

CTerminalProgress::Mode ProgressMode(bool quiet, bool terminal)
{
    if (quiet)
        return CTerminalProgress::Mode::Quiet;
    return terminal ? CTerminalProgress::Mode::Terminal : CTerminalProgress::Mode::Lines;
}

std::string DescribeDownloadFailure(const CDownloadJob& job, TransferOutcome outcome)
{
    const std::string& error = job.GetError();
    if (!job.GetCause().empty())
        return job.GetCause() + " (" + error + ")";
    // The file error counts only with TransferOutcome::Failed. EACCES then gives "read-only target
    // (...)" if the target is read-only, else the system's own words for EACCES.
    const int fileError = job.GetFileError();
    if (outcome != TransferOutcome::Failed || fileError == 0)
        return error;
    if (fileError == EACCES && platform::IsReadOnly(job.GetTargetPath()))
        return "read-only target (" + error + ")";
    return std::string(std::strerror(fileError)) + " (" + error + ")";
}
