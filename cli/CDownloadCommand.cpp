/*
 * Downloads the chosen help files into the installed folder. Run turns the items into a list of
 * keys and gives it to DownloadHelpFiles with a callback, which runs the transfer of the step it
 * is handed, reports it and returns the outcome. The callback and the code after it share the
 * count of finished files and the interrupt flag. A failed index file or checksum list brings at
 * most a warning, while a failed help file counts for the exit code.
 */
#include "CDownloadCommand.h"

#include "CHelpItemResolver.h"
#include "CTerminalProgress.h"
#include "CliDownloads.h"
#include "core/catalogue/HelpDownload.h"
#include "core/catalogue/HelpKeys.h"
#include "core/download/CDownloadFile.h"
#include "core/download/CDownloadJob.h"
#include "platform/Platform.h"

#include <set>

const CliCommandHelp CDownloadCommand::kHelp = {
    R"(  download <item>... | --all
                         download from the suite's server as the download list does: the
                         index file first, then each help file (--all: the whole catalogue).
                         A file that is no help file, or not the one the server's
                         SHA256SUMS lists, replaces nothing
)",
};

int CDownloadCommand::Run()
{
    std::vector<HelpItem> items;
    if (const int exitCode = OpenItems(items, true); exitCode != kExitOk)
        return exitCode;
    const std::string installed = m_session.GetInstalledFolder();
    // Comes after the items are resolved, so a mistyped item returns before the folder is made.
    platform::MakeDirectory(installed);

    std::vector<int> keys;
    std::set<int> seen;
    for (const HelpItem& item : items) {
        for (const int v : item.variants) {
            const int key = MakeHelpKey(item.nEntry, v);
            // Items may overlap, so the set drops repeats while the vector keeps the order given:
            // keys 7, 3, 7 become 7, 3.
            if (seen.insert(key).second)
                keys.push_back(key);
        }
    }

    CTerminalProgress display(m_err, ProgressMode(m_options.m_bQuiet, m_bTerminal));
    display.SetWidth(m_nWidth);
    CDownloadJob job(ScriptDownloadSettings());
    std::size_t done = 0;
    bool interrupted = false;
    // Each transfer is reported as it ends, so that a long run shows its failures at once.
    const auto transfer = [&](const HelpDownloadStep& step) {
        display.Begin(step.request.strCaption);
        const TransferOutcome outcome = job.Run(step.request, display, m_interrupt);
        // The display ends before the outcome is reported, so the messages below do not run into
        // the progress line.
        display.End();
        const std::string& name = step.strName;
        const std::string error = DescribeDownloadFailure(job, outcome);
        if (outcome == TransferOutcome::Aborted) {
            // The exit code that Interrupted returns is dropped in the callback, which has to
            // return the outcome; this flag carries the interrupt to the end of Run.
            interrupted = true;
            std::string what = (step.bIndex ? "the index file " : "") + name + " was not downloaded; "
                + (step.bIndex ? "no help file was fetched" : "the installed file is as it was");
            const std::string side = CDownloadFile::SidePathFor(job.GetTargetPath());
            if (platform::PathExists(side))
                what += "; the bytes received are kept in " + side;
            Interrupted(what);
        } else if (step.bIndex) {
            if (outcome == TransferOutcome::Failed)
                Warning("the index file " + name + " could not be fetched (" + error
                    + "); the help files come from the fallback address");
        } else if (step.bChecksums) {
            // A folder without a list is the usual case; any other failure is worth a word.
            const long status = job.GetStatusCode();
            if (outcome == TransferOutcome::Failed && status != 404 && status != 410)
                Warning("the list of checksums " + name + " could not be fetched (" + error
                    + "); the help files are checked without it");
        } else if (outcome == TransferOutcome::Done) {
            // Index and checksum steps were taken by the branches above, so this counts help files
            // alone and can be set against the number of keys.
            ++done;
            Line("Downloaded " + job.GetTargetPath());
        } else {
            Failure(name, "not downloaded: " + error);
        }
        return outcome;
    };
    const std::vector<HelpDownloadStep> steps = ::DownloadHelpFiles(m_session.Texts(), keys, installed, transfer);
    // An interrupted run has already had its message, so it ends without the refused names and the
    // summary.
    if (interrupted)
        return kExitInterrupted;

    // Names from the database that would lead out of the installed folder were not fetched.
    for (const HelpDownloadStep& step : steps) {
        if (!step.bRefused)
            continue;
        const std::string& name = step.strName;
        if (step.bIndex)
            Warning("the index file's name from the database would leave the folder ('" + name
                + "'); the help files come from the fallback address");
        else
            Failure(name, "not downloaded: the name from the database would leave the folder");
    }
    // The total is the number of distinct keys: with three keys and one failure the line reads
    // "Downloaded 2 of 3 help files" and the exit code is kExitFailed.
    return Finish(done, keys.size(), "Downloaded");
}
