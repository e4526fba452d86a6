#pragma once

// A file system of a given type (xfs, btrfs) made in a sparse image file and mounted through
// a loop device, in the test process's own mount namespace as ScopedTmpfs is, for the tests
// of what such file systems do differently (clones). Needs root, the type's mkfs and a free
// loop device; where one is missing, Available() is false and the test skips.

#include <cstddef>
#include <string>

class ScopedImageFs final
{
public:
    ScopedImageFs(const std::string& type, std::size_t nBytes);
    ~ScopedImageFs();
    ScopedImageFs(const ScopedImageFs&) = delete;
    ScopedImageFs& operator=(const ScopedImageFs&) = delete;

    bool Available() const { return m_bMounted; }
    // Why it is not available.
    const std::string& Reason() const { return m_strReason; }
    const std::string& Path() const { return m_strPath; }
    std::string Path(const std::string& relative) const { return m_strPath + "/" + relative; }

private:
    std::string m_strRoot; // the image and the mount point
    std::string m_strPath;
    bool m_bMounted = false;
    std::string m_strReason;
};
