#pragma once

// Small POSIX helpers that the platform's own files share; not part of its interface.

#include "platform/Platform.h"

#include <cerrno>
#include <cstddef>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::posix {

// The folder part of a path: "." for a bare name, "/" for a file in the root.
inline std::string FolderOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

// Opens path as open does; only a name that is not there as written needs the search of
// its folders ignoring case.
inline int OpenIgnoringCase(const std::string& path, int flags)
{
    const int fd = ::open(path.c_str(), flags);
    if (fd >= 0 || (errno != ENOENT && errno != ENOTDIR))
        return fd;
    return ::open(ResolvePath(path).c_str(), flags);
}

// Writes all of data, going on after short writes and interrupted calls.
inline bool WriteAll(int fd, const char* data, std::size_t size)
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

// 0 when a file may replace what st describes (nothing, for nullptr), else why not: a
// folder or any other kind of file but a plain one (EISDIR), a read-only file (EACCES), or
// anything when nothing may be replaced (EEXIST). A link is replaced, whatever it points at.
inline int Refusal(const struct stat* st, bool exclusive)
{
    if (!st)
        return 0;
    if (exclusive)
        return EEXIST;
    if (S_ISLNK(st->st_mode))
        return 0;
    if (!S_ISREG(st->st_mode))
        return EISDIR;
    if ((st->st_mode & S_IWUSR) == 0)
        return EACCES;
    return 0;
}

// Refusal for what is at target now, the path as written.
inline int TargetRefusal(const std::string& target, bool exclusive)
{
    struct stat st
    {
    };
    return Refusal(::lstat(target.c_str(), &st) == 0 ? &st : nullptr, exclusive);
}

// Flushes a folder, so that the renames made in it last through a crash. A failure is
// ignored: the files themselves are complete either way.
inline void FlushFolder(const std::string& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace platform::posix
