/*
 * A count of living objects, guarded by one mutex, decides which constructor redirects descriptor
 * 2 and which destructor puts it back.
 */
#include "core/data/CStderrSilencer.h"

#include <cstdio>
#include <mutex>

#include <fcntl.h>
#include <unistd.h>

namespace {

std::mutex g_mutex;
int g_nDepth = 0;
int g_savedFd = -1;
int g_devNull = -1; // opened once and kept

} // namespace

CStderrSilencer::CStderrSilencer()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_nDepth++ > 0)
        return;
    if (g_devNull < 0)
        g_devNull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (g_devNull < 0)
        return;
    std::fflush(stderr);
    // The minimum of 3 keeps the copy clear of the standard descriptors 0 to 2.
    g_savedFd = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
    if (g_savedFd >= 0)
        ::dup2(g_devNull, STDERR_FILENO);
}

CStderrSilencer::~CStderrSilencer()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    if (--g_nDepth > 0)
        return;
    if (g_savedFd >= 0) {
        // Pending text must leave while descriptor 2 still points at /dev/null.
        std::fflush(stderr);
        ::dup2(g_savedFd, STDERR_FILENO);
        ::close(g_savedFd);
        g_savedFd = -1;
    }
}
