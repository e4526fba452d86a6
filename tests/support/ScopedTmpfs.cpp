/*
 * Mounts a tmpfs of limited size on a fresh temporary folder, and can make it read-only or fill it
 * up. The process must enter its own mount namespace before the mount, which would otherwise show
 * outside; the outcome of that one attempt is shared by all callers.
 */
#include "support/ScopedTmpfs.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

bool EnterOwnMountNamespace(std::string& reason)
{
    // -1 is not tried yet, 0 refused, 1 done. Later calls repeat the first outcome and its reason.
    static int result = -1;
    static std::string why;
    // unshare copies the mount table, but shared mounts in the copy still pass changes on to the
    // outside; the recursive MS_PRIVATE ends that.
    if (result < 0) {
        if (::geteuid() != 0) {
            result = 0;
            why = "not running as root";
        } else if (::unshare(CLONE_NEWNS) != 0) {
            result = 0;
            why = std::string("unshare: ") + std::strerror(errno);
        } else if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
            result = 0;
            why = std::string("making the mounts private: ") + std::strerror(errno);
        } else {
            result = 1;
        }
    }
    reason = why;
    return result == 1;
}

ScopedTmpfs::ScopedTmpfs(std::size_t nBytes)
    : m_nBytes(nBytes)
{
    if (!EnterOwnMountNamespace(m_strReason))
        return;
    std::string pattern = (std::filesystem::temp_directory_path() / "t7tmpfs-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) {
        m_strReason = std::string("mkdtemp: ") + std::strerror(errno);
        return;
    }
    m_strPath = pattern;
    const std::string options = "size=" + std::to_string(nBytes) + ",mode=0755";
    if (::mount("tmpfs", m_strPath.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0) {
        m_strReason = std::string("mount: ") + std::strerror(errno);
        ::rmdir(m_strPath.c_str());
        return;
    }
    m_bMounted = true;
}

ScopedTmpfs::~ScopedTmpfs()
{
    if (m_bMounted)
        ::umount2(m_strPath.c_str(), MNT_DETACH);
    if (!m_strPath.empty())
        ::rmdir(m_strPath.c_str());
}

bool ScopedTmpfs::SetReadOnly(bool bReadOnly)
{
    // A remount sets the flags as given, so the constructor's are repeated; leaving out MS_RDONLY
    // makes it writable again.
    const std::string options = "size=" + std::to_string(m_nBytes) + ",mode=0755";
    return m_bMounted
        && ::mount("tmpfs", m_strPath.c_str(), "tmpfs", MS_REMOUNT | MS_NOSUID | MS_NODEV | (bReadOnly ? MS_RDONLY : 0),
               options.c_str())
        == 0;
}

std::string ScopedTmpfs::Fill(const std::string& relative) const
{
    const std::string path = Path(relative);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return path;
    char block[4096];
    // write returns -1 once no space is left, which ends each loop.
    std::memset(block, '#', sizeof block);
    while (::write(fd, block, sizeof block) > 0) { }
    // The last partial block, byte by byte.
    while (::write(fd, block, 1) > 0) { }
    ::close(fd);
    return path;
}
