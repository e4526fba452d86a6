#pragma once

// A Windows bitmap (BMP) held in memory exactly as its file stores it: the information
// header with its colour table (followed by 1024 zero bytes, so that a colour table cut
// short by the file reads as black), the pixel rows as stored, and the palette made from
// the colour table. Decoding the pixels is left to whoever draws them; the reader only
// makes sure that what it keeps is self-consistent enough to be handed on safely.

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

struct PaletteEntry
{
    std::uint8_t peRed = 0;
    std::uint8_t peGreen = 0;
    std::uint8_t peBlue = 0;
    std::uint8_t peFlags = 0;
};

// The logical palette built from a colour table: version 0x300 and one entry per colour.
struct LogicalPalette
{
    std::uint16_t palVersion = 0x300;
    std::vector<PaletteEntry> palPalEntry;
};

class CDib final
{
public:
    // Header sizes the accessors know: the OS/2 1.x core header and the Windows one.
    static constexpr std::uint32_t kCoreHeaderSize = 12;
    static constexpr std::uint32_t kInfoHeaderSize = 40;
    // Zero bytes kept after the information part read from the file.
    static constexpr std::size_t kInfoPadding = 1024;

    CDib();
    ~CDib();
    CDib(const CDib&) = delete;
    CDib& operator=(const CDib&) = delete;

    // Reads a whole BMP file from its start. Returns the file's length, or 0 when the file
    // is refused (the reason is kept in GetLastError()); the image is empty then.
    std::uint32_t Read(std::istream& file);
    // Writes the image as a BMP file; returns the bytes written, 0 when nothing is loaded
    // or the stream fails.
    std::uint32_t Write(std::ostream& file);
    // Read when loading, Write when storing.
    void Serialize(std::iostream& file, bool bStoring);
    void Free();
    // Builds the palette from the colour table; true also when there is no colour table.
    bool MakePalette();

    bool IsLoaded() const { return m_pBMI != nullptr; }
    std::uint16_t ColorCount() const;
    // 4 bytes per colour. Kept at 32 bits: 16 bits would wrap for large colour counts.
    std::uint32_t ColorTableSize() const;
    std::int32_t GetWidth() const;
    std::int32_t GetHeight() const;
    std::uint32_t GetHeaderSize() const;
    std::uint16_t GetBitCount() const;
    std::uint32_t GetCompression() const;
    // Red, green and blue masks of a 16- or 32-bit picture (the defaults without bit
    // fields: 5-5-5 and 8-8-8). False for any other picture.
    bool GetColorMasks(std::uint32_t& red, std::uint32_t& green, std::uint32_t& blue) const;

    // The information block (its first GetInfoSize() bytes came from the file), the pixel
    // block and the palette (null without a colour table); null when nothing is loaded.
    const std::uint8_t* GetInfo() const { return m_pBMI.get(); }
    std::size_t GetInfoSize() const { return m_nInfoSize; }
    const std::uint8_t* GetBits() const { return m_pBits.get(); }
    std::size_t GetBitsSize() const { return m_nBitsSize; }
    const LogicalPalette* GetPalette() const { return m_pPalette.get(); }

    // The file again: a 14-byte file header, the information part and the pixels as read.
    // Empty when nothing is loaded. This is what a BMP decoder is given to draw the image.
    std::vector<std::uint8_t> FileImage() const;

    const std::string& GetLastError() const { return m_strError; }

private:
    std::uint32_t Refuse(const char* reason);
    std::uint32_t HeaderField(std::size_t offset, std::size_t size) const;
    std::size_t ColorTableOffset() const;
    std::size_t ColorEntrySize() const;
    bool IsUncompressed() const;

    std::unique_ptr<std::uint8_t[]> m_pBits;
    std::unique_ptr<std::uint8_t[]> m_pBMI;
    std::unique_ptr<LogicalPalette> m_pPalette;
    std::size_t m_nInfoSize = 0;
    std::size_t m_nBitsSize = 0;
    std::string m_strError;
};
