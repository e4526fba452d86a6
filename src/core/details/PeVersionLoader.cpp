/*
 * Finds the version resource of a PE file and passes its range on to the shared version block
 * reader. The headers give the address of the resource tree and the section list, which turns such
 * memory addresses into file offsets. The tree is then walked through type, name and language down
 * to a data entry. Offsets inside the tree count from its start, but the data entry holds a memory
 * address again, so it goes through the section list a second time.
 */
#include "core/details/PeVersionLoader.h"

#include "core/details/CBinaryFile.h"
#include "core/details/VersionBlockLoader.h"
#include "core/details/VersionInfoLayout.h"
#include "core/text/LittleEndian.h"

#include <algorithm>

namespace {

constexpr std::uint32_t kPeSignature = 0x00004550; // "PE\0\0"
constexpr std::uint16_t kMagicPe32 = 0x10B;
constexpr std::uint16_t kMagicPe32Plus = 0x20B;
constexpr std::uint32_t kResourceDirectoryIndex = 2;
constexpr std::uint32_t kSectionHeaderSize = 40;
constexpr std::uint32_t kDirectoryHeaderSize = 16;
constexpr std::uint32_t kDirectoryEntrySize = 8;
constexpr std::uint32_t kDataEntrySize = 16;
constexpr std::uint32_t kSubdirectoryFlag = 0x80000000;

struct Section
{
    std::uint32_t nVirtualAddress = 0;
    std::uint32_t nExtent = 0; // bytes of the section that the file holds
    std::uint32_t nRawOffset = 0;
};

// The parts of a PE image the resource lookup needs.
class PeImage final
{
public:
    explicit PeImage(CBinaryFile& file)
        : m_file(file)
    {
    }

    bool ReadHeaders(std::uint32_t& resourceRva);
    // The file offset of [rva, rva + size) when one section's data in the file holds it all;
    // available receives how many bytes of that section follow rva.
    bool MapRva(std::uint32_t rva, std::uint32_t size, std::uint64_t& offset, std::uint32_t& available) const;

private:
    CBinaryFile& m_file;
    std::vector<Section> m_sections;
};

bool PeImage::ReadHeaders(std::uint32_t& resourceRva)
{
    std::uint32_t peOffset = 0;
    std::uint32_t signature = 0;
    if (!m_file.ReadU32(0x3C, peOffset) || !m_file.ReadU32(peOffset, signature) || signature != kPeSignature)
        return false;

    // Held in 64 bits so that a header offset near 4 GiB does not wrap when the field offsets are
    // added.
    const std::uint64_t coff = std::uint64_t(peOffset) + 4;
    std::uint16_t sectionCount = 0;
    std::uint16_t optionalSize = 0;
    std::uint16_t magic = 0;
    const std::uint64_t optional = coff + 20;
    if (!m_file.ReadU16(coff + 2, sectionCount) || !m_file.ReadU16(coff + 16, optionalSize)
        || !m_file.ReadU16(optional, magic))
        return false;

    // Position of the directory count in the optional header. The 64-bit form has wider fields
    // before it, so everything from here on lies 16 bytes further.
    std::uint32_t countOffset = 0;
    if (magic == kMagicPe32)
        countOffset = 92;
    else if (magic == kMagicPe32Plus)
        countOffset = 108;
    else
        return false;
    const std::uint32_t directories = countOffset + 4;
    // Directory entries take 8 bytes, which puts the resource entry at 112 for PE32 and at 128 for
    // PE32+.
    const std::uint32_t resourceEntry = directories + 8 * kResourceDirectoryIndex;
    std::uint32_t directoryCount = 0;
    // The optional header must reach past the entry, and the count must be at least 3 for index 2
    // to exist. An address of 0 means that the file has no resources.
    if (optionalSize < resourceEntry + 8 || !m_file.ReadU32(optional + countOffset, directoryCount)
        || directoryCount <= kResourceDirectoryIndex || !m_file.ReadU32(optional + resourceEntry, resourceRva)
        || resourceRva == 0)
        return false;

    std::vector<std::uint8_t> table;
    // The section table starts where the optional header ends by its stated size, so that size is
    // used here and not a fixed one.
    if (!m_file.Read(optional + optionalSize, std::size_t(sectionCount) * kSectionHeaderSize, table))
        return false;
    m_sections.clear();
    for (std::size_t i = 0; i < sectionCount; ++i) {
        const std::uint8_t* p = table.data() + i * kSectionHeaderSize;
        // With 0x200 raw bytes, a virtual size of 0x1F4 gives an extent of 0x1F4, and one of
        // 0x1000 gives 0x200.
        const std::uint32_t virtualSize = le::Read32(p + 8);
        const std::uint32_t rawSize = le::Read32(p + 16);
        Section section;
        section.nVirtualAddress = le::Read32(p + 12);
        section.nRawOffset = le::Read32(p + 20);
        // Only the bytes that are both in the file and mapped belong to the section; some
        // linkers leave the virtual size 0.
        section.nExtent = virtualSize != 0 ? std::min(rawSize, virtualSize) : rawSize;
        m_sections.push_back(section);
    }
    return true;
}

bool PeImage::MapRva(std::uint32_t rva, std::uint32_t size, std::uint64_t& offset, std::uint32_t& available) const
{
    for (const Section& section : m_sections) {
        // Subtracting avoids the sum of address and extent, which could wrap in 32 bits; the first
        // test keeps the difference from going below zero.
        if (rva < section.nVirtualAddress || rva - section.nVirtualAddress >= section.nExtent)
            continue;
        // For a section at address 0x3000 with extent 0x800 and raw offset 0x1200, the address
        // 0x3010 gives delta 0x10, file offset 0x1210 and 0x7F0 bytes available.
        const std::uint32_t delta = rva - section.nVirtualAddress;
        available = section.nExtent - delta;
        // The first section that holds the address decides; a range running past its end is not
        // continued in the next one.
        if (size > available)
            return false;
        offset = std::uint64_t(section.nRawOffset) + delta;
        // The extent comes from the section header and may claim more than the file has, so the
        // file's real size is checked as well.
        return m_file.Contains(offset, size);
    }
    return false;
}

// The resource tree, read within the bytes of its section.
class ResourceTree final
{
public:
    ResourceTree(CBinaryFile& file, std::uint64_t base, std::uint32_t extent)
        : m_file(file)
        , m_nBase(base)
        , m_nExtent(extent)
    {
    }

    // The entries (name, offset-to-data pairs) of the directory at offset.
    bool ReadEntries(std::uint32_t offset, std::vector<std::uint8_t>& entries, std::uint32_t& count)
    {
        std::vector<std::uint8_t> header;
        if (!ReadAt(offset, kDirectoryHeaderSize, header))
            return false;
        // Named and numbered entries are counted separately but stored in one run. With 1 named
        // and 3 numbered, count is 4 and 32 bytes are read.
        count = std::uint32_t(le::Read16(header.data() + 12)) + le::Read16(header.data() + 14);
        return ReadAt(
            std::uint64_t(offset) + kDirectoryHeaderSize, std::uint64_t(count) * kDirectoryEntrySize, entries);
    }

    bool ReadAt(std::uint64_t offset, std::uint64_t size, std::vector<std::uint8_t>& bytes)
    {
        // Bounds the read by the section, which is tighter than the file check made in Read.
        if (offset > m_nExtent || size > m_nExtent - offset)
            return false;
        return m_file.Read(m_nBase + offset, static_cast<std::size_t>(size), bytes);
    }

private:
    CBinaryFile& m_file;
    std::uint64_t m_nBase;
    std::uint32_t m_nExtent;
};

} // namespace

bool IsPeFile(CBinaryFile& file)
{
    std::uint16_t magic = 0;
    // The bytes "MZ", read as a little-endian number.
    return file.ReadU16(0, magic) && magic == 0x5A4D;
}

bool LoadPeVersionBlock(CBinaryFile& file, std::vector<std::uint8_t>& block)
{
    block.clear();
    PeImage image(file);
    std::uint32_t resourceRva = 0;
    std::uint64_t resourceBase = 0;
    std::uint32_t extent = 0;
    // A size of 0 asks only where the tree starts and how many bytes of its section follow; that
    // remainder becomes the limit for all reads in the tree.
    if (!image.ReadHeaders(resourceRva) || !image.MapRva(resourceRva, 0, resourceBase, extent))
        return false;
    ResourceTree tree(file, resourceBase, extent);

    // Level 1: the type RT_VERSION among the numbered entries.
    std::vector<std::uint8_t> entries;
    std::uint32_t count = 0;
    if (!tree.ReadEntries(0, entries, count))
        return false;
    std::uint32_t next = 0;
    bool found = false;
    for (std::uint32_t i = 0; i < count && !found; ++i) {
        const std::uint8_t* entry = entries.data() + i * kDirectoryEntrySize;
        // Named entries have the top bit set in this field, so they cannot equal a plain type
        // number.
        if (le::Read32(entry) == kResourceTypeVersion) {
            next = le::Read32(entry + 4);
            found = true;
        }
    }
    // Levels 2 and 3: the first name, then its first language. Each level must be of the
    // kind expected there, so a directory that points back at itself ends the walk.
    for (int level = 2; found && level <= 3; ++level) {
        // The top bit marks a subdirectory and the remaining bits are its offset: 0x80000030 means
        // the directory at 0x30. The test for an empty directory has to come before the first
        // entry is read below.
        if (!(next & kSubdirectoryFlag) || !tree.ReadEntries(next & ~kSubdirectoryFlag, entries, count) || count == 0)
            return false;
        next = le::Read32(entries.data() + 4);
    }
    // After the language level the value must be a plain offset to a data entry; a further
    // directory is refused.
    if (!found || (next & kSubdirectoryFlag))
        return false;

    std::vector<std::uint8_t> dataEntry;
    if (!tree.ReadAt(next, kDataEntrySize, dataEntry))
        return false;
    // The data's address is relative to the image, not to the tree, and may lie in another
    // section.
    const std::uint32_t dataRva = le::Read32(dataEntry.data());
    const std::uint32_t dataSize = le::Read32(dataEntry.data() + 4);
    std::uint64_t dataOffset = 0;
    std::uint32_t available = 0;
    // MapRva accepts the range only if one section and the file hold all of it, so the size is
    // already checked when the block is read.
    if (dataSize == 0 || !image.MapRva(dataRva, dataSize, dataOffset, available))
        return false;
    return ReadVersionBlockAt(file, dataOffset, dataSize, block);
}
