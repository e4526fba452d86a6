#include "core/catalogue/HelpFileOperations.h"

#include "core/catalogue/CHelpCatalogue.h"
#include "core/catalogue/HelpKeys.h"
#include "core/download/CDownloadFile.h"
#include "platform/Platform.h"

#include <cerrno>

namespace {

// The result of an operation that just ran: its error number is read before anything
// else can change it.
HelpFileResult Outcome(const std::string& path, const std::string& source, bool ok)
{
    const int error = ok ? 0 : platform::LastError();
    return { path, source, ok, error };
}

HelpFileResult Copy(
    const std::string& src, const std::string& dst, const CopyProgress& progress, const std::atomic<bool>* stop)
{
    if (progress)
        progress(src);
    const bool ok = platform::CopyFile(src, dst, false, stop);
    return Outcome(dst, src, ok);
}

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

std::vector<HelpFileResult> CopyListing(const std::string& listedFolder, const std::string& sourceFolder,
    const std::string& installedFolder, const CopyProgress& progress, const std::atomic<bool>* stop,
    std::vector<std::string>* listing)
{
    std::vector<HelpFileResult> results;
    for (const std::string& name : ListNames(listedFolder, kHelpFilePattern, listing)) {
        if (stop && *stop)
            break;
        const std::string dst = JoinPath(installedFolder, name);
        platform::ClearReadOnlyAttribute(dst);
        results.push_back(Copy(JoinPath(sourceFolder, name), dst, progress, stop));
    }
    return results;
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
    std::vector<HelpFileResult> results;
    const int n = key / 100;
    for (int w : VariantsOfKey(key)) {
        const std::string name = catalogue.GetHelpFileName(n, w);
        if (!IsSafeFileName(name)) {
            results.push_back({ JoinPath(installedFolder, name), JoinPath(sourceFolder, name), false, EINVAL });
            continue;
        }
        results.push_back(Copy(JoinPath(sourceFolder, name), JoinPath(installedFolder, name), progress, stop));
    }
    return results;
}

std::vector<HelpFileResult> CopyAllFromSource(const std::string& sourceFolder, const std::string& installedFolder,
    const CopyProgress& progress, const std::atomic<bool>* stop, std::vector<std::string>* listing)
{
    return CopyListing(sourceFolder, sourceFolder, installedFolder, progress, stop, listing);
}

std::vector<HelpFileResult> UpdateInstalledFromSource(const std::string& sourceFolder,
    const std::string& installedFolder, const CopyProgress& progress, const std::atomic<bool>* stop,
    std::vector<std::string>* listing)
{
    return CopyListing(installedFolder, sourceFolder, installedFolder, progress, stop, listing);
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
