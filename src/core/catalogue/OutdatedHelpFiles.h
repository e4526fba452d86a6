#pragma once

// Which installed help files are older than a copy elsewhere: the source's (what update
// would copy again) or the server's (what a download would bring).
//
// Against the source: a file is outdated when the source's copy has another size, or was
// modified in a later second. Whole seconds, as rsync compares by default: file systems
// keep times to different precision, and a copy onto one that keeps fewer must not look
// older than its source for ever. A file the source lacks (or holds as no regular file) is
// not outdated: there is nothing to bring in.
//
// Against the server: its answer to a HEAD request. With the validator that the file's
// download kept, a 304 Not Modified, or the same validator, is unchanged and another one is
// changed. Without one (a file copied in, or downloaded by an older version), the answer's
// size and date are compared with the file's: another size, or a Last-Modified after the
// file's own time, is outdated; an answer with neither tells nothing.

#include "core/download/ServerAnswer.h"

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform {
struct FileStatus;
}

enum class OutdatedReason {
    None, // not outdated
    OtherSize, // the other copy has another size
    Newer, // the other copy is newer
    Changed, // the server's copy is not the one the download kept the validator of
    Unknown, // the server tells neither validator, size nor date: not outdated, but not known either
};

inline bool IsOutdated(OutdatedReason reason)
{
    return reason != OutdatedReason::None && reason != OutdatedReason::Unknown;
}

// What the comparisons look at of a file.
struct FileFacts
{
    std::uint64_t size = 0;
    std::int64_t modifiedSeconds = 0;
    std::int32_t modifiedNanoseconds = 0;

    static FileFacts Of(const platform::FileStatus& status);
};

// One installed help file and its copy in the source.
struct SourceComparison
{
    std::string strName; // as the installed folder lists it
    std::string strInstalledPath;
    std::string strSourcePath; // the copy in the source, its name matched ignoring case
    FileFacts installed;
    std::optional<FileFacts> source; // none when the source lacks it
    OutdatedReason reason = OutdatedReason::None;
};

OutdatedReason CompareWithSource(const FileFacts& installed, const FileFacts& source);
// The two files, paths matched ignoring case: false when either is missing or no regular file.
bool IsOutdatedBySource(const std::string& installedPath, const std::string& sourcePath);
// Every help file of the installed folder (the files update copies again) with its copy in
// the source folder, in name order; a stop flag that is set ends the walk early.
std::vector<SourceComparison> CompareInstalledWithSource(
    const std::string& sourceFolder, const std::string& installedFolder, const std::atomic<bool>* stop = nullptr);
// The names of the outdated ones.
std::vector<std::string> OutdatedNames(const std::vector<SourceComparison>& comparisons);

// An installed file against the server's answer; kept is the validator its download kept
// (empty: none).
OutdatedReason CompareWithServer(const FileFacts& installed, const std::string& kept, const ServerAnswer& answer);
