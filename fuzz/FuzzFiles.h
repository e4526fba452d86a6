#pragma once

// Files of the fuzz targets: a scratch folder in memory, made once per process and removed
// when it exits, reading a file whole, and keeping an input that ended a helper process.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include <stdlib.h>

// The scratch folders made, removed when the process exits: the tests replay every target
// on each run, and a folder left each time would fill /dev/shm.
struct ScratchFolders final
{
    ScratchFolders() = default;
    ScratchFolders(const ScratchFolders&) = delete;
    ScratchFolders& operator=(const ScratchFolders&) = delete;
    ~ScratchFolders()
    {
        for (const auto& folder : folders) {
            std::error_code ec;
            std::filesystem::remove_all(folder, ec);
        }
    }
    std::vector<std::string> folders;
};

// A folder of its own below /dev/shm (/tmp when that fails), named after the target.
inline std::string MakeScratchFolder(const std::string& name)
{
    static ScratchFolders made;
    for (const char* parent : { "/dev/shm", "/tmp" }) {
        std::string pattern = std::string(parent) + "/t7fuzz-" + name + "-XXXXXX";
        if (::mkdtemp(pattern.data()) != nullptr) {
            made.folders.push_back(pattern);
            return pattern;
        }
    }
    std::fprintf(stderr, "t7fuzz: no scratch folder for %s\n", name.c_str());
    std::abort();
}

inline std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Keeps an input that ended a helper in the folder T7_FUZZ_FINDINGS (default: the working
// folder) as <prefix>-<hash><suffix>, and says so on stderr: the helper's crash is not
// the target's, so the run goes on, but the file must not be lost.
inline void KeepFinding(
    const std::uint8_t* data, std::size_t size, const char* pszPrefix, const char* pszSuffix, const char* pszWho)
{
    std::uint64_t hash = 1469598103934665603ull; // FNV-1a
    for (std::size_t i = 0; i < size; ++i)
        hash = (hash ^ data[i]) * 1099511628211ull;
    const char* folder = std::getenv("T7_FUZZ_FINDINGS");
    char name[96];
    std::snprintf(name, sizeof name, "%s-%016llx%s", pszPrefix, static_cast<unsigned long long>(hash), pszSuffix);
    const std::string path = std::string(folder && *folder ? folder : ".") + "/" + name;
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    std::fprintf(stderr, "t7fuzz: %s ended on this file; kept as %s\n", pszWho, path.c_str());
}
