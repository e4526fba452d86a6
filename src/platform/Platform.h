#pragma once

// The operating-system services the program needs, in the form the rest of the code
// expects from Windows: file presence and attributes, copy and delete, wildcard
// listings, optical drives, the program path and a millisecond tick count. This is
// the one seam between the core and the system; PlatformPosix.cpp implements it.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// --- Program and machine ---------------------------------------------------------

// Records argv[0]; the fallback program path when the system cannot name the executable.
void SetProgramArgument(const std::string& argv0);
// The running executable's path (/proc/self/exe), else argv[0].
std::string ProgramPath();
// The machine's common application-data folder (/var/lib); nullopt when unavailable.
std::optional<std::string> CommonDataRoot();

// Test seams: replace the program path or the common data root until reset.
void OverrideProgramPath(std::optional<std::string> path);
// nullopt restores the real root; an override holding nullopt makes the root unavailable.
void OverrideCommonDataRoot(std::optional<std::optional<std::string>> root);

// --- Paths and files -----------------------------------------------------------------

// The path itself when it exists; otherwise the path whose missing components are
// replaced by the entries of their folders that match ignoring ASCII case. Returns the
// path unchanged when no such entry exists.
std::string ResolvePath(const std::string& path);
// The process's working folder; empty when the system cannot name it.
std::string CurrentFolder();

// True when the path names anything (file or folder), names matched ignoring case.
bool PathExists(const std::string& path);
// True when the path is a regular file that can be opened for reading.
bool FileCanBeOpened(const std::string& path);
// The Windows read-only attribute: no owner write permission.
bool IsReadOnly(const std::string& path);
// Gives the owner write permission back to a plain file; a link is not followed. Failures
// are ignored.
void ClearReadOnlyAttribute(const std::string& path);
// Creates one folder level (mode 0777 before umask). False when it fails or exists.
bool MakeDirectory(const std::string& path);

// Copies src onto dst through a temporary file in dst's folder that is renamed over dst
// only when complete, so a failed copy never leaves a half-written target. Fails when
// dst exists and failIfExists is set, or when dst is read-only. A link at dst is replaced,
// not followed. The copy gets src's permission bits and modification time. A stop flag
// that is set ends the copy between two blocks (errno EINTR), the target as it was.
bool CopyFile(
    const std::string& src, const std::string& dst, bool failIfExists, const std::atomic<bool>* stop = nullptr);
// Removes what copies that never finished (the program killed, the machine down) left in
// folder: regular files of the user's own, named exactly as CopyFile names its temporary
// files, untouched for some minutes, so that a copy under way is never one of them.
// Returns how many went.
std::size_t RemoveLeftoverCopies(const std::string& folder);
// Deletes a file; fails on a read-only file and on folders, as Windows does.
bool DeleteFile(const std::string& path);

// Names of the regular files in folder whose names match the wildcard pattern
// ('*' and '?') ignoring case, sorted by name. Empty when the folder cannot be read.
std::vector<std::string> ListMatching(const std::string& folder, const std::string& pattern);
// Removes the regular files of the user's own in folder whose names match the pattern (as
// ListMatching) and that were not modified for ageSeconds; links are not followed. Returns
// how many went.
std::size_t RemoveFilesOlderThan(const std::string& folder, const std::string& pattern, std::int64_t ageSeconds);

// --- Drives ------------------------------------------------------------------------

// Roots (mount point plus '/') of the mounted optical media, in mount-table order, at
// most 22 (the drive letters D to Y).
std::vector<std::string> OpticalMediaRoots();
// Test seam: read the mount table from another file; an empty text restores the default.
void OverrideMountTable(const std::string& mountInfoPath);

// --- Time and errors -------------------------------------------------------------------

// Milliseconds of a monotonic clock, 32 bits, wrapping like GetTickCount.
std::uint32_t TickCount();
// The error code of the last failed call (errno).
int LastError();

} // namespace platform
