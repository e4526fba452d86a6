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
#include <string_view>
#include <vector>

namespace platform {

// --- Program and machine ---------------------------------------------------------

// Records argv[0]; the fallback program path when the system cannot name the executable.
void SetProgramArgument(const std::string& argv0);
// The running executable's path (/proc/self/exe), else argv[0].
std::string ProgramPath();
// The running executable's path as the system names it, whatever a test put in place of
// ProgramPath; empty when the system cannot tell.
std::string ExecutablePath();
// The machine's common application-data folder (/var/lib); nullopt when unavailable.
std::optional<std::string> CommonDataRoot();

// True when the descriptor is a socket (a helper's end of its pair).
bool IsSocketDescriptor(int fd);
// Points the descriptor at /dev/null, so that what is written to it goes nowhere.
void DiscardDescriptorOutput(int fd);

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
// Creates one folder level, the path as written (permissions before umask). False when it
// fails or exists.
bool MakeDirectory(const std::string& path, unsigned permissions = 0777);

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
// The names of every entry of folder but "." and "..", in the folder's own order (the
// folder's name matched ignoring case); nullopt when the folder cannot be read. Nothing is
// looked at beyond the folder itself, so a listing of thousands of entries stays cheap.
std::optional<std::vector<std::string>> ListFolderNames(const std::string& folder);
// Removes the regular files of the user's own in folder whose names match one of the
// patterns (as ListMatching) and that were not modified for ageSeconds; links are not
// followed. The folder is read once. Returns how many went.
std::size_t RemoveFilesOlderThan(
    const std::string& folder, const std::vector<std::string>& patterns, std::int64_t ageSeconds);

// What the system tells of one file.
struct FileStatus
{
    enum class Kind { Regular, Folder, Link, Pipe, Device, Other };
    Kind kind = Kind::Other;
    unsigned permissions = 0; // the mode's 07777 bits
    unsigned owner = 0;
    unsigned group = 0;
    std::uint64_t size = 0;
    // Seconds since 1970 and the nanoseconds of the second (0 to 999999999); whole
    // nanosecond counts in 64 bits would not reach files from before 1678.
    std::int64_t modifiedSeconds = 0;
    std::int32_t modifiedNanoseconds = 0;
    std::int64_t changedSeconds = 0;
    std::int32_t changedNanoseconds = 0;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t links = 0; // names the file has
};
// The status of the file the path names, links followed; nullopt (LastError set) when there
// is none. Unlike the calls above, the path is taken as written, not matched ignoring case.
std::optional<FileStatus> StatusOf(const std::string& path);
// The same of the path itself: a link is described, not followed.
std::optional<FileStatus> LinkStatusOf(const std::string& path);
// The status of the regular file that FileCanBeOpened accepts (names matched ignoring case),
// from the one look it takes; nullopt when it would refuse the file.
std::optional<FileStatus> ReadableFileStatus(const std::string& path);
// ReadableFileStatus of a name written as its folder lists it, in one look for the usual
// file: a regular file of the process's own user that its owner may read can be opened for
// reading (the open asks nothing more of it), so its status answers; any other is opened.
std::optional<FileStatus> ListedFileStatus(const std::string& path);
// True when the path, as written, names a folder (links followed).
bool IsFolder(const std::string& path);
// True when the path, as written, names a regular file the process may execute.
bool IsExecutableFile(const std::string& path);
// The path with every link and "." or ".." resolved; empty (LastError set) when that fails.
std::string RealPath(const std::string& path);
// The path made absolute against the working folder and normalised by its text alone
// (links are not resolved); the path unchanged when that fails.
std::string AbsolutePath(const std::string& path);

// Opens the regular file at path, as written, for ReadFileAt and gives its size. Returns the
// descriptor, or -1 with LastError set (EISDIR for a folder, EINVAL for anything else that is
// not a regular file); a pipe or device never blocks the open.
int OpenFileForReading(const std::string& path, std::uint64_t& size);
// Reads exactly size bytes at offset; false (LastError set, EIO when the file ended before).
bool ReadFileAt(int fd, std::uint64_t offset, void* buffer, std::size_t size);
void CloseFile(int fd);
// The bytes of the regular file at path, as written, at most limit of them; false (bytes
// empty) when it is missing, not a regular file or cannot be read.
bool ReadFile(const std::string& path, std::string& bytes, std::size_t limit = static_cast<std::size_t>(-1));
// Replaces the file at path, as written, by bytes, so that readers see the old file or the
// new one, never a part: a temporary file beside it is written and put in place by
// CFilePlacement (flushed to the disk, renamed over it, the folder flushed). A replaced file's
// permission bits (and owner, where the process may keep it) stay; a new file's follow the
// umask. A read-only file (EACCES) or a folder (EISDIR) at path is not replaced; a link is.
// On failure the target is as it was, the temporary file is gone, error says what failed and
// LastError why.
bool WriteFileReplacing(const std::string& path, std::string_view bytes, std::string& error);

// --- Open files ------------------------------------------------------------------------

// Owns one open descriptor and closes it when it goes.
class FileHandle final
{
public:
    FileHandle() = default;
    explicit FileHandle(int fd)
        : m_fd(fd)
    {
    }
    ~FileHandle() { Close(); }
    FileHandle(FileHandle&& other) noexcept
        : m_fd(other.Release())
    {
    }
    FileHandle& operator=(FileHandle&& other) noexcept;
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;

    bool IsOpen() const { return m_fd >= 0; }
    int Get() const { return m_fd; }
    // Gives the descriptor up without closing it.
    int Release();
    // False (LastError set) when the system reports that written data may be lost.
    bool Close();

private:
    int m_fd = -1;
};

// How OpenFile treats the path. Every open keeps the descriptor from child processes and
// never waits: a FIFO without a reader or writer fails or opens at once instead of hanging.
enum class OpenMode {
    Read, // an existing file, for reading
    Write, // an existing file, for writing
    ReadWriteOrCreate, // for reading and writing, made when missing
    ReadWrite, // an existing file, for reading and writing
    CreateNew, // for reading and writing, made here and now: fails (EEXIST) when anything has the name
};
// Opens path, as written; refuseLinks fails (ELOOP) when the last component is a link.
// A closed handle (LastError set) on failure.
FileHandle OpenFile(const std::string& path, OpenMode mode, bool refuseLinks, unsigned permissions = 0666);
// The status of an open file; nullopt (LastError set) when the system cannot tell.
std::optional<FileStatus> StatusOfOpenFile(int fd);
// Reads at most size bytes at the current offset. The count read, 0 at the end, -1
// (LastError set) on failure; an interrupted call is repeated.
std::int64_t ReadSome(int fd, void* buffer, std::size_t size);
// Writes all of data, going on after short writes and interrupted calls.
bool WriteAll(int fd, const void* data, std::size_t size);
// Moves the offset to the given one from the start.
bool SeekTo(int fd, std::uint64_t offset);
// The offset from the start; nullopt (LastError set) when the file has none.
std::optional<std::uint64_t> CurrentOffset(int fd);
// Cuts or extends the file to length bytes.
bool SetFileLength(int fd, std::uint64_t length);
// Waits until the file's data and size are on the disk.
bool SyncFile(int fd);
// Starts writing a range of the file out without waiting; a hint, where the system has it.
void StartWriteOut(int fd, std::uint64_t offset, std::uint64_t length);
// Takes the advisory lock of the whole file without waiting; false when another holds it.
bool TryLockFile(int fd);
void UnlockFile(int fd);

// The size of the file system an open file is on and what of it the user may still fill.
struct SpaceStatus
{
    std::uint64_t total = 0;
    std::uint64_t available = 0;
};
// nullopt when the file system does not tell.
std::optional<SpaceStatus> SpaceOfOpenFile(int fd);

// Gives from the name to, as written, replacing what is there in one step.
bool RenameFile(const std::string& from, const std::string& to);
// Removes the name, as written, whatever its attributes; a link goes, not what it names.
bool RemoveFile(const std::string& path);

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
