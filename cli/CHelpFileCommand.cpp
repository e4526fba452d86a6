/*
 * Copies and deletes help files and turns the result of each file into messages, counts and an
 * exit code. RunOnItems expands the items into keys and works key by key, while CopyRun hands a
 * whole folder to one copy function and shows a progress line. Both pass their results to Tally,
 * which names each failure with a reason worked out afterwards from the error number and, for a
 * copy, from the files as they are then. Both watch the same interrupt flag and report what was
 * done before it was set.
 */
#include "CHelpFileCommand.h"

#include "CCopyProgress.h"
#include "CHelpItemResolver.h"
#include "core/catalogue/CHelpCatalogue.h"
#include "core/catalogue/HelpKeys.h"
#include "platform/Platform.h"

#include <cerrno>
#include <cstring>
#include <set>

namespace {

// Texts of the database the window shows in the same places.
constexpr int kTextCopying = 19020;

std::string FileName(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// What keeps a file of the source from being copied, or empty when it is a readable file.
std::string SourceProblem(const std::string& path)
{
    const auto status = platform::StatusOf(path);
    if (!status) {
        // errno still belongs to the failed look above; a call put between the two could overwrite
        // it.
        switch (errno) {
        case ENOENT:
        case ENOTDIR:
            return "missing in the source";
        case EACCES:
        case EPERM:
            return "permission denied in the source";
        case ENAMETOOLONG:
            return "the name is too long for the file system";
        default:
            return "the source cannot be read: " + std::string(std::strerror(errno));
        }
    }
    // The kind is settled first, so FileCanBeOpened is asked about regular files only.
    switch (status->kind) {
    case platform::FileStatus::Kind::Regular:
        break;
    case platform::FileStatus::Kind::Folder:
        return "the source is a folder, not a file";
    case platform::FileStatus::Kind::Pipe:
        return "the source is a pipe (FIFO), not a file";
    case platform::FileStatus::Kind::Device:
        return "the source is a device, not a file";
    default:
        return "the source is not a regular file";
    }
    // A file's status can be had without the right to read the file, so reading needs a check of
    // its own.
    if (!platform::FileCanBeOpened(path))
        return errno == EACCES || errno == EPERM ? "permission denied in the source"
                                                 : "the source cannot be read: " + std::string(std::strerror(errno));
    return {};
}

std::string StoppedText(std::size_t done, std::size_t listed)
{
    return CCliCommand::Plural(done, "file") + " of " + std::to_string(listed)
        + " copied; the files not yet copied are as they were";
}

} // namespace

void CHelpFileCommand::ShowCopyProgress(const std::string& sourcePath)
{
    Line(m_session.Texts().GetCommonText(kTextCopying) + " " + sourcePath);
}

// The causes are tried in order: a bad name, a problem with the source, a read-only target, and
// last the bare error number. The source is examined after the copy has failed, so a problem that
// has gone by then is not named and the later checks decide.
std::string CHelpFileCommand::CopyFailureReason(const HelpFileResult& result) const
{
    if (!IsSafeFileName(FileName(result.path)) || result.error == EINVAL)
        return "not copied: the name from the database would leave the folder";
    // The source is looked at again to name what is wrong with it; names match ignoring case.
    if (const std::string problem = SourceProblem(platform::ResolvePath(result.source)); !problem.empty())
        return "not copied: " + problem + " (" + result.source + ")";
    // A target that is not there is not read-only.
    if (platform::IsReadOnly(result.path))
        return "not copied: read-only target (" + result.path + ")";
    return "not copied: " + std::string(std::strerror(result.error)) + " (" + result.path + ")";
}

std::string CHelpFileCommand::DeleteFailureReason(const HelpFileResult& result)
{
    if (result.error == ENOENT)
        return "not removed: not installed";
    if (result.error == EINVAL)
        return "not removed: the name from the database would leave the folder";
    return "not removed: " + std::string(std::strerror(result.error)) + " (" + result.path + ")";
}

// Copies that went well are only counted here, since their names go out through ShowCopyProgress;
// removed files are named here.
std::size_t CHelpFileCommand::Tally(const std::vector<HelpFileResult>& results, FileOp op)
{
    std::size_t done = 0;
    for (const HelpFileResult& result : results) {
        if (result.ok) {
            ++done;
            if (op == FileOp::Delete)
                Line("Removed " + result.path);
        } else if (result.error == EINTR && m_interrupt) {
            // Stopped, not failed: the interrupt is reported once, by the caller.
        } else {
            // An EINTR without the interrupt flag set also comes here, as an ordinary failure.
            Failure(
                FileName(result.path), op == FileOp::Copy ? CopyFailureReason(result) : DeleteFailureReason(result));
        }
    }
    return done;
}

int CHelpFileCommand::CopyRun(FolderCopy copy, const std::string& source, const std::string& installed,
    const std::string& folder, const std::string& verb)
{
    // As a download's line: on the terminal of the messages, not in a log, not when quiet.
    CCopyProgress line(m_err, m_bTerminal && !m_options.m_bQuiet, [] { return platform::TickCount(); });
    line.SetWidth(m_nWidth);
    // Its size is the total named when the run is interrupted.
    std::vector<std::string> listing;
    const std::vector<HelpFileResult> results = copy(
        source, installed,
        [&](const std::string& path) {
            // The progress line makes way first, as both may be on the same terminal.
            line.MakeWay();
            ShowCopyProgress(path);
        },
        &m_interrupt, &listing, [&line](const CopyRunFigures& figures) { line.Show(figures); });
    // Ended before Tally, which may print failures.
    line.End();
    const std::size_t done = Tally(results, FileOp::Copy);
    // Looked at before the test for empty results: a run stopped early must not be reported as a
    // folder without help files.
    if (m_interrupt)
        return Interrupted(StoppedText(done, listing.size()));
    if (results.empty() && !folder.empty())
        NoHelpFilesIn(folder);
    return Finish(done, results.size(), verb);
}

int CHelpFileCommand::RunOnItems(const std::vector<HelpItem>& items, FileOp op)
{
    const bool copy = op == FileOp::Copy;
    const std::string source = copy ? m_session.m_source.folder : std::string();
    const std::string installed = m_session.GetInstalledFolder();
    // An entry stands for the variants present where the command takes them from.
    const std::string& from = copy ? source : installed;
    const auto progress = [this](const std::string& path) { ShowCopyProgress(path); };
    const CHelpCatalogue& catalogue = m_session.Catalogue();

    std::size_t done = 0;
    std::size_t total = 0;
    std::set<int> seen;
    for (const HelpItem& item : items) {
        std::vector<int> variants;
        for (const int v : item.variants) {
            // A file named by its own key is kept even when it is missing, so that the operation
            // itself reports the failure.
            if (!item.bEntry || catalogue.HelpFileExists(item.nEntry, from, v))
                variants.push_back(v);
        }
        if (variants.empty()) {
            // An entry without a file counts as one towards the total, although it has two
            // variants, and the run goes on.
            ++total;
            Failure(item.strText,
                std::string(copy ? "not installed" : "not removed") + ": no file of entry "
                    + std::to_string(item.nEntry) + " (" + catalogue.GetHelpEntryName(item.nEntry) + ") "
                    + (copy ? "is in the source" : "is installed"));
            continue;
        }
        for (const int v : variants) {
            const int key = MakeHelpKey(item.nEntry, v);
            // With the items entry:5 and 501, and both files there, the entry gives the keys 500
            // and 501; the second item is then passed over and the total stays 2.
            if (!seen.insert(key).second)
                continue;
            ++total;
            // This look also serves the deletions, whose call below takes no stop flag.
            if (m_interrupt)
                return Interrupted("stopped before " + catalogue.GetHelpFileName(item.nEntry, v)
                    + (copy ? "; the files not yet copied are as they were" : ""));
            done += Tally(copy ? ::CopyHelpFiles(catalogue, key, source, installed, progress, &m_interrupt)
                               : ::DeleteHelpFiles(catalogue, key, installed),
                op);
            // A copy can be stopped inside the call. Tally passes over its EINTR results in
            // silence, so the stop is reported here.
            if (copy && m_interrupt)
                return Interrupted(Plural(done, "file") + " copied; the files not yet copied are as they were");
        }
    }
    return Finish(done, total, copy ? "Installed" : "Removed");
}
