#pragma once

// Read-only access to the bytes of one regular file by offset, for the loaders of version
// blocks: every read is checked against the file's size, so offsets and sizes taken from a
// damaged file cannot lead outside it. Errors are kept as errno values.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class CBinaryFile final
{
public:
    CBinaryFile() = default;
    ~CBinaryFile();
    CBinaryFile(const CBinaryFile&) = delete;
    CBinaryFile& operator=(const CBinaryFile&) = delete;

    // Opens a regular file; anything else (a folder, a device, a pipe) is refused.
    bool Open(const std::string& path);
    void Close();

    std::uint64_t GetSize() const { return m_nSize; }
    // The errno of the last failure (EISDIR or EINVAL for files that are not regular).
    int GetLastError() const { return m_nLastError; }

    // True when [offset, offset + size) lies inside the file.
    bool Contains(std::uint64_t offset, std::uint64_t size) const;

    // Reads exactly size bytes at offset; false when they are not all inside the file.
    bool Read(std::uint64_t offset, void* pBuffer, std::size_t size);
    bool Read(std::uint64_t offset, std::size_t size, std::vector<std::uint8_t>& bytes);

    // Unsigned integers at offset, little-endian unless bigEndian is set.
    bool ReadU16(std::uint64_t offset, std::uint16_t& value, bool bigEndian = false);
    bool ReadU32(std::uint64_t offset, std::uint32_t& value, bool bigEndian = false);
    bool ReadU64(std::uint64_t offset, std::uint64_t& value, bool bigEndian = false);

    // An unsigned integer of size bytes (at most 8) already read into memory.
    static std::uint64_t Decode(const std::uint8_t* p, std::size_t size, bool bigEndian);

private:
    int m_fd = -1;
    std::uint64_t m_nSize = 0;
    int m_nLastError = 0;
};
