/*
 * Implements the platform layer on POSIX and Linux calls: locating the program and its data,
 * looking up paths, reading, writing, copying and deleting files, and finding mounted optical
 * discs. Some functions pass their path through ResolvePath, which tolerates a different ASCII
 * case, while others, such as StatusOf, OpenFile and RenameFile, take it exactly as written. Many
 * failures leave their reason in errno, so several functions save it before closing descriptors or
 * building messages. The override setters and SetProgramArgument change variables shared by the
 * whole process without a lock, so they must not run while another thread uses the functions that
 * read them.
 */
#include "platform/Platform.h"

#include "platform/CCopyBatch.h"
#include "platform/CFilePlacement.h"
#include "platform/PosixIo.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace platform {

namespace {

std::string g_argv0;
std::optional<std::string> g_programPathOverride;
// The outer optional tells whether an override is set, the inner one what it answers: an override
// holding an empty inner value means that there is no common data root.
std::optional<std::optional<std::string>> g_commonRootOverride;
std::string g_mountTable = "/proc/self/mountinfo";

constexpr std::size_t kMaxOpticalDrives = 22; // the letters D to Y

// A copy under way writes its file all the time; one untouched this long is a leftover.
constexpr time_t kLeftoverCopyAgeSeconds = 10 * 60;

// RemoveLeftoverCopies deletes by this test, so it is strict: the prefix, then exactly
// kTempLetters ASCII letters or digits and nothing after them.
bool IsCopyTempName(const char* name)
{
    // The size of the array counts its terminating zero, which is not part of the name.
    const std::size_t prefix = sizeof CCopyBatch::kTempPrefix - 1;
    if (std::strncmp(name, CCopyBatch::kTempPrefix, prefix) != 0
        || std::strlen(name) != prefix + CCopyBatch::kTempLetters)
        return false;
    for (std::size_t i = prefix; i < prefix + CCopyBatch::kTempLetters; ++i) {
        const char c = name[i];
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
            return false;
    }
    return true;
}

// Only A to Z are folded. Bytes of accented letters in UTF-8 must match exactly, so "Ä" and "ä"
// stay different names.
bool EqualsIgnoringAsciiCase(const std::string& a, const char* b)
{
    const std::size_t n = std::strlen(b);
    if (a.size() != n)
        return false;
    for (std::size_t i = 0; i < n; ++i) {
        auto lower = [](unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + 32 : c; };
        if (lower(static_cast<unsigned char>(a[i])) != lower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

// Follows links, so a link whose target is gone counts as missing, as does a path whose folders
// may not be searched.
bool Exists(const std::string& path)
{
    struct stat st
    {
    };
    return ::stat(path.c_str(), &st) == 0;
}

// The entry of folder whose name equals name ignoring ASCII case; exact matches win.
std::optional<std::string> FindEntryIgnoringCase(const std::string& folder, const std::string& name)
{
    // ResolvePath passes an empty folder for the first component of a relative path, which means
    // the current folder.
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir)
        return std::nullopt;
    std::optional<std::string> found;
    while (const dirent* entry = ::readdir(dir)) {
        if (EqualsIgnoringAsciiCase(name, entry->d_name)) {
            // Several entries may differ only in case; take the first in name order so
            // the choice does not depend on the directory's internal order.
            if (!found || std::strcmp(entry->d_name, found->c_str()) < 0)
                found = entry->d_name;
        }
    }
    ::closedir(dir);
    return found;
}

using posix::FolderOf;
using posix::WriteAll;

// A socket matches none of the tests below, so its kind keeps the value a new FileStatus starts
// with.
FileStatus ToFileStatus(const struct stat& st)
{
    FileStatus status;
    if (S_ISREG(st.st_mode))
        status.kind = FileStatus::Kind::Regular;
    else if (S_ISDIR(st.st_mode))
        status.kind = FileStatus::Kind::Folder;
    else if (S_ISLNK(st.st_mode))
        status.kind = FileStatus::Kind::Link;
    else if (S_ISFIFO(st.st_mode))
        status.kind = FileStatus::Kind::Pipe;
    else if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode))
        status.kind = FileStatus::Kind::Device;
    // Drops the file type and keeps the permission, set-user, set-group and sticky bits: 0100644
    // becomes 0644.
    status.permissions = st.st_mode & 07777;
    status.owner = st.st_uid;
    status.group = st.st_gid;
    status.size = static_cast<std::uint64_t>(st.st_size);
    status.modifiedSeconds = st.st_mtim.tv_sec;
    status.modifiedNanoseconds = static_cast<std::int32_t>(st.st_mtim.tv_nsec);
    status.changedSeconds = st.st_ctim.tv_sec;
    status.changedNanoseconds = static_cast<std::int32_t>(st.st_ctim.tv_nsec);
    status.device = st.st_dev;
    status.inode = st.st_ino;
    status.links = static_cast<std::uint64_t>(st.st_nlink);
    return status;
}

// Creates a new file beside target for WriteFileReplacing; -1 with errno when none can be.
int CreateTemporaryBeside(const std::string& folder, const std::string& name, std::string& temp)
{
    // The process number keeps names of different processes apart, the atomic counter those of
    // threads within one process.
    static std::atomic<unsigned> counter { 0 };
    for (int attempt = 0; attempt < 100; ++attempt) {
        // For folder "/a", name "b.txt", process 12 and counter 0 this gives "/a/.b.txt.12-0.tmp".
        temp = folder + "/." + name + "." + std::to_string(::getpid()) + "-" + std::to_string(counter++) + ".tmp";
        // 0666 lets the umask decide for a new file, as creating it directly would.
        const int fd = ::open(temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        // Only a name already taken is worth another try; any other error would most likely meet
        // the next name too, and goes back to the caller in errno.
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

std::string UnescapeMountField(const std::string& field)
{
    // The mount table writes blanks, tabs, new lines and backslashes as \ooo.
    std::string out;
    for (std::size_t i = 0; i < field.size(); ++i) {
        // A backslash without three octal digits after it is copied as it stands; the length test
        // keeps the look-ahead inside the field.
        if (field[i] == '\\' && i + 3 < field.size() && field[i + 1] >= '0' && field[i + 1] <= '7'
            && field[i + 2] >= '0' && field[i + 2] <= '7' && field[i + 3] >= '0' && field[i + 3] <= '7') {
            // Each octal digit gives three bits: "\040" becomes 0 * 64 + 4 * 8 + 0 = 32, a blank.
            out += static_cast<char>(((field[i + 1] - '0') << 6) | ((field[i + 2] - '0') << 3) | (field[i + 3] - '0'));
            // Together with the loop's own step this passes over all four characters of the
            // escape.
            i += 3;
        } else {
            out += field[i];
        }
    }
    return out;
}

} // namespace

void SetProgramArgument(const std::string& argv0)
{
    g_argv0 = argv0;
}

// The override comes first, then the path the kernel reports, and the name the program was started
// with only when the kernel's cannot be read.
std::string ProgramPath()
{
    if (g_programPathOverride)
        return *g_programPathOverride;
    std::string path = ExecutablePath();
    return path.empty() ? g_argv0 : path;
}

std::string ExecutablePath()
{
    char buffer[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer);
    // A path that fills the buffer may have been cut short.
    if (n <= 0 || static_cast<std::size_t>(n) >= sizeof buffer)
        return {};
    // readlink writes no terminating zero, so the string is built from the returned length.
    return std::string(buffer, static_cast<std::size_t>(n));
}

std::optional<std::string> CommonDataRoot()
{
    // The override may itself hold no value, and then the caller is told that no common root
    // exists.
    if (g_commonRootOverride)
        return *g_commonRootOverride;
    struct stat st
    {
    };
    if (::stat("/var/lib", &st) == 0 && S_ISDIR(st.st_mode))
        return std::string("/var/lib");
    return std::nullopt;
}

bool IsSocketDescriptor(int fd)
{
    struct stat st
    {
    };
    return ::fstat(fd, &st) == 0 && S_ISSOCK(st.st_mode);
}

// Puts /dev/null under the same descriptor number, so code that goes on writing to fd needs no
// change. The duplicate does not inherit close-on-exec, so child processes get it as well. If
// /dev/null cannot be opened, fd stays as it was.
void DiscardDescriptorOutput(int fd)
{
    const int devNull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (devNull >= 0) {
        ::dup2(devNull, fd);
        ::close(devNull);
    }
}

void OverrideProgramPath(std::optional<std::string> path)
{
    g_programPathOverride = std::move(path);
}

// No value at all removes the override; a value that holds none makes CommonDataRoot answer that
// there is no root.
void OverrideCommonDataRoot(std::optional<std::optional<std::string>> root)
{
    g_commonRootOverride = std::move(root);
}

// Finds a path whose components may differ from the disk in ASCII case. With "/data/help.chm" on
// disk, "/Data/Help.CHM" is walked as "/", then "Data" matched to "data", then "/", then
// "Help.CHM" matched to "help.chm". When a component has no match the path comes back as written,
// so the result need not exist and the caller's own call reports the error.
std::string ResolvePath(const std::string& path)
{
    // The usual case costs one stat; folders are read only when the name as written is not found.
    if (path.empty() || Exists(path))
        return path;

    // Walk the components, keeping every separator as written (joins are never normalised).
    std::string resolved;
    std::size_t pos = 0;
    while (pos < path.size()) {
        if (path[pos] == '/') {
            resolved += '/';
            ++pos;
            continue;
        }
        // The last component has no slash after it; the search then yields npos, which min cuts to
        // the path's length.
        const std::size_t end = std::min(path.find('/', pos), path.size());
        const std::string component = path.substr(pos, end - pos);
        const std::string candidate = resolved + component;
        // The exact spelling is tried before the folder is searched, so it wins over entries that
        // differ only in case.
        if (!Exists(candidate)) {
            // These two names have no other spelling to look for, so one that fails ends the walk.
            const auto match
                = (component == "." || component == "..") ? std::nullopt : FindEntryIgnoringCase(resolved, component);
            // Returns the whole path as given, not a half-corrected one.
            if (!match)
                return path;
            resolved += *match;
        } else {
            resolved = candidate;
        }
        pos = end;
    }
    return resolved;
}

std::string CurrentFolder()
{
    char buffer[PATH_MAX];
    return ::getcwd(buffer, sizeof buffer) ? std::string(buffer) : std::string();
}

bool PathExists(const std::string& path)
{
    return !path.empty() && Exists(ResolvePath(path));
}

bool FileCanBeOpened(const std::string& path)
{
    return ReadableFileStatus(path).has_value();
}

// Opening the file is the test, so the kernel decides on access instead of a reading of the
// permission bits. The status is then taken from the descriptor and thus belongs to the very file
// that was opened, even if the name is replaced meanwhile. Folders, devices and pipes give no
// value.
std::optional<FileStatus> ReadableFileStatus(const std::string& path)
{
    if (path.empty())
        return std::nullopt;
    // O_NONBLOCK keeps a FIFO or device from blocking the probe.
    const int fd = posix::OpenIgnoringCase(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return std::nullopt;
    struct stat st
    {
    };
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    ::close(fd);
    if (!regular)
        return std::nullopt;
    return ToFileStatus(st);
}

// A cheaper ReadableFileStatus for long listings: a regular file of this user with the owner's
// read bit set is accepted after one stat. Files of other owners, and names that need the search
// ignoring case, take the slower way of opening them.
std::optional<FileStatus> ListedFileStatus(const std::string& path)
{
    // The program never changes its user.
    static const uid_t user = ::geteuid();
    struct stat st
    {
    };
    if (!path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == user
        && (st.st_mode & S_IRUSR) != 0)
        return ToFileStatus(st);
    return ReadableFileStatus(path);
}

// Looks at the owner's write bit alone, not at whether this user may write. A file that cannot be
// examined counts as not read-only.
bool IsReadOnly(const std::string& path)
{
    struct stat st
    {
    };
    if (::stat(ResolvePath(path).c_str(), &st) != 0)
        return false;
    return (st.st_mode & S_IWUSR) == 0;
}

void ClearReadOnlyAttribute(const std::string& path)
{
    // A plain writable file under the name as written, the common case, needs nothing more.
    struct stat st
    {
    };
    if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & S_IWUSR) != 0)
        return;
    // Bits change only on a plain file opened here: a link is left alone (it is deleted
    // or replaced, never followed), so a file elsewhere cannot be made writable through it.
    const std::string resolved = ResolvePath(path);
    // On a link O_NOFOLLOW makes this fail with ELOOP, which is not EACCES, so the second open is
    // not tried and the link stays untouched. O_NONBLOCK keeps a pipe from blocking.
    int fd = ::open(resolved.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    const bool readable = fd >= 0;
    // A file without read permission is reached through a path descriptor instead.
    if (!readable && errno == EACCES)
        fd = ::open(resolved.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return;
    // Checked again on the descriptor, as the name may stand for another file than the one lstat
    // saw.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & S_IWUSR) == 0) {
        // Adds only the owner's write bit and keeps the others: 0444 becomes 0644.
        const mode_t mode = (st.st_mode & 07777) | S_IWUSR;
        // fchmod refuses a descriptor opened with O_PATH, so that case goes through the
        // descriptor's entry in /proc, which still leads to the same file.
        if (readable)
            ::fchmod(fd, mode);
        else
            ::chmod(("/proc/self/fd/" + std::to_string(fd)).c_str(), mode);
    }
    ::close(fd);
}

// Creates one level only. An existing folder also gives false, with EEXIST in errno, and the umask
// takes its bits from permissions.
bool MakeDirectory(const std::string& path, unsigned permissions)
{
    return !path.empty() && ::mkdir(path.c_str(), static_cast<mode_t>(permissions)) == 0;
}

// Copies a single file as a batch of one, so the first result of Commit is this file's error
// number, 0 for success. It is passed on through errno, where LastError finds it.
bool CopyFile(const std::string& src, const std::string& dst, bool failIfExists, const std::atomic<bool>* stop)
{
    CCopyBatch batch;
    if (!batch.Add(src, dst, failIfExists, stop))
        return false;
    const int error = batch.Commit().front();
    if (error != 0)
        errno = error;
    return error == 0;
}

namespace {

// Removes the regular files of the user's own in folder whose names are chosen and that
// were not modified for ageSeconds; links are not followed.
template <typename Chosen> std::size_t RemoveOldOwnFiles(const std::string& folder, time_t ageSeconds, Chosen chosen)
{
    DIR* dir = ::opendir(ResolvePath(folder).c_str());
    if (!dir)
        return 0;
    // The checks and the removal go through the open folder, so they stay in it even if its path
    // is renamed meanwhile. The descriptor belongs to dir and is closed by closedir.
    const int dirFd = ::dirfd(dir);
    const uid_t user = ::geteuid();
    const time_t now = ::time(nullptr);
    std::size_t removed = 0;
    while (const dirent* entry = ::readdir(dir)) {
        if (!chosen(entry->d_name))
            continue;
        struct stat st
        {
        };
        // The age is measured from the last modification: for a limit of 600 seconds a file
        // changed 599 seconds ago stays and one changed 600 seconds ago goes. A time in the future
        // gives a negative age, so such a file stays under any limit from 0 up.
        if (::fstatat(dirFd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) || st.st_uid != user
            || now - st.st_mtime < ageSeconds)
            continue;
        // A file that cannot be removed is passed over and not counted.
        if (::unlinkat(dirFd, entry->d_name, 0) == 0)
            ++removed;
    }
    ::closedir(dir);
    return removed;
}

} // namespace

std::size_t RemoveLeftoverCopies(const std::string& folder)
{
    return RemoveOldOwnFiles(folder, kLeftoverCopyAgeSeconds, [](const char* name) { return IsCopyTempName(name); });
}

// Refuses a read-only file, which unlink alone would remove, since POSIX asks for write permission
// on the folder and not on the file. ClearReadOnlyAttribute has to come first for such a file.
bool DeleteFile(const std::string& path)
{
    const std::string resolved = ResolvePath(path);
    struct stat st
    {
    };
    // Looks at a link itself, so the link is what gets deleted and its target stays.
    if (::lstat(resolved.c_str(), &st) != 0)
        return false;
    if (S_ISDIR(st.st_mode)) {
        errno = EISDIR;
        return false;
    }
    if (S_ISREG(st.st_mode) && (st.st_mode & S_IWUSR) == 0) {
        errno = EACCES;
        return false;
    }
    return ::unlink(resolved.c_str()) == 0;
}

// Returns bare names without the folder. A folder that cannot be opened gives an empty list, just
// like one without matches; ListFolderNames tells the two apart.
std::vector<std::string> ListMatching(const std::string& folder, const std::string& pattern)
{
    std::vector<std::string> names;
    const std::string resolved = ResolvePath(folder);
    DIR* dir = ::opendir(resolved.empty() ? "." : resolved.c_str());
    if (!dir)
        return names;
    const int dirFd = ::dirfd(dir);
    while (const dirent* entry = ::readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
            continue;
        // Without FNM_PERIOD a leading "*" also matches names that begin with a dot.
        if (::fnmatch(pattern.c_str(), entry->d_name, FNM_CASEFOLD) != 0)
            continue;
        // The entry's type comes with the listing on most file systems; a link (followed)
        // or an entry of no told type is looked at.
        bool regular = entry->d_type == DT_REG;
        if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) {
            struct stat st
            {
            };
            // Flag 0 follows links: a link to a regular file is listed under its own name, and one
            // with a missing target is left out.
            regular = ::fstatat(dirFd, entry->d_name, &st, 0) == 0 && S_ISREG(st.st_mode);
        }
        if (regular)
            names.emplace_back(entry->d_name);
    }
    ::closedir(dir);
    // readdir promises no order; sorting by bytes makes the result repeatable.
    std::sort(names.begin(), names.end());
    return names;
}

// Lists entries of every kind, folders included, in the order the directory gives them.
std::optional<std::vector<std::string>> ListFolderNames(const std::string& folder)
{
    const std::string resolved = ResolvePath(folder);
    DIR* dir = ::opendir(resolved.empty() ? "." : resolved.c_str());
    if (!dir)
        return std::nullopt;
    std::vector<std::string> names;
    // readdir returns null both at the end and on an error; only errno tells them apart, so it
    // must be 0 beforehand.
    errno = 0;
    while (const dirent* entry = ::readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            names.emplace_back(entry->d_name);
    }
    // A listing cut short by an error would pass for a folder without those names.
    const bool complete = errno == 0;
    ::closedir(dir);
    if (!complete)
        return std::nullopt;
    return names;
}

// Follows links and does not search ignoring case; LinkStatusOf describes the link itself.
std::optional<FileStatus> StatusOf(const std::string& path)
{
    struct stat st
    {
    };
    if (::stat(path.c_str(), &st) != 0)
        return std::nullopt;
    return ToFileStatus(st);
}

std::optional<FileStatus> LinkStatusOf(const std::string& path)
{
    struct stat st
    {
    };
    if (::lstat(path.c_str(), &st) != 0)
        return std::nullopt;
    return ToFileStatus(st);
}

bool IsFolder(const std::string& path)
{
    const auto status = StatusOf(path);
    return status && status->kind == FileStatus::Kind::Folder;
}

bool IsExecutableFile(const std::string& path)
{
    const auto status = StatusOf(path);
    // The kind is tested as well because folders carry execute bits too. access judges by the real
    // user, not the effective one.
    return status && status->kind == FileStatus::Kind::Regular && ::access(path.c_str(), X_OK) == 0;
}

std::string RealPath(const std::string& path)
{
    // Given no buffer, realpath allocates one that must be freed here. It fails, and the result is
    // empty, when any part of the path does not exist.
    char* real = ::realpath(path.c_str(), nullptr);
    if (!real)
        return {};
    std::string result = real;
    ::free(real);
    return result;
}

// Works on the text alone, so the file need not exist and links are not looked at: "/a/b/../c"
// becomes "/a/c" even where b is a link to elsewhere. On an error the path comes back unchanged.
std::string AbsolutePath(const std::string& path)
{
    if (path.empty())
        return path;
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    if (error)
        return path;
    return absolute.lexically_normal().string();
}

// Opens only regular files: a folder fails with EISDIR, anything else with EINVAL. The caller owns
// the descriptor and ends it with CloseFile. The size is that of the moment of opening, so a later
// read may still meet a shorter file.
int OpenFileForReading(const std::string& path, std::uint64_t& size)
{
    size = 0;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return -1;
    struct stat st
    {
    };
    int error = 0;
    if (::fstat(fd, &st) != 0)
        error = errno;
    else if (!S_ISREG(st.st_mode))
        error = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    if (error != 0) {
        ::close(fd);
        // Set after the close, which could overwrite it.
        errno = error;
        return -1;
    }
    size = static_cast<std::uint64_t>(st.st_size);
    return fd;
}

// Succeeds only when all size bytes were read; after a failure the buffer may be partly filled.
// pread leaves the descriptor's own offset alone, so calls at different offsets do not disturb
// each other.
bool ReadFileAt(int fd, std::uint64_t offset, void* buffer, std::size_t size)
{
    auto* p = static_cast<char*>(buffer);
    while (size > 0) {
        const ssize_t n = ::pread(fd, p, size, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // The file shrank under us, or the device failed.
            if (n == 0)
                errno = EIO;
            return false;
        }
        p += n;
        offset += static_cast<std::uint64_t>(n);
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

void CloseFile(int fd)
{
    if (fd >= 0)
        ::close(fd);
}

// Reads at most limit bytes. A longer file is cut there and still counts as success, so a caller
// who must notice that has to ask for one byte more than it accepts.
bool ReadFile(const std::string& path, std::string& bytes, std::size_t limit)
{
    bytes.clear();
    std::uint64_t size = 0;
    const int fd = path.empty() ? -1 : OpenFileForReading(path, size);
    if (fd < 0)
        return false;
    // The reported size only sets the first reservation. The loop reads until the end or the
    // limit, so a file that has grown, or one under /proc that reports 0, is read as well.
    bytes.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(size, limit)));
    bool ok = true;
    char buffer[64 * 1024];
    while (bytes.size() < limit) {
        // Never asks for more than is left: with a limit of 100000 the first request is for 65536
        // bytes and, if that is filled, the next for 34464.
        const ssize_t n = ::read(fd, buffer, std::min(sizeof buffer, limit - bytes.size()));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    const int saved = errno;
    ::close(fd);
    if (!ok) {
        // A failed read hands out no partial content.
        bytes.clear();
        errno = saved;
    }
    return ok;
}

// Writes the new content in full to a temporary file and only then hands it over to take the place
// of path, so a failed write leaves the old file as it was. The temporary file lies in the same
// folder because a rename cannot cross file systems. On failure both error and errno tell the
// reason.
bool WriteFileReplacing(const std::string& path, std::string_view bytes, std::string& error)
{
    error.clear();
    const std::string folder = FolderOf(path);
    const std::size_t slash = path.rfind('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    std::string temp;
    FileHandle file(CreateTemporaryBeside(folder, name, temp));
    if (!file.IsOpen()) {
        // Saved because building the message may change errno.
        const int saved = errno;
        error = "cannot create a temporary file beside " + path + ": " + std::strerror(saved);
        errno = saved;
        return false;
    }

    bool ok = WriteAll(file.Get(), bytes.data(), bytes.size());
    struct stat old
    {
    };
    // A replaced regular file passes its owner, group and permissions on to the new one. Without
    // an old file, those from the creation stay.
    if (ok && ::stat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
        if ((old.st_uid != ::geteuid() || old.st_gid != ::getegid())
            && ::fchown(file.Get(), old.st_uid, old.st_gid) != 0) {
            // Only a privileged process may keep another owner; the file is still ours to write.
        }
        // Comes after the change of owner, because that may clear the set-user and set-group bits
        // which this puts back.
        ok = ::fchmod(file.Get(), old.st_mode & 07777) == 0;
    }
    const auto fail = [&error, &path](int saved) {
        error = "cannot write " + path + ": " + std::strerror(saved);
        errno = saved;
        return false;
    };
    if (!ok) {
        // Taken before the close and the unlink, either of which could replace the reason for the
        // failed write.
        const int saved = errno;
        file.Close();
        ::unlink(temp.c_str());
        return fail(saved);
    }
    // Ownership of the descriptor moves with the handle, so file must not be used after this. The
    // result is 0 or an error number.
    const int placed = CFilePlacement::PlaceFile(std::move(file), temp, path);
    return placed == 0 || fail(placed);
}

// A name needs to match only one pattern, ignoring case; with no patterns nothing is removed.
std::size_t RemoveFilesOlderThan(
    const std::string& folder, const std::vector<std::string>& patterns, std::int64_t ageSeconds)
{
    return RemoveOldOwnFiles(folder, static_cast<time_t>(ageSeconds), [&patterns](const char* name) {
        return std::any_of(patterns.begin(), patterns.end(),
            [name](const std::string& pattern) { return ::fnmatch(pattern.c_str(), name, FNM_CASEFOLD) == 0; });
    });
}

FileHandle& FileHandle::operator=(FileHandle&& other) noexcept
{
    // Without this test a move onto itself would close the descriptor it is meant to keep.
    if (this != &other) {
        Close();
        m_fd = other.Release();
    }
    return *this;
}

// Hands the descriptor to the caller, who must close it from now on; the handle is left empty and
// its Close does nothing.
int FileHandle::Release()
{
    const int fd = m_fd;
    m_fd = -1;
    return fd;
}

// An empty handle counts as closed without error. The result matters after writing, since some
// file systems report a failed write only at close.
bool FileHandle::Close()
{
    if (m_fd < 0)
        return true;
    // Linux frees the descriptor even when close reports an error: never close it twice.
    const bool ok = ::close(m_fd) == 0;
    m_fd = -1;
    return ok;
}

// None of the modes truncates, so an existing file keeps its content until it is written over or
// cut with SetFileLength. The permissions count only where a file is created, less the umask.
FileHandle OpenFile(const std::string& path, OpenMode mode, bool refuseLinks, unsigned permissions)
{
    int flags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    switch (mode) {
    case OpenMode::Read:
        flags |= O_RDONLY;
        break;
    case OpenMode::Write:
        flags |= O_WRONLY;
        break;
    case OpenMode::ReadWrite:
        flags |= O_RDWR;
        break;
    case OpenMode::ReadWriteOrCreate:
        flags |= O_RDWR | O_CREAT;
        break;
    case OpenMode::CreateNew:
        // O_EXCL makes the call fail when the name is taken, even by a link whose target is
        // missing.
        flags |= O_RDWR | O_CREAT | O_EXCL;
        break;
    }
    // Guards the last component only; links among the folders before it are still followed.
    if (refuseLinks)
        flags |= O_NOFOLLOW;
    if (path.empty()) {
        errno = ENOENT;
        return FileHandle();
    }
    return FileHandle(::open(path.c_str(), flags, static_cast<mode_t>(permissions)));
}

std::optional<FileStatus> StatusOfOpenFile(int fd)
{
    struct stat st
    {
    };
    if (::fstat(fd, &st) != 0)
        return std::nullopt;
    return ToFileStatus(st);
}

// One read, repeated only when a signal interrupts it. It may give fewer bytes than asked for; 0
// means the end of the file and a negative result an error, with errno set.
std::int64_t ReadSome(int fd, void* buffer, std::size_t size)
{
    for (;;) {
        const ssize_t n = ::read(fd, buffer, size);
        if (n >= 0 || errno != EINTR)
            return n;
    }
}

bool WriteAll(int fd, const void* data, std::size_t size)
{
    return posix::WriteAll(fd, static_cast<const char*>(data), size);
}

bool SeekTo(int fd, std::uint64_t offset)
{
    // A larger value would turn negative in the cast to off_t.
    if (offset > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) {
        errno = EINVAL;
        return false;
    }
    return ::lseek(fd, static_cast<off_t>(offset), SEEK_SET) >= 0;
}

std::optional<std::uint64_t> CurrentOffset(int fd)
{
    const off_t offset = ::lseek(fd, 0, SEEK_CUR);
    if (offset < 0)
        return std::nullopt;
    return static_cast<std::uint64_t>(offset);
}

// Shortens or extends the file; an extended part reads as zeros. The descriptor's offset does not
// move, so after shortening it may lie beyond the end.
bool SetFileLength(int fd, std::uint64_t length)
{
    if (length > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) {
        errno = EINVAL;
        return false;
    }
    return ::ftruncate(fd, static_cast<off_t>(length)) == 0;
}

bool SyncFile(int fd)
{
    return ::fsync(fd) == 0;
}

// Asks the kernel to begin writing the range to disk and reports no result. It promises nothing
// about a crash; that takes SyncFile. A length of 0 means everything from offset to the end of the
// file.
void StartWriteOut(int fd, std::uint64_t offset, std::uint64_t length)
{
#ifdef __linux__
    const auto limit = static_cast<std::uint64_t>(std::numeric_limits<off_t>::max());
    // Compares by subtraction because offset + length could overflow: with offset 10 below the
    // limit, a length of 20 is refused since only 10 remain.
    if (offset <= limit && length <= limit - offset)
        ::sync_file_range(fd, static_cast<off_t>(offset), static_cast<off_t>(length), SYNC_FILE_RANGE_WRITE);
#else
    (void)fd;
    (void)offset;
    (void)length;
#endif
}

// False when another holder has the lock, without waiting. The lock belongs to this opening of the
// file, so a second open of it conflicts even within the process. It is advisory: only programs
// that also use flock respect it.
bool TryLockFile(int fd)
{
    return ::flock(fd, LOCK_EX | LOCK_NB) == 0;
}

void UnlockFile(int fd)
{
    ::flock(fd, LOCK_UN);
}

std::optional<SpaceStatus> SpaceOfOpenFile(int fd)
{
    struct statvfs fs
    {
    };
    if (::fstatvfs(fd, &fs) != 0 || fs.f_frsize == 0)
        return std::nullopt;
    SpaceStatus space;
    space.total = static_cast<std::uint64_t>(fs.f_blocks) * fs.f_frsize;
    // f_bavail leaves out the blocks reserved for the superuser, so this can be less than all free
    // space. Block counts are in units of f_frsize: 1000 blocks of 4096 give 4096000 bytes.
    space.available = static_cast<std::uint64_t>(fs.f_bavail) * fs.f_frsize;
    return space;
}

// An existing file at to is replaced without asking. Fails when the two paths lie on different
// file systems.
bool RenameFile(const std::string& from, const std::string& to)
{
    return ::rename(from.c_str(), to.c_str()) == 0;
}

// Takes the name as written and, unlike DeleteFile, does not refuse a read-only file.
bool RemoveFile(const std::string& path)
{
    return ::unlink(path.c_str()) == 0;
}

// Reads the mount table anew on each call, so a disc mounted since the last one is found. Roots
// come in the table's order, each with a slash added; a table that cannot be opened gives none.
std::vector<std::string> OpticalMediaRoots()
{
    std::vector<std::string> roots;
    std::ifstream table(g_mountTable);
    std::string line;
    while (roots.size() < kMaxOpticalDrives && std::getline(table, line)) {
        // id parent major:minor root mount-point options [optional fields] - fstype source super-options
        std::istringstream fields(line);
        std::vector<std::string> parts;
        for (std::string field; fields >> field;)
            parts.push_back(field);
        // The number of optional fields varies, so the type and source are found from the lone
        // dash and not by a fixed position.
        const auto dash = std::find(parts.begin(), parts.end(), "-");
        // At least three parts are needed from the dash on: the dash itself, the type and the
        // source. Shorter lines are skipped, which keeps the reads below in range.
        if (parts.size() < 5 || dash == parts.end() || std::distance(dash, parts.end()) < 3)
            continue;
        const std::string mountPoint = UnescapeMountField(parts[4]);
        const std::string& fsType = *(dash + 1);
        const std::string source = UnescapeMountField(*(dash + 2));
        const bool opticalDevice
            = source.rfind("/dev/sr", 0) == 0 || source.rfind("/dev/scd", 0) == 0 || source.rfind("/dev/cdrom", 0) == 0;
        // The device name finds discs whatever their file system; the type also finds a disc image
        // mounted from a file.
        if (opticalDevice || fsType == "iso9660" || fsType == "udf")
            roots.push_back(mountPoint + "/");
    }
    return roots;
}

void OverrideMountTable(const std::string& mountInfoPath)
{
    g_mountTable = mountInfoPath.empty() ? "/proc/self/mountinfo" : mountInfoPath;
}

// Milliseconds from a clock that setting the system time does not move. The value wraps to 0 after
// 4294967296 ms, about 49.7 days, so compare by unsigned subtraction: from 4294967290 to 4 gives
// 10.
std::uint32_t TickCount()
{
    struct timespec now
    {
    };
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    const auto ms = static_cast<std::uint64_t>(now.tv_sec) * 1000u + static_cast<std::uint64_t>(now.tv_nsec) / 1000000u;
    return static_cast<std::uint32_t>(ms);
}

// Meaningful only straight after a failed call that sets errno, on the same thread; any later
// library call may change it.
int LastError()
{
    return errno;
}

} // namespace platform
