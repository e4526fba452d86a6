/*
 * Turns a path into the raw version block of the file behind it. LoadVersionBlock opens the file,
 * lets its leading bytes choose the PE or the ELF loader, and folds every outcome into one error
 * number. ReadVersionBlockAt works on an already open file, at an offset its caller has found.
 */
#include "core/details/VersionBlockLoader.h"

#include "core/details/CBinaryFile.h"
#include "core/details/ElfVersionLoader.h"
#include "core/details/PeVersionLoader.h"
#include "core/details/VerQueryValue.h"
#include "core/details/VersionInfoLayout.h"
#include "platform/Platform.h"

#include <algorithm>
#include <cerrno>

bool LoadVersionBlock(const std::string& path, std::vector<std::uint8_t>& block, int& nError)
{
    block.clear();
    CBinaryFile file;
    if (!file.Open(platform::ResolvePath(path))) {
        nError = file.GetLastError();
        return false;
    }
    bool loaded = false;
    if (IsPeFile(file))
        loaded = LoadPeVersionBlock(file, block);
    else if (IsElfFile(file))
        loaded = LoadElfVersionBlock(file, block);
    if (!loaded) {
        // A read error of the device wins over "nothing found".
        nError = file.GetLastError() != 0 ? file.GetLastError() : ENODATA;
        return false;
    }
    nError = 0;
    return true;
}

bool ReadVersionBlockAt(CBinaryFile& file, std::uint64_t offset, std::uint64_t size, std::vector<std::uint8_t>& block)
{
    // Size is only an upper bound: a claimed 100000 bytes is cut to 65535, the most a root length
    // can state.
    const auto nBytes = static_cast<std::size_t>(std::min<std::uint64_t>(size, kMaxVersionBlockSize));
    const std::uint32_t length
        = file.Read(offset, nBytes, block) ? GetVersionBlockLength(block.data(), block.size()) : 0;
    if (length == 0) {
        block.clear();
        return false;
    }
    block.resize(length);
    return true;
}
