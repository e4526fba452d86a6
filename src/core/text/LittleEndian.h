#pragma once

// Little-endian integers in byte buffers: the one reader and writer for every binary format the
// program touches (BMP, Jet pages, PE resources, version blocks, help file headers). Callers check
// the bounds; these only assemble bytes, so they work on unaligned data.

#include <cstddef>
#include <cstdint>

namespace le {

inline std::uint16_t Read16(const unsigned char* p)
{
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

inline std::uint32_t Read32(const unsigned char* p)
{
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8)
        | (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

inline std::uint64_t Read64(const unsigned char* p)
{
    return static_cast<std::uint64_t>(Read32(p)) | (static_cast<std::uint64_t>(Read32(p + 4)) << 32);
}

inline void Write16(unsigned char* p, std::uint16_t value)
{
    p[0] = static_cast<unsigned char>(value);
    p[1] = static_cast<unsigned char>(value >> 8);
}

inline void Write32(unsigned char* p, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<unsigned char>(value >> (8 * i));
}

inline void Write64(unsigned char* p, std::uint64_t value)
{
    Write32(p, static_cast<std::uint32_t>(value));
    Write32(p + 4, static_cast<std::uint32_t>(value >> 32));
}

// Appends to a growing byte buffer (a std::vector of bytes or a std::string).
template <class Bytes> void Append16(Bytes& out, std::uint16_t value)
{
    out.push_back(static_cast<typename Bytes::value_type>(value));
    out.push_back(static_cast<typename Bytes::value_type>(value >> 8));
}

template <class Bytes> void Append32(Bytes& out, std::uint32_t value)
{
    Append16(out, static_cast<std::uint16_t>(value));
    Append16(out, static_cast<std::uint16_t>(value >> 16));
}

} // namespace le
