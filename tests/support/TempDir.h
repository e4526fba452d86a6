#pragma once

// A temporary folder for one test, removed with everything in it (read-only files
// included) when the object goes.

#include <cstddef>
#include <string>
#include <vector>

class TempDir final
{
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& Path() const { return m_path; }
    // Path() + "/" + relative.
    std::string Path(const std::string& relative) const;
    // Writes a file below the folder, creating its folders; returns its path.
    std::string Write(const std::string& relative, const std::string& content) const;
    std::string MakeDir(const std::string& relative) const;

private:
    std::string m_path;
};

std::string ReadWholeFile(const std::string& path);

// The names in a folder, sorted.
std::vector<std::string> FolderEntries(const std::string& folder);

// size bytes of a repeating pattern that starts at seed; different seeds give different files.
std::string PatternBytes(std::size_t size, char seed);
