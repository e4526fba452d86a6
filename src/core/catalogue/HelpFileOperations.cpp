#include "core/catalogue/HelpFileOperations.h"

#include "core/catalogue/CHelpCatalogue.h"
#include "core/catalogue/CHelpFolderIndex.h"
#include "core/catalogue/HelpFileCheck.h"
#include "core/catalogue/HelpKeys.h"
#include "core/catalogue/OutdatedHelpFiles.h"
#include "core/download/CDownloadFile.h"
#include "platform/CCopyBatch.h"
#include "platform/Platform.h"

#include <cerrno>
#include <filesystem>
#include <optional>

namespace {

// The result of an operation that just ran: its error number is read before anything
// else can change it.
HelpFileResult Outcome(const std::string& path, const std::string& source, bool ok)
{
    const int error = ok ? 0 : platform::LastError();
    return { path, source, ok, error };
}

// The copies of a run, staged in order and put in place a batch at a time, each after the
// check of installed help files; each result is final once its batch is committed.
struct CopyRun
{
    CCopyBatch batch { InstalledHelpFileCheck() };
    std::vector<HelpFileResult> results;
    std::vector<std::size_t> staged; // indexes into results of the batch's copies
    std::size_t nCommitted = 0; // copies of the batches before

    void Commit()
    {
        const std::vector<int> errors = batch.Commit();
        for (std::size_t i = 0; i < errors.size(); ++i) {
            results[staged[i]].ok = errors[i] == 0;
            results[staged[i]].error = errors[i];
        }
        nCommitted += staged.size();
        staged.clear();
    }

    void Copy(
        const std::string& src, const std::string& dst, const CopyProgress& progress, const std::atomic<bool>* stop)
    {
        if (progress)
            progress(src);
        if (!batch.Add(src, dst, false, stop)) {
            results.push_back(Outcome(dst, src, false));
            return;
        }
        Staged(dst, src);
    }

    // A copy made while the next ones start; dst names it in the results, target is where
    // it goes.
    void Start(const std::string& src, const std::string& dst, const std::string& target, CCopyBatch::Lookup lookup,
        const CopyProgress& progress, const std::atomic<bool>* stop, const CCopyBatch::ByteProgress& bytes)
    {
        if (progress)
            progress(src);
        batch.Start(src, target, false, stop, bytes, lookup);
        Staged(dst, src);
    }

    void Staged(const std::string& dst, const std::string& src)
    {
        staged.push_back(results.size());
        results.push_back({ dst, src, false, 0 });
        if (batch.Full())
            Commit();
    }

    std::vector<HelpFileResult> Finish()
    {
        Commit();
        return std::move(results);
    }
};

HelpFileResult Delete(const std::string& path, bool clearReadOnly)
{
    if (clearReadOnly)
        platform::ClearReadOnlyAttribute(path);
    const bool ok = platform::DeleteFile(path);
    return Outcome(path, {}, ok);
}

// The names in the folder that match, also handed to a caller that keeps the listing.
std::vector<std::string> ListNames(
    const std::string& folder, const std::string& pattern, std::vector<std::string>* listing)
{
    std::vector<std::string> names = platform::ListMatching(folder, pattern);
    if (listing)
        *listing = names;
    return names;
}

// Copies the named files from the source folder into the installed folder.
std::vector<HelpFileResult> CopyNames(const std::vector<std::string>& names, const std::string& sourceFolder,
    const std::string& installedFolder, const CopyProgress& progress, const std::atomic<bool>* stop,
    const CopyRunProgress& figures)
{
    CopyRunFigures now;
    now.nFiles = names.size();
    if (figures) {
        for (const std::string& name : names) {
            std::error_code error;
            const auto size = std::filesystem::file_size(platform::ResolvePath(JoinPath(sourceFolder, name)), error);
            if (!error)
                now.nBytes += size;
        }
    }
    CopyRun run;
    // Files count as done once their copy has been made, not while it is under way.
    const auto filesDone = [&] { return run.nCommitted + run.batch.Made(); };
    const auto bytes = [&](std::uint64_t n) {
        now.nBytesDone += n;
        now.nFilesDone = filesDone();
        figures(now);
    };

    // The figures follow the file's name, which a caller may print on a line of its own.
    const auto announce = [&](const std::string& path) {
        if (progress)
            progress(path);
        if (figures) {
            now.nFilesDone = filesDone();
            figures(now);
        }
    };

    // The installed folder is read once for the run and each name matched against it,
    // where a search of the folder for each new file would read it once per file.
    const CHelpFolderIndex installed(platform::ResolvePath(installedFolder));
    const CCopyBatch::Lookup lookup
        = installed.IsListed() ? CCopyBatch::Lookup::AsGiven : CCopyBatch::Lookup::IgnoringCase;
    for (const std::string& name : names) {
        if (stop && *stop)
            break;
        const std::optional<std::string> entry = installed.EntryOf(name);
        const std::string target = JoinPath(installed.GetFolder(), entry.value_or(name));
        if (entry || !installed.IsListed())
            platform::ClearReadOnlyAttribute(target);
        run.Start(JoinPath(sourceFolder, name), JoinPath(installedFolder, name), target, lookup, announce, stop,
            figures ? CCopyBatch::ByteProgress(bytes) : CCopyBatch::ByteProgress());
    }
    // The files before a stop are whole: they go in place as they would have without it.
    std::vector<HelpFileResult> results = run.Finish();
    now.nFilesDone = results.size();
    if (figures && !results.empty())
        figures(now);
    return results;
}

std::vector<HelpFileResult> CopyListing(const std::string& listedFolder, const std::string& sourceFolder,
    const std::string& installedFolder, const CopyProgress& progress, const std::atomic<bool>* stop,
    std::vector<std::string>* listing, const CopyRunProgress& figures)
{
    return CopyNames(
        ListNames(listedFolder, kHelpFilePattern, listing), sourceFolder, installedFolder, progress, stop, figures);
}

} // namespace

std::vector<int> VariantsOfKey(int key)
{
    int n = 0;
    int v = 0;
    SplitHelpKey(key, n, v);
    if (v == kGroupVariant)
        return { 0, 1 };
    return { v };
}

std::vector<HelpFileResult> CopyHelpFiles(const CHelpCatalogue& catalogue, int key, const std::string& sourceFolder,
    const std::string& installedFolder, const CopyProgress& progress, const std::atomic<bool>* stop)
{
    CopyRun run;
    const int n = key / 100;
    for (int w : VariantsOfKey(key)) {
        const std::string name = catalogue.GetHelpFileName(n, w);
        if (!IsSafeFileName(name)) {
            run.results.push_back({ JoinPath(installedFolder, name), JoinPath(sourceFolder, name), false, EINVAL });
            continue;
        }
        run.Copy(JoinPath(sourceFolder, name), JoinPath(installedFolder, name), progress, stop);
    }
    return run.Finish();
}

std::vector<HelpFileResult> CopyAllFromSource(const std::string& sourceFolder, const std::string& installedFolder,
    const CopyProgress& progress, const std::atomic<bool>* stop, std::vector<std::string>* listing,
    const CopyRunProgress& figures)
{
    return CopyListing(sourceFolder, sourceFolder, installedFolder, progress, stop, listing, figures);
}

std::vector<HelpFileResult> UpdateInstalledFromSource(const std::string& sourceFolder,
    const std::string& installedFolder, const CopyProgress& progress, const std::atomic<bool>* stop,
    std::vector<std::string>* listing, const CopyRunProgress& figures)
{
    return CopyListing(installedFolder, sourceFolder, installedFolder, progress, stop, listing, figures);
}

std::vector<HelpFileResult> UpdateOutdatedFromSource(const std::string& sourceFolder,
    const std::string& installedFolder, const CopyProgress& progress, const std::atomic<bool>* stop,
    std::vector<std::string>* listing, const CopyRunProgress& figures)
{
    const std::vector<std::string> names
        = OutdatedNames(CompareInstalledWithSource(sourceFolder, installedFolder, stop));
    if (listing)
        *listing = names;
    return CopyNames(names, sourceFolder, installedFolder, progress, stop, figures);
}

namespace {

// A download's side file is of no use once its help file is gone.
void RemoveSideFilesOfGone(const std::string& path)
{
    if (!platform::PathExists(path))
        CDownloadFile::RemoveSideFiles(path);
}

} // namespace

std::vector<HelpFileResult> DeleteHelpFiles(
    const CHelpCatalogue& catalogue, int key, const std::string& installedFolder)
{
    std::vector<HelpFileResult> results;
    const int n = key / 100;
    for (int w : VariantsOfKey(key)) {
        const std::string name = catalogue.GetHelpFileName(n, w);
        if (!IsSafeFileName(name)) {
            results.push_back({ JoinPath(installedFolder, name), {}, false, EINVAL });
            continue;
        }
        const std::string path = JoinPath(installedFolder, name);
        results.push_back(DeleteHelpFile(path));
        RemoveSideFilesOfGone(path);
    }
    return results;
}

HelpFileResult DeleteHelpFile(const std::string& path)
{
    return Delete(path, true);
}

std::vector<HelpFileResult> DeleteMatchingFiles(
    const std::string& folder, const std::string& pattern, bool clearReadOnly, std::vector<std::string>* listing)
{
    std::vector<HelpFileResult> results;
    for (const std::string& name : ListNames(folder, pattern, listing)) {
        results.push_back(Delete(JoinPath(folder, name), clearReadOnly));
        if (!results.back().ok)
            break; // that file and the ones after it stay
    }
    // Side files of downloads of such files, also of those that never arrived.
    const std::string sidePattern = CDownloadFile::SidePathFor(pattern);
    for (const std::string& side : platform::ListMatching(folder, sidePattern))
        RemoveSideFilesOfGone(JoinPath(folder, side.substr(0, side.size() - (sidePattern.size() - pattern.size()))));
    return results;
}
