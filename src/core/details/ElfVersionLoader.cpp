/*
 * Locates a named section in an ELF file and passes its range on to the shared version block
 * reader. The file header is read first, because it settles the field widths, the byte order and
 * the place of the section headers. The whole header table is then loaded into memory, and the
 * search compares each section's name with the one wanted. Names are fetched from the file through
 * the name table section as the search goes.
 */
#include "core/details/ElfVersionLoader.h"

#include "core/details/CBinaryFile.h"
#include "core/details/VersionBlockLoader.h"
#include "core/details/VersionInfoLayout.h"

#include <cstring>

namespace {

constexpr std::uint8_t kClass32 = 1;
constexpr std::uint8_t kClass64 = 2;
constexpr std::uint8_t kDataLittle = 1;
constexpr std::uint8_t kDataBig = 2;
constexpr std::uint32_t kSectionNoBits = 8; // SHT_NOBITS: no contents in the file
constexpr std::uint16_t kExtendedIndex = 0xFFFF; // SHN_XINDEX
// More headers than any real program has; the table is read into memory at once.
constexpr std::uint64_t kMaxSectionTableSize = std::uint64_t(16) * 1024 * 1024;

// The header fields the search needs, widened so that 32- and 64-bit files share the same code.
struct SectionHeader
{
    std::uint32_t nName = 0;
    std::uint32_t nType = 0;
    std::uint64_t nOffset = 0;
    std::uint64_t nSize = 0;
    std::uint32_t nLink = 0;
};

class ElfImage final
{
public:
    explicit ElfImage(CBinaryFile& file)
        : m_file(file)
    {
    }

    bool ReadHeader();
    bool ReadSection(std::uint64_t index, SectionHeader& header);
    bool FindSection(const char* name, SectionHeader& header);

private:
    CBinaryFile& m_file;
    bool m_b64 = false;
    bool m_bBigEndian = false;
    std::uint64_t m_nSectionTable = 0;
    std::uint16_t m_nEntrySize = 0;
    std::uint64_t m_nSectionCount = 0;
    std::uint32_t m_nNameTable = 0;
    std::vector<std::uint8_t> m_table; // the section headers
};

bool ElfImage::ReadHeader()
{
    std::uint8_t ident[16];
    if (!m_file.Read(0, ident, sizeof ident))
        return false;
    // Class and byte order come first because every later offset and number depends on them. The
    // magic is not looked at here; IsElfFile tests it.
    if ((ident[4] != kClass32 && ident[4] != kClass64) || (ident[5] != kDataLittle && ident[5] != kDataBig))
        return false;
    m_b64 = ident[4] == kClass64;
    m_bBigEndian = ident[5] == kDataBig;

    std::uint16_t count = 0;
    std::uint16_t nameIndex = 0;
    bool ok = false;
    if (m_b64) {
        ok = m_file.ReadU64(0x28, m_nSectionTable, m_bBigEndian) && m_file.ReadU16(0x3A, m_nEntrySize, m_bBigEndian)
            && m_file.ReadU16(0x3C, count, m_bBigEndian) && m_file.ReadU16(0x3E, nameIndex, m_bBigEndian);
    } else {
        std::uint32_t table = 0;
        ok = m_file.ReadU32(0x20, table, m_bBigEndian) && m_file.ReadU16(0x2E, m_nEntrySize, m_bBigEndian)
            && m_file.ReadU16(0x30, count, m_bBigEndian) && m_file.ReadU16(0x32, nameIndex, m_bBigEndian);
        m_nSectionTable = table;
    }
    // Headers may be larger than the known layout, and the stated size is then the step between
    // them. Smaller ones are refused, since ReadSection copies a full 64 or 40 bytes; this also
    // keeps the division below from dividing by zero.
    if (!ok || m_nSectionTable == 0 || m_nEntrySize < (m_b64 ? 64 : 40))
        return false;

    // Files with very many sections keep the count and the name table's index in section 0.
    m_nSectionCount = count;
    SectionHeader first;
    if (count == 0 || nameIndex == kExtendedIndex) {
        // ReadSection refuses any index at or above the count, so a provisional count of 1 lets
        // section 0 through.
        m_nSectionCount = 1;
        if (!ReadSection(0, first))
            return false;
        if (count == 0)
            m_nSectionCount = first.nSize;
    }
    // With 70000 sections, for example, the header holds count 0 and index 0xFFFF, while section 0
    // has 70000 as its size and the real index as its link.
    m_nNameTable = nameIndex == kExtendedIndex ? first.nLink : nameIndex;
    // Every header must lie in the file; this also bounds the loop over them.
    if (m_nSectionCount == 0 || m_nSectionCount > kMaxSectionTableSize / m_nEntrySize
        || m_nNameTable >= m_nSectionCount)
        return false;
    // The limit above keeps this product at 16 MiB or less, which is 262144 headers of 64 bytes,
    // so it cannot overflow.
    return m_file.Read(m_nSectionTable, static_cast<std::size_t>(m_nSectionCount * m_nEntrySize), m_table);
}

bool ElfImage::ReadSection(std::uint64_t index, SectionHeader& header)
{
    if (index >= m_nSectionCount)
        return false;
    std::uint8_t bytes[64];
    const std::size_t size = m_b64 ? 64 : 40;
    // Before the table is loaded only section 0 is read, straight from the file.
    if (m_table.empty()) {
        if (!m_file.Read(m_nSectionTable + index * m_nEntrySize, bytes, size))
            return false;
    } else {
        // Stays inside the table: the index is below the count and each entry is at least as large
        // as the copy.
        std::memcpy(bytes, m_table.data() + index * m_nEntrySize, size);
    }
    auto field = [&](std::size_t offset, std::size_t width) {
        return CBinaryFile::Decode(bytes + offset, width, m_bBigEndian);
    };
    header.nName = static_cast<std::uint32_t>(field(0, 4));
    header.nType = static_cast<std::uint32_t>(field(4, 4));
    // The flags and the address stand between type and offset. They take 8 bytes each in 64-bit
    // files and 4 in 32-bit ones, which puts the offset at 24 or 16.
    if (m_b64) {
        header.nOffset = field(24, 8);
        header.nSize = field(32, 8);
        header.nLink = static_cast<std::uint32_t>(field(40, 4));
    } else {
        header.nOffset = field(16, 4);
        header.nSize = field(20, 4);
        header.nLink = static_cast<std::uint32_t>(field(24, 4));
    }
    return true;
}

bool ElfImage::FindSection(const char* name, SectionHeader& header)
{
    SectionHeader names;
    // The name table has to lie wholly in the file, so adding a name's offset to its start below
    // cannot wrap.
    if (!ReadSection(m_nNameTable, names) || names.nType == kSectionNoBits
        || !m_file.Contains(names.nOffset, names.nSize))
        return false;
    // Comparing the terminator too rules out longer names: a search for ".abc" compares 5 bytes
    // and does not match ".abcd".
    const std::size_t length = std::strlen(name) + 1; // with the terminator
    std::vector<char> candidate(length);
    for (std::uint64_t i = 0; i < m_nSectionCount; ++i) {
        // The caller's header is overwritten on each pass and is meaningful only when the result
        // is true.
        if (!ReadSection(i, header))
            return false;
        // A section whose name starts outside the table, or too near its end to match, is passed
        // over without ending the search.
        if (header.nName >= names.nSize || names.nSize - header.nName < length)
            continue;
        if (m_file.Read(names.nOffset + header.nName, candidate.data(), length)
            && std::memcmp(candidate.data(), name, length) == 0)
            return true;
    }
    return false;
}

} // namespace

bool IsElfFile(CBinaryFile& file)
{
    std::uint8_t magic[4];
    // The literal is split because the E would otherwise be read as another hex digit of the
    // escape.
    return file.Read(0, magic, sizeof magic)
        && std::memcmp(magic,
               "\x7F"
               "ELF",
               4)
        == 0;
}

bool LoadElfVersionBlock(CBinaryFile& file, std::vector<std::uint8_t>& block)
{
    block.clear();
    ElfImage image(file);
    SectionHeader section;
    // A section without contents in the file has an offset that leads to no data of its own, so it
    // counts as no block.
    if (!image.ReadHeader() || !image.FindSection(kVersionSectionName, section) || section.nType == kSectionNoBits
        || section.nSize == 0 || !file.Contains(section.nOffset, section.nSize))
        return false;
    return ReadVersionBlockAt(file, section.nOffset, section.nSize, block);
}
