#include "core/help/ChmPassedFile.h"

// Not <fcntl.h>: with _FORTIFY_SOURCE it defines open() inline, which this file defines.
#include <cstdarg>

#include <chm_lib.h>
#include <linux/fcntl.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

// The name chm_open is given; recognised by its address, so no real path can match it.
constexpr char kPassedFileName[] = "(the file passed to the help file reader)";
thread_local int t_nPassedFile = -1;

} // namespace

extern "C" int open(const char* pszPath, int nFlags, ...)
{
    if (pszPath == kPassedFileName && t_nPassedFile >= 0) {
        const int fd = t_nPassedFile;
        t_nPassedFile = -1;
        return fd;
    }
    unsigned long mode = 0;
    if ((nFlags & O_CREAT) != 0 || (nFlags & O_TMPFILE) == O_TMPFILE) {
        std::va_list arguments;
        va_start(arguments, nFlags);
        mode = va_arg(arguments, mode_t);
        va_end(arguments);
    }
    return static_cast<int>(::syscall(SYS_openat, AT_FDCWD, pszPath, nFlags, mode));
}

chmFile* OpenChmFromFile(int& fd)
{
    t_nPassedFile = fd;
    chmFile* pFile = ::chm_open(kPassedFileName);
    // Taken (and closed by chmlib on failure), or left with the caller.
    fd = t_nPassedFile;
    t_nPassedFile = -1;
    return pFile;
}
