/*
 * Judges whether an installed help file should be fetched again, from file facts on one side and a
 * source copy or a server's answer on the other. IsOutdatedBySource and CompareInstalledWithSource
 * gather the facts from disk and leave the verdict to CompareWithSource; OutdatedNames then
 * filters such verdicts. CompareWithServer reads no file and works only on what it is given.
 */
#include "core/catalogue/OutdatedHelpFiles.h"

#include "core/catalogue/CHelpFolderIndex.h"
#include "core/catalogue/HelpKeys.h"
#include "core/text/Ascii.h"
#include "platform/Platform.h"

#include <string_view>

namespace {

// ETags compared as If-None-Match compares them: a weak one matches its strong form.
bool SameETag(std::string_view a, std::string_view b)
{
    // Dropping the two-character prefix makes W/"abc" equal to "abc"; the quotes stay part of the
    // comparison.
    const auto strong = [](std::string_view tag) { return ascii::StartsWithNoCase(tag, "W/") ? tag.substr(2) : tag; };
    return strong(a) == strong(b);
}

} // namespace

FileFacts FileFacts::Of(const platform::FileStatus& status)
{
    return { status.size, status.modifiedSeconds, status.modifiedNanoseconds };
}

OutdatedReason CompareWithSource(const FileFacts& installed, const FileFacts& source)
{
    // Size is tested first, so a source copy of another size counts even when it is the older one.
    if (source.size != installed.size)
        return OutdatedReason::OtherSize;
    // Nanoseconds are left out: a source at 1000 s and 900000000 ns is not newer than an installed
    // file at 1000 s and 0 ns.
    if (source.modifiedSeconds > installed.modifiedSeconds)
        return OutdatedReason::Newer;
    return OutdatedReason::None;
}

bool IsOutdatedBySource(const std::string& installedPath, const std::string& sourcePath)
{
    const auto installed = platform::ReadableFileStatus(installedPath);
    // The source is looked up only when the installed file was found, so a source with a value
    // also means installed can be dereferenced.
    const auto source = installed ? platform::ReadableFileStatus(sourcePath) : std::nullopt;
    return source && IsOutdated(CompareWithSource(FileFacts::Of(*installed), FileFacts::Of(*source)));
}

std::vector<SourceComparison> CompareInstalledWithSource(
    const std::string& sourceFolder, const std::string& installedFolder, const std::atomic<bool>* stop)
{
    std::vector<SourceComparison> comparisons;
    // The source is listed once, and each name matched against it ignoring case.
    const CHelpFolderIndex source(sourceFolder);
    for (const std::string& name : platform::ListMatching(installedFolder, kHelpFilePattern)) {
        // The comparisons made so far are returned without a mark that the walk was cut short; a
        // caller has to look at its own flag.
        if (stop && *stop)
            break;
        SourceComparison comparison;
        comparison.strName = name;
        comparison.strInstalledPath = JoinPath(installedFolder, name);
        const auto installed = platform::StatusOf(platform::ResolvePath(comparison.strInstalledPath));
        if (!installed)
            continue; // gone since the listing
        comparison.installed = FileFacts::Of(*installed);
        // A file the source lacks still gets a path, under its installed name, while its source
        // facts stay empty and its reason None.
        comparison.strSourcePath = JoinPath(sourceFolder, source.EntryOf(name).value_or(name));
        if (const auto copy = source.HelpFileStatus(name)) {
            comparison.source = FileFacts::Of(*copy);
            comparison.reason = CompareWithSource(comparison.installed, *comparison.source);
        }
        comparisons.push_back(std::move(comparison));
    }
    return comparisons;
}

std::vector<std::string> OutdatedNames(const std::vector<SourceComparison>& comparisons)
{
    std::vector<std::string> names;
    for (const SourceComparison& comparison : comparisons) {
        if (IsOutdated(comparison.reason))
            names.push_back(comparison.strName);
    }
    return names;
}

OutdatedReason CompareWithServer(const FileFacts& installed, const std::string& kept, const ServerAnswer& answer)
{
    if (answer.nStatus == 304)
        return OutdatedReason::None;
    // The validator the download kept, where the answer has one of its kind.
    if (IsETagValidator(kept) && !answer.strETag.empty())
        return SameETag(kept, answer.strETag) ? OutdatedReason::None : OutdatedReason::Changed;
    // Dates are compared as text and for equality, so an earlier date counts as Changed too. A
    // kept validator whose kind the answer lacks falls through to size and date.
    if (!kept.empty() && !IsETagValidator(kept) && !answer.strLastModified.empty())
        return kept == answer.strLastModified ? OutdatedReason::None : OutdatedReason::Changed;
    // Else what the answer says of the file.
    if (answer.length && *answer.length != installed.size)
        return OutdatedReason::OtherSize;
    if (answer.lastModifiedSeconds && *answer.lastModifiedSeconds > installed.modifiedSeconds)
        return OutdatedReason::Newer;
    // One matching fact is enough for None: an equal length without a date does not give Unknown.
    if (!answer.length && !answer.lastModifiedSeconds)
        return OutdatedReason::Unknown;
    return OutdatedReason::None;
}
