#pragma once

// Looks up one value of a version block by path, as the system's VerQueryValue does: "\"
// for the fixed part, "\VarFileInfo\Translation" for the translation table and
// "\StringFileInfo\<language><code page>\<key>" for a text. Keys match ignoring ASCII case.
// Every length in the block is checked against the block, so a damaged block gives
// "not found", never a read outside it.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// One value found in a block.
struct VerValue
{
    const std::uint8_t* pData = nullptr; // the value's bytes inside the block
    std::uint32_t nSize = 0; // their number
    bool bText = false; // a text node (type 1)
    std::string strText; // a text value up to its terminator, in UTF-8
};

bool VerQueryValue(const std::uint8_t* pBlock, std::size_t nBlockSize, std::string_view subBlock, VerValue& value);

// The length of the version block at the start of the bytes (its root node's length) when
// they hold one with the key "VS_VERSION_INFO" that fits; 0 otherwise.
std::uint32_t GetVersionBlockLength(const std::uint8_t* pBytes, std::size_t nSize);

// UTF-16 little-endian text of nUnits code units as UTF-8; unpaired surrogates become U+FFFD.
std::string Utf16LeToUtf8(const std::uint8_t* pText, std::size_t nUnits);
