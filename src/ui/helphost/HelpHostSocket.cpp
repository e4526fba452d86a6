/*
 * Finds the path of the local socket and tells whether the process at the other end belongs to the
 * same user. Client and server both call HelpHostSocketPath when their endpoint names no path, so
 * they meet only if their environment leads to the same folder. A folder is used only after
 * IsPrivateFolder accepts it.
 */
#include "ui/helphost/HelpHostSocket.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr const char* kSocketName = "t7helpview.socket";

std::string Environment(const char* pszName)
{
    const char* value = std::getenv(pszName);
    return value ? std::string(value) : std::string();
}

} // namespace

bool IsPrivateFolder(const std::string& strFolder, bool bCreate, std::string& strError)
{
    struct stat status
    {
    };
    // lstat does not follow a symbolic link, so a link to a folder fails the S_ISDIR test below.
    if (::lstat(strFolder.c_str(), &status) != 0) {
        if (errno != ENOENT || !bCreate) {
            strError = strFolder + ": " + std::strerror(errno);
            return false;
        }
        // EEXIST is no failure here: another viewer may have made the folder since the first look,
        // and the checks below judge it.
        if (::mkdir(strFolder.c_str(), 0700) != 0 && errno != EEXIST) {
            strError = strFolder + " could not be made: " + std::strerror(errno);
            return false;
        }
        // Looked at again: someone may have put something there first.
        if (::lstat(strFolder.c_str(), &status) != 0) {
            strError = strFolder + ": " + std::strerror(errno);
            return false;
        }
    }
    if (!S_ISDIR(status.st_mode)) {
        strError = strFolder + " is not a folder";
        return false;
    }
    if (status.st_uid != ::geteuid()) {
        strError = strFolder + " belongs to another user";
        return false;
    }
    // No permission bit for group or others may be set: 0700 & 077 is 0 and passes, 0750 & 077 is
    // 050 and is refused.
    if ((status.st_mode & 077) != 0) {
        strError = strFolder + " may be entered by other users";
        return false;
    }
    return true;
}

std::string HelpHostSocketPath(std::string& strError)
{
    const std::string runtime = Environment("XDG_RUNTIME_DIR");
    std::string strRuntimeError;
    // The runtime folder is not created here, and its error is dropped because the fallback
    // follows; strError speaks only of the fallback.
    if (!runtime.empty() && runtime[0] == '/' && IsPrivateFolder(runtime, false, strRuntimeError))
        return runtime + "/" + kSocketName;
    std::string temp = Environment("TMPDIR");
    if (temp.empty() || temp[0] != '/')
        temp = "/tmp";
    // The user id keeps users apart in a shared folder: id 1000 with no TMPDIR gives
    // /tmp/t7helpview-1000/t7helpview.socket.
    const std::string own = temp + "/t7helpview-" + std::to_string(::geteuid());
    if (!IsPrivateFolder(own, true, strError))
        return {};
    return own + "/" + kSocketName;
}

bool PeerUserId(int fd, uid_t& uid)
{
    ucred credentials {};
    socklen_t nSize = sizeof credentials;
    // The kernel supplies these credentials, not the peer's messages.
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &nSize) != 0 || nSize != sizeof credentials)
        return false;
    uid = credentials.uid;
    return true;
}

bool IsPeerOfThisUser(int fd)
{
    uid_t uid = 0;
    // A failed query counts as another user, so the connection is refused.
    return PeerUserId(fd, uid) && uid == ::geteuid();
}
