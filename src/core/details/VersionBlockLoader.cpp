#include "core/details/VersionBlockLoader.h"

#include "core/details/CBinaryFile.h"
#include "core/details/ElfVersionLoader.h"
#include "core/details/PeVersionLoader.h"
#include "platform/Platform.h"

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
