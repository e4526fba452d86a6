/*
 * Loads a BMP stream into two raw blocks, checks them, and writes them out again. Read fills the
 * information block first, because the accessors take their values straight from its bytes, then
 * uses those accessors to validate the header before it allocates the pixel block and builds the
 * palette. A refusal at any point empties the object and leaves only the reason. Write, FileImage
 * and MakePalette do no bounds checks of their own on the blocks; they depend on the limits Read
 * has enforced.
 */
#include "core/controls/CDib.h"

#include "core/text/LittleEndian.h"

#include <cstring>
#include <istream>
#include <limits>
#include <new>
#include <ostream>

namespace {

constexpr std::size_t kFileHeaderSize = 14;
constexpr std::uint16_t kBitmapType = 0x4D42; // "BM"

// Compression values of the information header.
constexpr std::uint32_t kBiRgb = 0;
constexpr std::uint32_t kBiBitfields = 3;
constexpr std::uint32_t kBiAlphaBitfields = 6;

void MakeFileHeader(std::uint8_t* header, std::uint32_t fileSize, std::uint32_t dataOffset)
{
    std::memset(header, 0, kFileHeaderSize);
    le::Write16(header, kBitmapType);
    le::Write32(header + 2, fileSize);
    le::Write32(header + 10, dataOffset);
}

// Zero-filled, or null when the memory is not there: a huge size in a damaged file must
// end in a refusal, not in an exception.
std::unique_ptr<std::uint8_t[]> AllocateZeroed(std::size_t size)
{
    // An empty request still allocates one byte, so null means only that memory ran out.
    return std::unique_ptr<std::uint8_t[]>(new (std::nothrow) std::uint8_t[size == 0 ? 1 : size]());
}

bool ReadExact(std::istream& file, std::uint8_t* buffer, std::size_t size)
{
    if (size == 0)
        return true;
    // The size is about to be cast to the signed streamsize, where a larger value would not fit.
    if (size > static_cast<std::size_t>(std::numeric_limits<std::streamsize>::max()))
        return false;
    file.read(reinterpret_cast<char*>(buffer), static_cast<std::streamsize>(size));
    return static_cast<std::size_t>(file.gcount()) == size;
}

bool WriteAll(std::ostream& file, const std::uint8_t* buffer, std::size_t size)
{
    // Skipping the write for size 0 means the buffer may be null then; the stream's state is still
    // reported.
    if (size != 0)
        file.write(reinterpret_cast<const char*>(buffer), static_cast<std::streamsize>(size));
    return static_cast<bool>(file);
}

// Total length of the stream, or -1 when it cannot say; the position is kept.
std::int64_t StreamLength(std::istream& file)
{
    const std::streampos here = file.tellg();
    if (here < 0)
        return -1;
    file.seekg(0, std::ios::end);
    const std::streampos end = file.tellg();
    file.seekg(here);
    // Tested after both seeks, so a failure to return to the old position also counts as an
    // unknown length.
    if (!file || end < 0)
        return -1;
    return static_cast<std::int64_t>(end);
}

std::uint64_t RowStride(std::uint64_t bitCount, std::uint64_t width)
{
    // Rounds each row up to whole 32-bit units: 3 pixels of 24 bits are 72 bits, (72 + 31) / 32 =
    // 3 units, so 12 bytes.
    return ((bitCount * width + 31) / 32) * 4;
}

std::uint64_t AbsHeight(std::int32_t height)
{
    // Widened before the sign is changed, since the lowest 32-bit value has no positive
    // counterpart in 32 bits.
    return height < 0 ? static_cast<std::uint64_t>(-static_cast<std::int64_t>(height))
                      : static_cast<std::uint64_t>(height);
}

} // namespace

CDib::CDib() = default;

CDib::~CDib()
{
    Free();
}

void CDib::Free()
{
    m_pBits.reset();
    m_pBMI.reset();
    m_pPalette.reset();
    m_nInfoSize = 0;
    m_nBitsSize = 0;
}

// Returns the 0 that Read hands back for a failure. Free() leaves m_strError alone, so the reason
// outlives the image.
std::uint32_t CDib::Refuse(const char* reason)
{
    Free();
    m_strError = reason;
    return 0;
}

std::uint32_t CDib::Read(std::istream& file)
{
    Free();
    m_strError.clear();

    std::uint8_t fileHeader[kFileHeaderSize];
    if (!ReadExact(file, fileHeader, kFileHeaderSize))
        return Refuse("shorter than a bitmap file header");
    if (le::Read16(fileHeader) != kBitmapType)
        return Refuse("not a bitmap file (no \"BM\")");
    const std::uint32_t dataOffset = le::Read32(fileHeader + 10);

    const std::int64_t length = StreamLength(file);
    if (length < 0)
        return Refuse("the file's length cannot be read");
    // From here on the offsets and the returned length fit in 32 bits, which the casts further
    // down and in FileImage() need.
    if (length > std::numeric_limits<std::uint32_t>::max())
        return Refuse("larger than a bitmap file can be");
    // Also keeps the subtraction below from wrapping and guarantees the 12 bytes of the smallest
    // header.
    if (dataOffset < kFileHeaderSize + kCoreHeaderSize)
        return Refuse("the data offset leaves no room for an information header");
    if (dataOffset > static_cast<std::uint64_t>(length))
        return Refuse("the data offset lies beyond the end of the file");

    // The part before the pixels, then 1024 zero bytes.
    m_nInfoSize = dataOffset - kFileHeaderSize;
    // Once this pointer is set IsLoaded() is true and the accessors work, although the pixels are
    // still missing. Each later failure must therefore go through Refuse().
    m_pBMI = AllocateZeroed(m_nInfoSize + kInfoPadding);
    if (!m_pBMI)
        return Refuse("out of memory");
    if (!ReadExact(file, m_pBMI.get(), m_nInfoSize))
        return Refuse("the information header is cut short");

    // Everything the accessors and a decoder rely on, checked before anything is used.
    const std::uint32_t headerSize = GetHeaderSize();
    // Sizes 13 to 15 are refused because the bit count of a header other than the core one
    // occupies bytes 14 and 15.
    if (headerSize < kCoreHeaderSize || (headerSize > kCoreHeaderSize && headerSize < 16))
        return Refuse("unknown information header size");
    if (headerSize > m_nInfoSize)
        return Refuse("the information header is longer than the space before the pixels");
    const std::int32_t width = GetWidth();
    const std::int32_t height = GetHeight();
    // A negative height is accepted, as it marks rows stored from the top down. The lowest 32-bit
    // value is refused because it cannot be negated in 32 bits.
    if (width <= 0 || height == 0 || height == std::numeric_limits<std::int32_t>::min())
        return Refuse("the image has no size");
    const std::uint64_t colorTableEnd
        = ColorTableOffset() + static_cast<std::uint64_t>(ColorEntrySize()) * ColorCount();
    // The zero padding counts as room. With a 40-byte header, 8 bits per pixel and pixels at
    // offset 54, the table ends at 40 + 4 * 256 = 1064, exactly the 40 + 1024 bytes available.
    if (colorTableEnd > m_nInfoSize + kInfoPadding)
        return Refuse("the colour table does not fit in the information block");

    // Everything from the data offset to the end of the file is kept, including bytes after the
    // last row. For compressed pixels no size is checked against the dimensions.
    m_nBitsSize = static_cast<std::size_t>(static_cast<std::uint64_t>(length) - dataOffset);
    if (IsUncompressed()) {
        const std::uint16_t bitCount = GetBitCount();
        if (bitCount != 1 && bitCount != 2 && bitCount != 4 && bitCount != 8 && bitCount != 16 && bitCount != 24
            && bitCount != 32)
            return Refuse("unknown number of bits per pixel");
        // Compared by division: the product of damaged dimensions overflows 64 bits.
        if (RowStride(bitCount, static_cast<std::uint64_t>(width)) > m_nBitsSize / AbsHeight(height))
            return Refuse("fewer pixel bytes than width, height and depth require");
    }

    // Allocated only after the checks, so a file refused for its header never costs the pixel
    // memory.
    m_pBits = AllocateZeroed(m_nBitsSize);
    if (!m_pBits)
        return Refuse("out of memory");
    if (!ReadExact(file, m_pBits.get(), m_nBitsSize))
        return Refuse("the pixel data is cut short");

    // Needs m_pBMI and the colour table check above; the return value is not needed, as an image
    // without a table simply has no palette.
    MakePalette();
    return static_cast<std::uint32_t>(dataOffset + m_nBitsSize);
}

std::uint32_t CDib::Write(std::ostream& file)
{
    if (!IsLoaded())
        return 0;

    std::uint8_t fileHeader[kFileHeaderSize];
    // This branch can give a shorter file than the one read: any gap between colour table and
    // pixels, and any bytes after the last row, are dropped.
    if (GetHeaderSize() == kInfoHeaderSize && GetCompression() == kBiRgb) {
        // The plain 40-byte form: header, colour table, rows; the image size is recomputed.
        const std::uint64_t imageSize
            = RowStride(GetBitCount(), static_cast<std::uint64_t>(GetWidth())) * AbsHeight(GetHeight());
        // For a 2 by 2 picture of 24 bits the table is empty, the rows take 2 * 8 = 16 bytes, the
        // pixels start at 14 + 40 = 54 and the file has 70 bytes.
        const std::uint32_t tableSize = ColorTableSize();
        const std::uint32_t dataOffset = static_cast<std::uint32_t>(kFileHeaderSize) + kInfoHeaderSize + tableSize;
        // Tested in 64 bits and before the first byte goes out, so an oversized image leaves the
        // stream untouched.
        if (dataOffset + imageSize > std::numeric_limits<std::uint32_t>::max())
            return 0;
        // Changes the loaded header as well, so a later FileImage() carries the recomputed size.
        le::Write32(m_pBMI.get() + 20, static_cast<std::uint32_t>(imageSize));
        MakeFileHeader(fileHeader, static_cast<std::uint32_t>(dataOffset + imageSize), dataOffset);
        // Both lengths stay inside their blocks: Read() made sure that the table fits in the
        // padded information block and that the rows fit in the pixel block. A failure part way
        // leaves the bytes already written in the stream.
        if (!WriteAll(file, fileHeader, kFileHeaderSize) || !WriteAll(file, m_pBMI.get(), kInfoHeaderSize + tableSize)
            || !WriteAll(file, m_pBits.get(), static_cast<std::size_t>(imageSize)))
            return 0;
        return static_cast<std::uint32_t>(dataOffset + imageSize);
    }

    // Other headers and compressed pixels go back exactly as they were read: their parts
    // (bit masks, profiles, run-length data) cannot be rebuilt from the 40-byte fields.
    const std::vector<std::uint8_t> image = FileImage();
    if (!WriteAll(file, image.data(), image.size()))
        return 0;
    return static_cast<std::uint32_t>(image.size());
}

// The byte counts are dropped here; after loading, IsLoaded() and GetLastError() tell how it went.
void CDib::Serialize(std::iostream& file, bool bStoring)
{
    if (bStoring)
        Write(file);
    else
        Read(file);
}

std::vector<std::uint8_t> CDib::FileImage() const
{
    if (!IsLoaded())
        return {};
    // Built in pieces: the header goes into its own array, so that no size arithmetic
    // stands between the vector and the 14 bytes written into it.
    std::uint8_t header[kFileHeaderSize];
    MakeFileHeader(header, static_cast<std::uint32_t>(kFileHeaderSize + m_nInfoSize + m_nBitsSize),
        static_cast<std::uint32_t>(kFileHeaderSize + m_nInfoSize));
    std::vector<std::uint8_t> image;
    image.reserve(kFileHeaderSize + m_nInfoSize + m_nBitsSize);
    image.insert(image.end(), header, header + kFileHeaderSize);
    // Stops at m_nInfoSize, so the zero padding never reaches the file.
    image.insert(image.end(), m_pBMI.get(), m_pBMI.get() + m_nInfoSize);
    if (m_nBitsSize != 0)
        image.insert(image.end(), m_pBits.get(), m_pBits.get() + m_nBitsSize);
    return image;
}

bool CDib::MakePalette()
{
    if (!IsLoaded())
        return false;
    // Without a colour table the call succeeds and leaves m_pPalette as it is, which is null when
    // Read() calls it.
    const std::uint16_t count = ColorCount();
    if (count == 0)
        return true;

    auto palette = std::make_unique<LogicalPalette>();
    palette->palPalEntry.resize(count);
    const std::uint8_t* table = m_pBMI.get() + ColorTableOffset();
    const std::size_t entrySize = ColorEntrySize();
    // Entries are 3 bytes apart after a core header and 4 otherwise. Read() has checked that the
    // last one lies inside the block.
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* entry = table + i * entrySize; // blue, green, red[, reserved]
        palette->palPalEntry[i] = PaletteEntry { entry[2], entry[1], entry[0], 0 };
    }
    m_pPalette = std::move(palette);
    return true;
}

std::uint16_t CDib::ColorCount() const
{
    if (!IsLoaded())
        return 0;
    // A count stated in the header wins over the depth: 8 bits with a stated 16 gives 16 colours,
    // with 0 it gives 256. A core header has no such field and goes by depth.
    const std::uint32_t used = HeaderField(32, 4);
    if (used != 0)
        return static_cast<std::uint16_t>(used & 0xFFFFu);
    switch (GetBitCount()) {
    case 1:
        return 2;
    case 4:
        return 16;
    case 8:
        return 256;
    default:
        return 0;
    }
}

std::uint32_t CDib::ColorTableSize() const
{
    return 4u * ColorCount();
}

std::uint32_t CDib::GetHeaderSize() const
{
    return IsLoaded() ? le::Read32(m_pBMI.get()) : 0;
}

std::int32_t CDib::GetWidth() const
{
    if (!IsLoaded())
        return 0;
    // The core header stores both dimensions as unsigned 16-bit values, so its height, unlike that
    // of the longer headers, is never negative.
    if (GetHeaderSize() == kCoreHeaderSize)
        return le::Read16(m_pBMI.get() + 4);
    return static_cast<std::int32_t>(le::Read32(m_pBMI.get() + 4));
}

std::int32_t CDib::GetHeight() const
{
    if (!IsLoaded())
        return 0;
    if (GetHeaderSize() == kCoreHeaderSize)
        return le::Read16(m_pBMI.get() + 6);
    return static_cast<std::int32_t>(le::Read32(m_pBMI.get() + 8));
}

std::uint16_t CDib::GetBitCount() const
{
    if (!IsLoaded())
        return 0;
    return le::Read16(m_pBMI.get() + (GetHeaderSize() == kCoreHeaderSize ? 10 : 14));
}

std::uint32_t CDib::GetCompression() const
{
    // Headers too short to hold the field give 0, which equals kBiRgb, so they are treated as
    // uncompressed.
    return HeaderField(16, 4);
}

bool CDib::GetColorMasks(std::uint32_t& red, std::uint32_t& green, std::uint32_t& blue) const
{
    // The three outputs are written only when the result is true.
    const std::uint16_t bitCount = GetBitCount();
    if (!IsLoaded() || (bitCount != 16 && bitCount != 32))
        return false;
    const std::uint32_t compression = GetCompression();
    if (compression == kBiRgb) {
        red = bitCount == 16 ? 0x7C00u : 0x00FF0000u;
        green = bitCount == 16 ? 0x03E0u : 0x0000FF00u;
        blue = bitCount == 16 ? 0x001Fu : 0x000000FFu;
        return true;
    }
    if (compression != kBiBitfields && compression != kBiAlphaBitfields)
        return false;
    // Right after a 40-byte header, or inside a longer one: offset 40 either way, and
    // always inside the block thanks to its zero padding.
    red = le::Read32(m_pBMI.get() + 40);
    green = le::Read32(m_pBMI.get() + 44);
    blue = le::Read32(m_pBMI.get() + 48);
    return true;
}

// A field that lies beyond the header's own size is not part of it and reads as 0; the
// core header has none of the fields from offset 12 on.
std::uint32_t CDib::HeaderField(std::size_t offset, std::size_t size) const
{
    // A 16-byte header asked for the compression field needs 16 + 4 = 20 bytes, so the answer is 0
    // and not whatever follows the header.
    if (!IsLoaded() || GetHeaderSize() == kCoreHeaderSize || offset + size > GetHeaderSize())
        return 0;
    return size == 2 ? le::Read16(m_pBMI.get() + offset) : le::Read32(m_pBMI.get() + offset);
}

std::size_t CDib::ColorTableOffset() const
{
    // With three masks the table starts at 40 + 12 = 52, with four at 40 + 16 = 56. Longer headers
    // are followed directly by their table.
    const std::uint32_t headerSize = GetHeaderSize();
    // A 40-byte header keeps its bit masks between itself and the colour table.
    if (headerSize == kInfoHeaderSize && GetCompression() == kBiBitfields)
        return headerSize + 12;
    if (headerSize == kInfoHeaderSize && GetCompression() == kBiAlphaBitfields)
        return headerSize + 16;
    return headerSize;
}

std::size_t CDib::ColorEntrySize() const
{
    return GetHeaderSize() == kCoreHeaderSize ? 3 : 4;
}

bool CDib::IsUncompressed() const
{
    // Bit masks only say how a pixel's bits are divided; the rows keep their full size, so Read()
    // can check their length as for plain pixels.
    const std::uint32_t compression = GetCompression();
    return compression == kBiRgb || compression == kBiBitfields || compression == kBiAlphaBitfields;
}
