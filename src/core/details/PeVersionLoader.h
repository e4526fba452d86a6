#pragma once

// Finds the version block of a PE file (.exe, .dll; PE32 and PE32+): the first name and
// first language of its RT_VERSION resource, found through the resource directory of the
// optional header and the section table. A file that lies about an offset, a size or a
// count gives no block.

#include <cstdint>
#include <vector>

class CBinaryFile;

// True when the file starts with the DOS header's "MZ".
bool IsPeFile(CBinaryFile& file);

// The block, trimmed to its own length; false when the file holds none.
bool LoadPeVersionBlock(CBinaryFile& file, std::vector<std::uint8_t>& block);
