#include "core/details/CBinaryFile.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

std::uint64_t CBinaryFile::Decode(const std::uint8_t* p, std::size_t size, bool bigEndian)
{
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < size; ++i) {
        const std::size_t shift = 8 * (bigEndian ? size - 1 - i : i);
        value |= std::uint64_t(p[i]) << shift;
    }
    return value;
}

CBinaryFile::~CBinaryFile()
{
    Close();
}

bool CBinaryFile::Open(const std::string& path)
{
    Close();
    // Non-blocking, so that a named pipe cannot hang the open; regular files ignore it.
    m_fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (m_fd < 0) {
        m_nLastError = errno;
        return false;
    }
    struct stat st
    {
    };
    if (::fstat(m_fd, &st) != 0) {
        m_nLastError = errno;
        Close();
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        m_nLastError = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        Close();
        return false;
    }
    m_nSize = static_cast<std::uint64_t>(st.st_size);
    m_nLastError = 0;
    return true;
}

void CBinaryFile::Close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_nSize = 0;
}

bool CBinaryFile::Contains(std::uint64_t offset, std::uint64_t size) const
{
    return offset <= m_nSize && size <= m_nSize - offset;
}

bool CBinaryFile::Read(std::uint64_t offset, void* pBuffer, std::size_t size)
{
    if (m_fd < 0 || !Contains(offset, size))
        return false;
    auto* p = static_cast<char*>(pBuffer);
    while (size > 0) {
        const ssize_t n = ::pread(m_fd, p, size, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // The file shrank under us, or the device failed.
            m_nLastError = n < 0 ? errno : EIO;
            return false;
        }
        p += n;
        offset += static_cast<std::uint64_t>(n);
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool CBinaryFile::Read(std::uint64_t offset, std::size_t size, std::vector<std::uint8_t>& bytes)
{
    if (!Contains(offset, size))
        return false;
    bytes.resize(size);
    return Read(offset, bytes.data(), size);
}

bool CBinaryFile::ReadU16(std::uint64_t offset, std::uint16_t& value, bool bigEndian)
{
    std::uint8_t b[2];
    if (!Read(offset, b, sizeof b))
        return false;
    value = static_cast<std::uint16_t>(Decode(b, sizeof b, bigEndian));
    return true;
}

bool CBinaryFile::ReadU32(std::uint64_t offset, std::uint32_t& value, bool bigEndian)
{
    std::uint8_t b[4];
    if (!Read(offset, b, sizeof b))
        return false;
    value = static_cast<std::uint32_t>(Decode(b, sizeof b, bigEndian));
    return true;
}

bool CBinaryFile::ReadU64(std::uint64_t offset, std::uint64_t& value, bool bigEndian)
{
    std::uint8_t b[8];
    if (!Read(offset, b, sizeof b))
        return false;
    value = Decode(b, sizeof b, bigEndian);
    return true;
}
