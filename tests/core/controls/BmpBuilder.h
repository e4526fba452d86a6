#pragma once

// Small BMP files made by code for the bitmap tests: a 40-byte header, an optional colour
// table and the pixel rows, bottom-up unless the height is negative. The builder fills
// the file header consistently; a test that wants a damaged file patches the bytes.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace bmp {

// Offsets inside a file with a 40-byte header.
inline constexpr std::size_t kDataOffset = 10;
inline constexpr std::size_t kHeaderSize = 14;
inline constexpr std::size_t kWidth = 18;
inline constexpr std::size_t kHeight = 22;
inline constexpr std::size_t kBitCount = 28;
inline constexpr std::size_t kCompression = 30;
inline constexpr std::size_t kImageSize = 34;
inline constexpr std::size_t kColorsUsed = 46;

inline void Put16(std::string& s, std::size_t at, std::uint32_t v)
{
    s[at] = static_cast<char>(v & 0xFF);
    s[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}

inline void Put32(std::string& s, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        s[at + static_cast<std::size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

struct Shape
{
    int width = 4;
    int height = 2;
    int bitCount = 8;
    // 0x00RRGGBB entries; written in the file's blue, green, red, 0 order.
    std::vector<std::uint32_t> palette;
    std::uint32_t colorsUsed = 0;
    // Palette index (up to 8 bits) or 0x00RRGGBB colour of the pixel at (x, y), y counted
    // from the top of the picture.
    std::function<std::uint32_t(int x, int y)> pixel = [](int, int) { return 0u; };
};

inline std::size_t Stride(int width, int bitCount)
{
    return ((static_cast<std::size_t>(bitCount) * static_cast<std::size_t>(width) + 31) / 32) * 4;
}

inline std::string Make(const Shape& shape)
{
    const int rows = shape.height < 0 ? -shape.height : shape.height;
    const std::size_t stride = Stride(shape.width, shape.bitCount);
    const std::size_t tableBytes = 4 * shape.palette.size();
    const std::size_t offset = 14 + 40 + tableBytes;
    std::string file(offset + stride * static_cast<std::size_t>(rows), '\0');
    file[0] = 'B';
    file[1] = 'M';
    Put32(file, 2, static_cast<std::uint32_t>(file.size()));
    Put32(file, kDataOffset, static_cast<std::uint32_t>(offset));
    Put32(file, kHeaderSize, 40);
    Put32(file, kWidth, static_cast<std::uint32_t>(shape.width));
    Put32(file, kHeight, static_cast<std::uint32_t>(shape.height));
    Put16(file, 26, 1);
    Put16(file, kBitCount, static_cast<std::uint32_t>(shape.bitCount));
    Put32(file, kImageSize, static_cast<std::uint32_t>(stride * static_cast<std::size_t>(rows)));
    Put32(file, kColorsUsed, shape.colorsUsed);
    for (std::size_t i = 0; i < shape.palette.size(); ++i) {
        const std::uint32_t c = shape.palette[i];
        file[54 + 4 * i] = static_cast<char>(c & 0xFF);
        file[54 + 4 * i + 1] = static_cast<char>((c >> 8) & 0xFF);
        file[54 + 4 * i + 2] = static_cast<char>((c >> 16) & 0xFF);
    }
    for (int y = 0; y < rows; ++y) {
        // Bottom-up files store the picture's last row first.
        const int fileRow = shape.height < 0 ? y : rows - 1 - y;
        char* row = file.data() + offset + stride * static_cast<std::size_t>(fileRow);
        for (int x = 0; x < shape.width; ++x) {
            const std::uint32_t v = shape.pixel(x, y);
            switch (shape.bitCount) {
            case 1:
            case 2:
            case 4: {
                const int perByte = 8 / shape.bitCount;
                const int shift = 8 - shape.bitCount * (x % perByte + 1);
                row[x / perByte] = static_cast<char>(static_cast<unsigned char>(row[x / perByte]) | (v << shift));
                break;
            }
            case 8:
                row[x] = static_cast<char>(v);
                break;
            case 24:
            case 32: {
                const int bytes = shape.bitCount / 8;
                row[x * bytes] = static_cast<char>(v & 0xFF);
                row[x * bytes + 1] = static_cast<char>((v >> 8) & 0xFF);
                row[x * bytes + 2] = static_cast<char>((v >> 16) & 0xFF);
                break;
            }
            default:
                break;
            }
        }
    }
    return file;
}

// A grey ramp of n entries.
inline std::vector<std::uint32_t> GreyPalette(int n)
{
    std::vector<std::uint32_t> palette;
    for (int i = 0; i < n; ++i) {
        const std::uint32_t g = static_cast<std::uint32_t>(n > 1 ? i * 255 / (n - 1) : 0);
        palette.push_back((g << 16) | (g << 8) | g);
    }
    return palette;
}

// An 8-bit run-length file made from a width x height picture with a 256-grey table: the
// header and table as Make writes them, then 4 bytes of pixel data (a run of two pixels
// of index 5 and an end of line) whatever the size.
inline std::string RunLengthFile(int width, int height)
{
    Shape shape;
    shape.width = width;
    shape.height = height;
    shape.bitCount = 8;
    shape.palette = GreyPalette(256);
    std::string file = Make(shape).substr(0, 14 + 40 + 1024);
    file += std::string("\x02\x05\x00\x01", 4);
    Put32(file, kCompression, 1);
    return file;
}

} // namespace bmp
