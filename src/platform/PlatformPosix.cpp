#include "platform/Platform.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

std::string g_argv0;
std::optional<std::string> g_programPathOverride;
std::optional<std::optional<std::string>> g_commonRootOverride;
std::string g_mountTable = "/proc/self/mountinfo";

constexpr std::size_t kMaxOpticalDrives = 22; // the letters D to Y

// The temporary file of a copy: this prefix and mkstemp's six letters or digits.
constexpr char kCopyTempPrefix[] = ".t7copy-";
constexpr std::size_t kCopyTempLetters = 6;
// A copy under way writes its file all the time; one untouched this long is a leftover.
constexpr time_t kLeftoverCopyAgeSeconds = 10 * 60;

bool IsCopyTempName(const char* name)
{
    const std::size_t prefix = sizeof kCopyTempPrefix - 1;
    if (std::strncmp(name, kCopyTempPrefix, prefix) != 0 || std::strlen(name) != prefix + kCopyTempLetters)
        return false;
    for (std::size_t i = prefix; i < prefix + kCopyTempLetters; ++i) {
        const char c = name[i];
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
            return false;
    }
    return true;
}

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

std::string FolderOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

bool WriteAll(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

std::string UnescapeMountField(const std::string& field)
{
    // The mount table writes blanks, tabs, new lines and backslashes as \ooo.
    std::string out;
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size() && field[i + 1] >= '0' && field[i + 1] <= '7'
            && field[i + 2] >= '0' && field[i + 2] <= '7' && field[i + 3] >= '0' && field[i + 3] <= '7') {
            out += static_cast<char>(((field[i + 1] - '0') << 6) | ((field[i + 2] - '0') << 3) | (field[i + 3] - '0'));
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

std::string ProgramPath()
{
    if (g_programPathOverride)
        return *g_programPathOverride;
    char buffer[4096];
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n > 0)
        return std::string(buffer, static_cast<std::size_t>(n));
    return g_argv0;
}

std::optional<std::string> CommonDataRoot()
{
    if (g_commonRootOverride)
        return *g_commonRootOverride;
    struct stat st
    {
    };
    if (::stat("/var/lib", &st) == 0 && S_ISDIR(st.st_mode))
        return std::string("/var/lib");
    return std::nullopt;
}

void OverrideProgramPath(std::optional<std::string> path)
{
    g_programPathOverride = std::move(path);
}

void OverrideCommonDataRoot(std::optional<std::optional<std::string>> root)
{
    g_commonRootOverride = std::move(root);
}

std::string ResolvePath(const std::string& path)
{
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
        const std::size_t end = std::min(path.find('/', pos), path.size());
        const std::string component = path.substr(pos, end - pos);
        const std::string candidate = resolved + component;
        if (!Exists(candidate)) {
            const auto match
                = (component == "." || component == "..") ? std::nullopt : FindEntryIgnoringCase(resolved, component);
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
    if (path.empty())
        return false;
    // O_NONBLOCK keeps a FIFO or device from blocking the probe.
    const int fd = ::open(ResolvePath(path).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat st
    {
    };
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    ::close(fd);
    return regular;
}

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
    // Bits change only on a plain file opened here: a link is left alone (it is deleted
    // or replaced, never followed), so a file elsewhere cannot be made writable through it.
    const std::string resolved = ResolvePath(path);
    int fd = ::open(resolved.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    const bool readable = fd >= 0;
    // A file without read permission is reached through a path descriptor instead.
    if (!readable && errno == EACCES)
        fd = ::open(resolved.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat st
    {
    };
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & S_IWUSR) == 0) {
        const mode_t mode = (st.st_mode & 07777) | S_IWUSR;
        if (readable)
            ::fchmod(fd, mode);
        else
            ::chmod(("/proc/self/fd/" + std::to_string(fd)).c_str(), mode);
    }
    ::close(fd);
}

bool MakeDirectory(const std::string& path)
{
    return !path.empty() && ::mkdir(path.c_str(), 0777) == 0;
}

bool CopyFile(const std::string& src, const std::string& dst, bool failIfExists, const std::atomic<bool>* stop)
{
    const auto stopped = [stop] { return stop && stop->load(std::memory_order_relaxed); };
    const int in = ::open(ResolvePath(src).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (in < 0)
        return false;
    struct stat srcStat
    {
    };
    if (::fstat(in, &srcStat) != 0 || !S_ISREG(srcStat.st_mode)) {
        const int saved = S_ISREG(srcStat.st_mode) ? errno : EISDIR;
        ::close(in);
        errno = saved;
        return false;
    }

    const std::string target = ResolvePath(dst);
    struct stat dstStat
    {
    };
    // A link at the target is replaced by the copy, whatever it points at.
    if (::lstat(target.c_str(), &dstStat) == 0) {
        int refusal = 0;
        if (failIfExists)
            refusal = EEXIST;
        else if (S_ISLNK(dstStat.st_mode))
            refusal = 0;
        else if (!S_ISREG(dstStat.st_mode))
            refusal = EISDIR;
        else if ((dstStat.st_mode & S_IWUSR) == 0)
            refusal = EACCES;
        if (refusal) {
            ::close(in);
            errno = refusal;
            return false;
        }
    }

    std::string temp = FolderOf(target) + "/" + kCopyTempPrefix + std::string(kCopyTempLetters, 'X');
    const int out = ::mkstemp(temp.data());
    if (out < 0) {
        const int saved = errno;
        ::close(in);
        errno = saved;
        return false;
    }

    bool ok = true;
    char buffer[64 * 1024];
    off_t copied = 0;
    for (;;) {
        // A large file takes long: an interrupt is acted on between its blocks.
        if (stopped()) {
            ok = false;
            errno = EINTR;
            break;
        }
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ok = false;
            break;
        }
        if (n == 0)
            break;
        if (!WriteAll(out, buffer, static_cast<std::size_t>(n))) {
            ok = false;
            break;
        }
        copied += n;
    }
    // A source cut short or rewritten while it was read (another program at work, a medium
    // going away) gives no copy: the target keeps the file it had.
    struct stat endStat
    {
    };
    if (ok
        && (::fstat(in, &endStat) != 0 || copied != srcStat.st_size || endStat.st_size != srcStat.st_size
            || endStat.st_mtim.tv_sec != srcStat.st_mtim.tv_sec
            || endStat.st_mtim.tv_nsec != srcStat.st_mtim.tv_nsec)) {
        ok = false;
        errno = EIO;
    }
    if (ok && stopped()) {
        ok = false;
        errno = EINTR;
    }
    if (ok) {
        const struct timespec times[2] = { srcStat.st_atim, srcStat.st_mtim };
        ok = ::fchmod(out, srcStat.st_mode & 07777) == 0 && ::futimens(out, times) == 0 && ::fsync(out) == 0;
    }
    int saved = errno;
    if (::close(out) != 0 && ok) {
        ok = false;
        saved = errno;
    }
    ::close(in);
    if (ok && ::rename(temp.c_str(), target.c_str()) != 0) {
        ok = false;
        saved = errno;
    }
    if (!ok) {
        ::unlink(temp.c_str());
        errno = saved;
    }
    return ok;
}

namespace {

// Removes the regular files of the user's own in folder whose names are chosen and that
// were not modified for ageSeconds; links are not followed.
template <typename Chosen> std::size_t RemoveOldOwnFiles(const std::string& folder, time_t ageSeconds, Chosen chosen)
{
    DIR* dir = ::opendir(ResolvePath(folder).c_str());
    if (!dir)
        return 0;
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
        if (::fstatat(dirFd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) || st.st_uid != user
            || now - st.st_mtime < ageSeconds)
            continue;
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

bool DeleteFile(const std::string& path)
{
    const std::string resolved = ResolvePath(path);
    struct stat st
    {
    };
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
        if (::fnmatch(pattern.c_str(), entry->d_name, FNM_CASEFOLD) != 0)
            continue;
        struct stat st
        {
        };
        if (::fstatat(dirFd, entry->d_name, &st, 0) == 0 && S_ISREG(st.st_mode))
            names.emplace_back(entry->d_name);
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

std::size_t RemoveFilesOlderThan(const std::string& folder, const std::string& pattern, std::int64_t ageSeconds)
{
    return RemoveOldOwnFiles(folder, static_cast<time_t>(ageSeconds),
        [&pattern](const char* name) { return ::fnmatch(pattern.c_str(), name, FNM_CASEFOLD) == 0; });
}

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
        const auto dash = std::find(parts.begin(), parts.end(), "-");
        if (parts.size() < 5 || dash == parts.end() || std::distance(dash, parts.end()) < 3)
            continue;
        const std::string mountPoint = UnescapeMountField(parts[4]);
        const std::string& fsType = *(dash + 1);
        const std::string source = UnescapeMountField(*(dash + 2));
        const bool opticalDevice
            = source.rfind("/dev/sr", 0) == 0 || source.rfind("/dev/scd", 0) == 0 || source.rfind("/dev/cdrom", 0) == 0;
        if (opticalDevice || fsType == "iso9660" || fsType == "udf")
            roots.push_back(mountPoint + "/");
    }
    return roots;
}

void OverrideMountTable(const std::string& mountInfoPath)
{
    g_mountTable = mountInfoPath.empty() ? "/proc/self/mountinfo" : mountInfoPath;
}

std::uint32_t TickCount()
{
    struct timespec now
    {
    };
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    const auto ms = static_cast<std::uint64_t>(now.tv_sec) * 1000u + static_cast<std::uint64_t>(now.tv_nsec) / 1000000u;
    return static_cast<std::uint32_t>(ms);
}

int LastError()
{
    return errno;
}

} // namespace platform
