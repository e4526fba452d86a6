#pragma once

// Files of the fuzz targets: a scratch folder in memory, made once per process, and
// reading a file whole.

#include <fstream>
#include <iterator>
#include <string>

#include <stdlib.h>

// A folder of its own below /dev/shm (/tmp when that fails), named after the target.
inline std::string MakeScratchFolder(const std::string& name)
{
    std::string pattern = "/dev/shm/t7fuzz-" + name + "-XXXXXX";
    const char* dir = ::mkdtemp(pattern.data());
    return dir ? std::string(dir) : std::string("/tmp");
}

inline std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
