#pragma once

// The stand-in for GetFileVersionInfo: the version block of a PE or ELF file, chosen by the
// file's magic bytes. The path is resolved ignoring case, as Windows opens files.

#include <cstdint>
#include <string>
#include <vector>

class CBinaryFile;

// The block, trimmed to its own length. On failure nError is the errno of the failed open
// or read, or ENODATA when the file was read but holds no well-formed version block.
bool LoadVersionBlock(const std::string& path, std::vector<std::uint8_t>& block, int& nError);

// For the loaders: the block a file holds at offset in at most size bytes, trimmed to its
// own length; false, with block empty, when the bytes cannot be read or hold no block.
bool ReadVersionBlockAt(CBinaryFile& file, std::uint64_t offset, std::uint64_t size, std::vector<std::uint8_t>& block);
