#pragma once

// The published layout of a Windows version block (VS_VERSIONINFO) and the names of its
// values. The block is little-endian and made of nodes: a 16-bit total length, a 16-bit
// value length, a 16-bit type (1 = text, 0 = binary), a zero-terminated UTF-16 key, the
// value and the child nodes, each part starting on a 4-byte boundary of the block.

#include <cstdint>

// The fixed part of the block, the value of its root node.
struct VS_FIXEDFILEINFO
{
    std::uint32_t dwSignature;
    std::uint32_t dwStrucVersion;
    std::uint32_t dwFileVersionMS;
    std::uint32_t dwFileVersionLS;
    std::uint32_t dwProductVersionMS;
    std::uint32_t dwProductVersionLS;
    std::uint32_t dwFileFlagsMask;
    std::uint32_t dwFileFlags;
    std::uint32_t dwFileOS;
    std::uint32_t dwFileType;
    std::uint32_t dwFileSubtype;
    std::uint32_t dwFileDateMS;
    std::uint32_t dwFileDateLS;
};
static_assert(sizeof(VS_FIXEDFILEINFO) == 52);

inline constexpr std::uint32_t VS_FFI_SIGNATURE = 0xFEEF04BD;
inline constexpr std::uint32_t VS_FFI_STRUCVERSION = 0x00010000;
inline constexpr std::uint32_t VS_FFI_FILEFLAGSMASK = 0x0000003F;

inline constexpr std::uint32_t VS_FF_DEBUG = 0x01;
inline constexpr std::uint32_t VS_FF_PRERELEASE = 0x02;
inline constexpr std::uint32_t VS_FF_PATCHED = 0x04;
inline constexpr std::uint32_t VS_FF_PRIVATEBUILD = 0x08;
inline constexpr std::uint32_t VS_FF_INFOINFERRED = 0x10;
inline constexpr std::uint32_t VS_FF_SPECIALBUILD = 0x20;

inline constexpr std::uint32_t VOS_UNKNOWN = 0x00000;
inline constexpr std::uint32_t VOS__WINDOWS32 = 0x00004; // NOLINT(bugprone-reserved-identifier): the Windows name
inline constexpr std::uint32_t VOS_DOS_WINDOWS32 = 0x10004;
inline constexpr std::uint32_t VOS_NT_WINDOWS32 = 0x40004;

inline constexpr std::uint32_t VFT_UNKNOWN = 0;
inline constexpr std::uint32_t VFT_APP = 1;
inline constexpr std::uint32_t VFT_DLL = 2;

// The key of the root node.
inline constexpr const char* kVersionInfoKey = "VS_VERSION_INFO";

// The resource type of version blocks in a PE file (RT_VERSION).
inline constexpr std::uint32_t kResourceTypeVersion = 16;

// The ELF section that carries the version block of programs built for this platform.
inline constexpr const char* kVersionSectionName = ".vs_version_info";

// A version block's own length field is 16 bits wide.
inline constexpr std::uint32_t kMaxVersionBlockSize = 0xFFFF;
