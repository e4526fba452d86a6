#pragma once

// Copying and deleting help files between the source folder and the installed folder.
// Every copy passes the check of installed help files (InstalledHelpFileCheck) before it
// replaces an installed file; one it refuses fails with the check's errno. The window
// ignores failures (its trees show what is present afterwards); the results are kept for
// callers that report them, such as the command-line program.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CHelpCatalogue;

struct HelpFileResult
{
    std::string path; // the target (copy) or the file (delete)
    std::string source; // the source of a copy, else empty
    bool ok = false;
    int error = 0; // errno of the failure
};

// Called with each source path before it is copied, for the progress line.
using CopyProgress = std::function<void(const std::string& sourcePath)>;

// Where a run of copies stands: reported as each file starts and as its bytes go.
struct CopyRunFigures
{
    std::size_t nFilesDone = 0; // files the run has been through, failed ones too
    std::size_t nFiles = 0; // files listed for the run
    std::uint64_t nBytesDone = 0;
    std::uint64_t nBytes = 0; // the sizes of the listed sources when the run began
};
using CopyRunProgress = std::function<void(const CopyRunFigures& figures)>;

// The variants of a key: both for a group key, else the key's own.
std::vector<int> VariantsOfKey(int key);

// Copies the key's variants from source to installed, replacing existing targets; a
// read-only target is left as it is. Names that would leave the folders are skipped. A
// stop flag that is set ends a copy between its blocks (error EINTR, the target as it was).
// The copies of a run reach the disk together, then replace their targets, so a run that
// fails or is stopped leaves each target with its old file or the whole new one.
std::vector<HelpFileResult> CopyHelpFiles(const CHelpCatalogue& catalogue, int key, const std::string& sourceFolder,
    const std::string& installedFolder, const CopyProgress& progress, const std::atomic<bool>* stop = nullptr);
// Copies every help file of the source folder, clearing read-only targets first; two
// copies are made at a time. A stop flag that is set ends the copies under way (as above)
// and the run before the next file (the results then cover fewer files than the listing);
// the files copied before are kept. listing, when given, receives the names the run
// listed; figures, when given, follows the run's bytes.
std::vector<HelpFileResult> CopyAllFromSource(const std::string& sourceFolder, const std::string& installedFolder,
    const CopyProgress& progress, const std::atomic<bool>* stop = nullptr, std::vector<std::string>* listing = nullptr,
    const CopyRunProgress& figures = {});
// Copies again from the source every help file that is installed; the rest as above.
std::vector<HelpFileResult> UpdateInstalledFromSource(const std::string& sourceFolder,
    const std::string& installedFolder, const CopyProgress& progress, const std::atomic<bool>* stop = nullptr,
    std::vector<std::string>* listing = nullptr, const CopyRunProgress& figures = {});
// Copies again from the source only the installed help files that it holds in another size
// or newer (OutdatedHelpFiles); the rest as above, the listing being those files.
std::vector<HelpFileResult> UpdateOutdatedFromSource(const std::string& sourceFolder,
    const std::string& installedFolder, const CopyProgress& progress, const std::atomic<bool>* stop = nullptr,
    std::vector<std::string>* listing = nullptr, const CopyRunProgress& figures = {});
// Deletes the key's variants from the installed folder, and the download side files of
// those that are gone.
std::vector<HelpFileResult> DeleteHelpFiles(
    const CHelpCatalogue& catalogue, int key, const std::string& installedFolder);
// Clears the read-only attribute, then deletes.
HelpFileResult DeleteHelpFile(const std::string& path);
// Deletes the folder's files that match the pattern, in name order, stopping at the first
// that cannot be deleted. listing, when given, receives the names the run listed (also
// those left after a failure). The download side files of matching names whose file is
// gone (or never came) go as well; they are not among the results.
std::vector<HelpFileResult> DeleteMatchingFiles(const std::string& folder, const std::string& pattern,
    bool clearReadOnly, std::vector<std::string>* listing = nullptr);
