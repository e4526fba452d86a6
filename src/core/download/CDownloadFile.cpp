#include "core/download/CDownloadFile.h"

#include "core/download/DownloadNames.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <limits>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

bool LstatPath(const std::string& path, struct stat& st)
{
    return ::lstat(path.c_str(), &st) == 0;
}

bool IsOwnPlainFile(const struct stat& st)
{
    return S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && st.st_nlink == 1;
}

// Longer validators are no servers' ETags or dates.
constexpr std::size_t kMaxValidatorLength = 512;

} // namespace

CDownloadFile::~CDownloadFile()
{
    Close();
}

std::string CDownloadFile::SidePathFor(const std::string& targetPath)
{
    return targetPath + ".part";
}

std::string CDownloadFile::ValidatorPathFor(const std::string& targetPath)
{
    return SidePathFor(targetPath) + ".validator";
}

void CDownloadFile::RemoveSideFiles(const std::string& targetPath)
{
    ::unlink(SidePathFor(targetPath).c_str());
    ::unlink(ValidatorPathFor(targetPath).c_str());
}

bool CDownloadFile::IsUsableValidator(const std::string& validator)
{
    if (validator.empty() || validator.size() > kMaxValidatorLength)
        return false;
    // Nothing that could end the header line or start another one.
    return std::all_of(validator.begin(), validator.end(), [](char c) { return c >= 0x20 && c < 0x7F; });
}

std::string CDownloadFile::ReadValidator() const
{
    struct stat note
    {
    };
    if (!LstatPath(m_strValidatorPath, note) || !IsOwnPlainFile(note))
        return {};
    const std::string validator = ReadFirstLine(m_strValidatorPath);
    return IsUsableValidator(validator) ? validator : std::string();
}

void CDownloadFile::KeepValidator(const std::string& validator)
{
    m_strValidator = IsUsableValidator(validator) ? validator : std::string();
    // A new note is a new file: a link planted at its name is replaced, never followed.
    ::unlink(m_strValidatorPath.c_str());
    if (m_strValidator.empty())
        return;
    const int fd = ::open(m_strValidatorPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0)
        return;
    const std::string line = m_strValidator + "\n";
    // A note cut short is no worse than none: the next run then starts again.
    const bool ok = ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
    ::close(fd);
    if (!ok) {
        ::unlink(m_strValidatorPath.c_str());
        m_strValidator.clear();
    }
}

bool CDownloadFile::Fail()
{
    m_nError = errno;
    return false;
}

bool CDownloadFile::Open(const std::string& targetPath, std::uint64_t& resumeFrom)
{
    Close();
    m_nError = 0;
    m_bCommitted = false;
    m_strTargetPath = targetPath;
    m_strSidePath = SidePathFor(targetPath);
    m_strValidatorPath = ValidatorPathFor(targetPath);
    m_strValidator.clear();

    // A link at the target is replaced by the new file, never followed.
    struct stat target
    {
    };
    const bool targetExists = LstatPath(targetPath, target);
    if (targetExists && S_ISDIR(target.st_mode)) {
        m_nError = EISDIR;
        return false;
    }
    // A read-only target is not replaced, as the file system of the suite's home refuses.
    if (targetExists && S_ISREG(target.st_mode) && (target.st_mode & S_IWUSR) == 0) {
        m_nError = EACCES;
        return false;
    }

    // Unasked, only a side file whose note vouches for its bytes is resumed from (all of
    // them); the target's bytes never are.
    const bool unasked = resumeFrom == 0;
    const std::string validator = ReadValidator();
    if (unasked && !validator.empty())
        resumeFrom = std::numeric_limits<std::uint64_t>::max();
    if (resumeFrom != 0)
        OpenOwnSideFile();
    if (m_fd >= 0) {
        m_strValidator = validator;
    } else {
        if (unasked)
            resumeFrom = 0;
        ::unlink(m_strValidatorPath.c_str());
        // Whatever else is there goes: the body must land in a file of this run's making.
        if (::unlink(m_strSidePath.c_str()) != 0 && errno != ENOENT)
            return Fail();
        m_fd = ::open(m_strSidePath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (m_fd < 0)
            return Fail();
        if (resumeFrom != 0 && targetExists && S_ISREG(target.st_mode)) {
            if (!SeedFromTarget(std::min<std::uint64_t>(resumeFrom, static_cast<std::uint64_t>(target.st_size)))) {
                Discard();
                return false;
            }
        }
    }
    struct stat present
    {
    };
    if (::fstat(m_fd, &present) != 0)
        return Fail();
    // Only bytes that are really there can be resumed from; a gap would corrupt the file.
    resumeFrom = std::min<std::uint64_t>(resumeFrom, static_cast<std::uint64_t>(present.st_size));
    if (resumeFrom == 0)
        m_strValidator.clear();
    return true;
}

void CDownloadFile::OpenOwnSideFile()
{
    // Only a plain file of the user's own with no other name is resumed from: anything
    // else (a link, a FIFO, a file planted by someone else) could lead the body elsewhere.
    struct stat side
    {
    };
    if (!LstatPath(m_strSidePath, side) || !IsOwnPlainFile(side))
        return;
    const int fd = ::open(m_strSidePath.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat opened
    {
    };
    // The name may have been swapped between the look and the open.
    if (::fstat(fd, &opened) != 0 || !IsOwnPlainFile(opened) || opened.st_dev != side.st_dev
        || opened.st_ino != side.st_ino) {
        ::close(fd);
        return;
    }
    m_fd = fd;
}

bool CDownloadFile::SeedFromTarget(std::uint64_t length)
{
    const int in = ::open(m_strTargetPath.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (in < 0)
        return Fail();
    std::vector<char> buffer(64 * 1024);
    while (length > 0) {
        const ssize_t got = ::read(in, buffer.data(), std::min<std::uint64_t>(length, buffer.size()));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        if (!Write(buffer.data(), static_cast<std::size_t>(got))) {
            ::close(in);
            return false;
        }
        length -= static_cast<std::uint64_t>(got);
    }
    ::close(in);
    return true;
}

bool CDownloadFile::SeekAndSetLength(std::uint64_t offset)
{
    if (m_fd < 0) {
        m_nError = EBADF;
        return false;
    }
    if (::lseek(m_fd, static_cast<off_t>(offset), SEEK_SET) < 0)
        return Fail();
    if (::ftruncate(m_fd, static_cast<off_t>(offset)) != 0)
        return Fail();
    return true;
}

bool CDownloadFile::Write(const char* data, std::size_t size)
{
    if (m_fd < 0) {
        m_nError = EBADF;
        return false;
    }
    while (size > 0) {
        const ssize_t written = ::write(m_fd, data, size);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return Fail();
        }
        data += written;
        size -= static_cast<std::size_t>(written);
        m_nUnflushed += static_cast<std::uint64_t>(written);
    }
#ifdef __linux__
    // Start writing the data out while more arrives, so that the sync before the
    // commit has little left to do.
    if (m_nUnflushed >= kFlushChunk) {
        const off_t end = ::lseek(m_fd, 0, SEEK_CUR);
        if (end > 0) {
            const off_t start = end - static_cast<off_t>(m_nUnflushed);
            ::sync_file_range(m_fd, start, static_cast<off_t>(m_nUnflushed), SYNC_FILE_RANGE_WRITE);
        }
        m_nUnflushed = 0;
    }
#endif
    return true;
}

std::optional<std::uint64_t> CDownloadFile::GetRoom() const
{
    struct statvfs fs
    {
    };
    if (m_fd < 0 || ::fstatvfs(m_fd, &fs) != 0 || fs.f_frsize == 0)
        return std::nullopt;
    const std::uint64_t size = static_cast<std::uint64_t>(fs.f_blocks) * fs.f_frsize;
    const std::uint64_t free = static_cast<std::uint64_t>(fs.f_bavail) * fs.f_frsize;
    const std::uint64_t margin = std::min(kMaxMargin, size / 64);
    return free > margin ? free - margin : 0;
}

void CDownloadFile::Close()
{
    if (m_fd < 0)
        return;
    struct stat st
    {
    };
    const bool empty = ::fstat(m_fd, &st) == 0 && st.st_size == 0;
    ::close(m_fd);
    m_fd = -1;
    if (empty)
        RemoveSideFiles(m_strTargetPath);
}

bool CDownloadFile::Commit()
{
    if (m_fd < 0) {
        m_nError = EBADF;
        return false;
    }
    // The data must be on disk before the name points at it, or a crash could leave
    // an empty file where the good old one was.
    bool ok = ::fsync(m_fd) == 0;
    if (!ok)
        Fail();
    if (::close(m_fd) != 0 && ok) {
        Fail();
        ok = false;
    }
    m_fd = -1;
    if (!ok) {
        RemoveSideFiles(m_strTargetPath);
        return false;
    }
    if (::rename(m_strSidePath.c_str(), m_strTargetPath.c_str()) != 0) {
        Fail();
        RemoveSideFiles(m_strTargetPath);
        return false;
    }
    ::unlink(m_strValidatorPath.c_str());
    m_bCommitted = true;
    return true;
}

void CDownloadFile::Discard()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_strSidePath.empty())
        RemoveSideFiles(m_strTargetPath);
}
