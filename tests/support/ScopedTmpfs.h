#pragma once

// A small tmpfs for the tests of full and read-only file systems. It is mounted in a mount
// namespace of the test process's own, so that nothing outside sees it and it goes with
// the process even when a test crashes. Needs root (or CAP_SYS_ADMIN) and a single-threaded
// process; where that is not given, Available() is false and the test skips.

#include <cstddef>
#include <string>

// Once per process, a private copy of the mount table; false with the reason where that
// cannot be had.
bool EnterOwnMountNamespace(std::string& reason);

class ScopedTmpfs final
{
public:
    explicit ScopedTmpfs(std::size_t nBytes);
    ~ScopedTmpfs();
    ScopedTmpfs(const ScopedTmpfs&) = delete;
    ScopedTmpfs& operator=(const ScopedTmpfs&) = delete;

    bool Available() const { return m_bMounted; }
    // Why it is not available.
    const std::string& Reason() const { return m_strReason; }
    const std::string& Path() const { return m_strPath; }
    std::string Path(const std::string& relative) const { return m_strPath + "/" + relative; }

    // Makes the file system read-only (or writable again); false when that fails.
    bool SetReadOnly(bool bReadOnly);
    // Writes a file of filler bytes until the file system is full; returns its path.
    std::string Fill(const std::string& relative) const;

private:
    std::string m_strPath;
    std::size_t m_nBytes = 0;
    bool m_bMounted = false;
    std::string m_strReason;
};

#define T7_REQUIRE_TMPFS(fs)                                                                                           \
    do {                                                                                                               \
        if (!(fs).Available())                                                                                         \
            GTEST_SKIP() << "no tmpfs for this test: " << (fs).Reason();                                               \
    } while (0)
