// The block walk (VerQueryValue) and the version reader on any bytes taken as a block.

#include "VersionBlockCheck.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // A copy of its own size, so that a read past the end is seen.
    const std::vector<std::uint8_t> block(data, data + size);
    ExerciseVersionBlock(block.data(), block.size());
    return 0;
}
