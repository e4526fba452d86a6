/*
 * Reads bytes at given offsets from one open file and turns them into integers of either byte
 * order. Opening stores a descriptor and the file's size; each read checks its range against that
 * size before the platform call, so an open must succeed first. The integer readers fetch a few
 * raw bytes and leave the byte order to the decoder.
 */
#include "core/details/CBinaryFile.h"

#include "platform/Platform.h"

std::uint64_t CBinaryFile::Decode(const std::uint8_t* p, std::size_t size, bool bigEndian)
{
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < size; ++i) {
        const std::size_t shift = 8 * (bigEndian ? size - 1 - i : i);
        // For the bytes 12 34, big-endian shifts by 8 and then 0, giving 0x1234; little-endian
        // gives 0x3412. A size above 8 would shift past the 64-bit value.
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
    m_fd = platform::OpenFileForReading(path, m_nSize);
    m_nLastError = m_fd < 0 ? platform::LastError() : 0;
    return m_fd >= 0;
}

void CBinaryFile::Close()
{
    platform::CloseFile(m_fd);
    m_fd = -1;
    m_nSize = 0;
}

bool CBinaryFile::Contains(std::uint64_t offset, std::uint64_t size) const
{
    // Written as a subtraction because offset + size could wrap round. In a 100-byte file, offset
    // 90 with size 20 fails, as only 10 bytes remain.
    return offset <= m_nSize && size <= m_nSize - offset;
}

bool CBinaryFile::Read(std::uint64_t offset, void* pBuffer, std::size_t size)
{
    if (m_fd < 0 || !Contains(offset, size))
        return false;
    if (!platform::ReadFileAt(m_fd, offset, pBuffer, size)) {
        m_nLastError = platform::LastError();
        return false;
    }
    return true;
}

bool CBinaryFile::Read(std::uint64_t offset, std::size_t size, std::vector<std::uint8_t>& bytes)
{
    // Checked before the resize, so a huge size from a damaged file allocates nothing and leaves
    // bytes unchanged.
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
