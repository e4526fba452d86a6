/*
 * Creates a uniquely named folder for each object, writes files and folders below it, and removes
 * the tree on destruction. The member functions build their paths on the prefix that the
 * constructor sets; the free functions read files back, list folders and make test data.
 */
#include "support/TempDir.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

TempDir::TempDir()
{
    std::string pattern = (fs::temp_directory_path() / "t7test-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    m_path = pattern;
}

TempDir::~TempDir()
{
    // The error_code overloads report failures instead of throwing, which would end the process in
    // a destructor.
    std::error_code ec;
    // Give every entry back its write permission so that removal cannot fail.
    for (auto it = fs::recursive_directory_iterator(m_path, fs::directory_options::skip_permission_denied, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        // The bits are added before increment() descends, so a locked subfolder can be entered
        // too.
        fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
    fs::remove_all(m_path, ec);
}

std::string TempDir::Path(const std::string& relative) const
{
    return m_path + "/" + relative;
}

std::string TempDir::Write(const std::string& relative, const std::string& content) const
{
    const fs::path path = Path(relative);
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
    return path.string();
}

std::string TempDir::MakeDir(const std::string& relative) const
{
    const fs::path path = Path(relative);
    fs::create_directories(path);
    return path.string();
}

std::string ReadWholeFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

std::vector<std::string> FolderEntries(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string PatternBytes(std::size_t size, char seed)
{
    std::string bytes(size, '\0');
    // The period of 251 is prime, so power-of-two blocks differ: byte 251 is seed again, but byte
    // 256 is seed + 5.
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>(seed + static_cast<char>(i % 251));
    return bytes;
}
