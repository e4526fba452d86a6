#include "core/data/FileIdentity.h"

#include <sys/stat.h>

bool GetFileIdentity(const std::string& path, FileIdentity& identity)
{
    identity = FileIdentity {};
    struct stat st
    {
    };
    if (::stat(path.c_str(), &st) != 0)
        return false;
    identity.device = st.st_dev;
    identity.inode = st.st_ino;
    identity.size = st.st_size;
    identity.modified = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    identity.changed = static_cast<std::int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    return true;
}
