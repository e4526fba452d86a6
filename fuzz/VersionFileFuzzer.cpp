// The version-block loader of one file format (PE or ELF, chosen at build time) on any
// file, then the block it finds through the reader. The file lives in memory (memfd) and
// is opened by path, as the program opens files.

#include "VersionBlockCheck.h"
#include "core/details/CBinaryFile.h"
#include "core/details/ElfVersionLoader.h"
#include "core/details/PeVersionLoader.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

namespace {

int MemoryFd()
{
    static const int fd = ::memfd_create("t7fuzz-image", MFD_CLOEXEC);
    return fd;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const int fd = MemoryFd();
    if (fd < 0 || ::ftruncate(fd, 0) != 0 || ::pwrite(fd, data, size, 0) != static_cast<ssize_t>(size))
        return 0;
    CBinaryFile file;
    if (!file.Open("/proc/self/fd/" + std::to_string(fd)))
        return 0;
    std::vector<std::uint8_t> block;
#if T7_FUZZ_PE
    const bool bLoaded = IsPeFile(file) && LoadPeVersionBlock(file, block);
#else
    const bool bLoaded = IsElfFile(file) && LoadElfVersionBlock(file, block);
#endif
    if (!bLoaded)
        return 0;
    // The loader hands on the block trimmed to its own length.
    FUZZ_CHECK(!block.empty() && block.size() <= size);
    FUZZ_CHECK(GetVersionBlockLength(block.data(), block.size()) == block.size());
    ExerciseVersionBlock(block.data(), block.size());
    return 0;
}
