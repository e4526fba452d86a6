#include "core/download/CDownloadFile.h"

#include "platform/Platform.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool StatPath(const std::string& path, struct stat& st)
{
    return ::stat(path.c_str(), &st) == 0;
}

} // namespace

CDownloadFile::~CDownloadFile()
{
    Close();
}

std::string CDownloadFile::SidePathFor(const std::string& targetPath)
{
    return targetPath + ".part";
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

    struct stat target
    {
    };
    const bool targetExists = StatPath(targetPath, target);
    if (targetExists && S_ISDIR(target.st_mode)) {
        m_nError = EISDIR;
        return false;
    }
    // A read-only target is not replaced, as the file system of the suite's home refuses.
    if (targetExists && platform::IsReadOnly(targetPath)) {
        m_nError = EACCES;
        return false;
    }

    if (resumeFrom == 0) {
        m_fd = ::open(m_strSidePath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        return m_fd >= 0 || Fail();
    }

    struct stat side
    {
    };
    if (!StatPath(m_strSidePath, side)) {
        if (targetExists && S_ISREG(target.st_mode)) {
            if (!SeedFromTarget(std::min<std::uint64_t>(resumeFrom, static_cast<std::uint64_t>(target.st_size))))
                return false;
        }
    }
    if (m_fd < 0) {
        m_fd = ::open(m_strSidePath.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
        if (m_fd < 0)
            return Fail();
    }
    struct stat present
    {
    };
    if (::fstat(m_fd, &present) != 0)
        return Fail();
    // Only bytes that are really there can be resumed from; a gap would corrupt the file.
    resumeFrom = std::min<std::uint64_t>(resumeFrom, static_cast<std::uint64_t>(present.st_size));
    return true;
}

bool CDownloadFile::SeedFromTarget(std::uint64_t length)
{
    const int in = ::open(m_strTargetPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return Fail();
    m_fd = ::open(m_strSidePath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (m_fd < 0) {
        Fail();
        ::close(in);
        return false;
    }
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
        ::unlink(m_strSidePath.c_str());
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
        ::unlink(m_strSidePath.c_str());
        return false;
    }
    if (::rename(m_strSidePath.c_str(), m_strTargetPath.c_str()) != 0) {
        Fail();
        ::unlink(m_strSidePath.c_str());
        return false;
    }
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
        ::unlink(m_strSidePath.c_str());
}
