#pragma once

// Finds the version block of an ELF file (32- or 64-bit, either byte order): the contents
// of its section named ".vs_version_info", where this platform's programs carry the block
// that the build generates. A file that lies about an offset, a size or a count gives no
// block.

#include <cstdint>
#include <vector>

class CBinaryFile;

// True when the file starts with the ELF magic.
bool IsElfFile(CBinaryFile& file);

// The block, trimmed to its own length; false when the file holds none.
bool LoadElfVersionBlock(CBinaryFile& file, std::vector<std::uint8_t>& block);
