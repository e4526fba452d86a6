#include "core/catalogue/HelpFileOperations.h"

#include "core/catalogue/CHelpCatalogue.h"
#include "core/catalogue/HelpKeys.h"
#include "platform/Platform.h"

#include <cerrno>

namespace {

HelpFileResult Copy(const std::string& src, const std::string& dst, const CopyProgress& progress)
{
    if (progress)
        progress(src);
    HelpFileResult result{dst, src, platform::CopyFile(src, dst, false), 0};
    if (!result.ok)
        result.error = platform::LastError();
    return result;
}

std::vector<HelpFileResult> CopyListing(const std::string& listedFolder, const std::string& sourceFolder,
    const std::string& installedFolder, const CopyProgress& progress, const std::atomic<bool>* stop)
{
    std::vector<HelpFileResult> results;
    for (const std::string& name : platform::ListMatching(listedFolder, kHelpFilePattern)) {
        if (stop && *stop)
            break;
        const std::string dst = JoinPath(installedFolder, name);
        platform::ClearReadOnlyAttribute(dst);
        results.push_back(Copy(JoinPath(sourceFolder, name), dst, progress));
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
        return {0, 1};
    return {v};
}

std::vector<HelpFileResult> CopyHelpFiles(const CHelpCatalogue& catalogue, int key, const std::string& sourceFolder,
    const std::string& installedFolder, const CopyProgress& progress)
{
    std::vector<HelpFileResult> results;
    const int n = key / 100;
    for (int w : VariantsOfKey(key)) {
        const std::string name = catalogue.GetHelpFileName(n, w);
        if (!IsSafeFileName(name)) {
            results.push_back({JoinPath(installedFolder, name), JoinPath(sourceFolder, name), false, EINVAL});
            continue;
        }
        results.push_back(Copy(JoinPath(sourceFolder, name), JoinPath(installedFolder, name), progress));
    }
    return results;
}

std::vector<HelpFileResult> CopyAllFromSource(const std::string& sourceFolder, const std::string& installedFolder,
    const CopyProgress& progress, const std::atomic<bool>* stop)
{
    return CopyListing(sourceFolder, sourceFolder, installedFolder, progress, stop);
}

std::vector<HelpFileResult> UpdateInstalledFromSource(const std::string& sourceFolder,
    const std::string& installedFolder, const CopyProgress& progress, const std::atomic<bool>* stop)
{
    return CopyListing(installedFolder, sourceFolder, installedFolder, progress, stop);
}

std::vector<HelpFileResult> DeleteHelpFiles(const CHelpCatalogue& catalogue, int key, const std::string& installedFolder)
{
    std::vector<HelpFileResult> results;
    const int n = key / 100;
    for (int w : VariantsOfKey(key)) {
        const std::string name = catalogue.GetHelpFileName(n, w);
        if (!IsSafeFileName(name)) {
            results.push_back({JoinPath(installedFolder, name), {}, false, EINVAL});
            continue;
        }
        results.push_back(DeleteHelpFile(JoinPath(installedFolder, name)));
    }
    return results;
}

HelpFileResult DeleteHelpFile(const std::string& path)
{
    platform::ClearReadOnlyAttribute(path);
    HelpFileResult result{path, {}, platform::DeleteFile(path), 0};
    if (!result.ok)
        result.error = platform::LastError();
    return result;
}

std::vector<HelpFileResult> DeleteMatchingFiles(const std::string& folder, const std::string& pattern, bool clearReadOnly)
{
    std::vector<HelpFileResult> results;
    for (const std::string& name : platform::ListMatching(folder, pattern)) {
        const std::string path = JoinPath(folder, name);
        if (clearReadOnly)
            platform::ClearReadOnlyAttribute(path);
        HelpFileResult result{path, {}, platform::DeleteFile(path), 0};
        if (!result.ok)
            result.error = platform::LastError();
        results.push_back(result);
        if (!result.ok)
            break; // that file and the ones after it stay
    }
    return results;
}
