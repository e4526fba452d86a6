/*
 * Builds a file system in an image file and mounts it, all in the constructor: namespace, tools,
 * temporary folder, image, mkfs, mount. A step that fails leaves its reason in m_strReason and
 * m_bMounted false. The destructor undoes whatever was reached.
 */
#include "support/ScopedImageFs.h"

#include "support/ChildProcess.h"
#include "support/ScopedTmpfs.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// mkfs and mount live in the system's folders, which a user's PATH may lack.
std::string SystemProgram(const std::string& name)
{
    for (const char* folder : { "/usr/sbin/", "/sbin/", "/usr/bin/", "/bin/" }) {
        const std::string path = folder + name;
        if (::access(path.c_str(), X_OK) == 0)
            return path;
    }
    return {};
}

bool Succeeds(const std::vector<std::string>& argv, std::string& reason)
{
    const ChildResult result = ChildProcess::Run(argv);
    if (result.exitCode == 0)
        return true;
    reason = argv[0] + " failed: " + result.err;
    return false;
}

} // namespace

ScopedImageFs::ScopedImageFs(const std::string& type, std::size_t nBytes)
{
    if (!EnterOwnMountNamespace(m_strReason))
        return;
    const std::string mkfs = SystemProgram("mkfs." + type);
    const std::string mount = SystemProgram("mount");
    if (mkfs.empty() || mount.empty()) {
        m_strReason = "no mkfs." + type + " or mount";
        return;
    }
    std::string pattern = (fs::temp_directory_path() / ("t7" + type + "-XXXXXX")).string();
    if (!::mkdtemp(pattern.data())) {
        m_strReason = std::string("mkdtemp: ") + std::strerror(errno);
        return;
    }
    m_strRoot = pattern;
    const std::string image = m_strRoot + "/image";
    m_strPath = m_strRoot + "/mnt";
    std::error_code error;
    // The error is not looked at here: without the folder the mount below fails and gives the
    // reason.
    fs::create_directory(m_strPath, error);
    const int fd = ::open(image.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    // ftruncate only sets the length, so the image takes up disk space just as blocks are written.
    const bool sized = fd >= 0 && ::ftruncate(fd, static_cast<off_t>(nBytes)) == 0;
    if (fd >= 0)
        ::close(fd);
    if (!sized) {
        m_strReason = "cannot make the image";
        return;
    }
    // mount runs only when mkfs has succeeded. A further type needs an mkfs that takes -q and -f
    // as well.
    m_bMounted = Succeeds({ mkfs, "-q", "-f", image }, m_strReason)
        && Succeeds({ mount, "-o", "loop", image, m_strPath }, m_strReason);
}

ScopedImageFs::~ScopedImageFs()
{
    // The loop device goes with the last unmount.
    if (m_bMounted)
        ::umount2(m_strPath.c_str(), MNT_DETACH);
    // The unmount must come first, so that remove_all meets an empty mount point. An empty
    // m_strRoot means no folder was made.
    if (!m_strRoot.empty()) {
        std::error_code error;
        fs::remove_all(m_strRoot, error);
    }
}
