#include "core/ipc/HelperMain.h"

#include "core/ipc/SanitizerBuild.h"
#include "platform/Platform.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <linux/close_range.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#ifdef T7_HOST_SANITIZED
#include <sanitizer/common_interface_defs.h>
#endif

namespace {

// "<prefix>N" with a descriptor the program may have given.
bool ParseDescriptorArgument(const char* arg, const char* prefix, int& fd)
{
    if (std::strncmp(arg, prefix, std::strlen(prefix)) != 0)
        return false;
    char* end = nullptr;
    const long value = std::strtol(arg + std::strlen(prefix), &end, 10);
    if (!end || *end || value < 3 || value > 1024)
        return false;
    fd = static_cast<int>(value);
    return true;
}

bool ParseSocketArgument(const char* arg, int& fd)
{
    return ParseDescriptorArgument(arg, "--socket=", fd) && platform::IsSocketDescriptor(fd);
}

// Sanitizer builds keep the original stderr for their reports, so that a fault in the
// helper shows in the test output.
void SilenceStderr()
{
#ifdef T7_HOST_SANITIZED
    const int original = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
    if (original >= 0)
        __sanitizer_set_report_fd(reinterpret_cast<void*>(static_cast<long>(original)));
#endif
    platform::DiscardDescriptorOutput(STDERR_FILENO);
}

// A damaged file must not make the helper dump core or take the machine's memory.
void LimitResources(std::size_t nMemoryLimit)
{
    const rlimit noCore { 0, 0 };
    ::setrlimit(RLIMIT_CORE, &noCore);
    if (!IsSanitizedBuild() && nMemoryLimit > 0) {
        const rlimit memory { nMemoryLimit, nMemoryLimit };
        ::setrlimit(RLIMIT_AS, &memory);
    }
}

// Descriptors the program did not mark close-on-exec (a transfer's socket, say) must not
// stay open for the helper's lifetime.
void CloseInherited(int keep)
{
    if (keep > 3)
        ::close_range(3, static_cast<unsigned>(keep - 1), 0);
    ::close_range(static_cast<unsigned>(keep + 1), ~0u, 0);
}

} // namespace

bool IsSanitizedBuild()
{
#ifdef T7_HOST_SANITIZED
    return true;
#else
    return false;
#endif
}

int SetUpHelperProcess(int argc, char** argv, const char* pszName, const char* pszWhat, std::size_t nMemoryLimit)
{
    int fd = -1;
    if (argc < 2 || !ParseSocketArgument(argv[1], fd)) {
        std::fprintf(stderr, "%s: %s of T7Helper; the program starts it itself.\n", pszName, pszWhat);
        return -1;
    }
    // Ends with the program; a program gone before this line closed its end of the socket,
    // which ends the helper's loop. (No getppid() test: the program may itself be process 1
    // in a container.) Ctrl-C in a terminal reaches the whole process group: the program
    // decides what it means, not the helper.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    std::signal(SIGINT, SIG_IGN);
    std::signal(SIGQUIT, SIG_IGN);
    CloseInherited(fd);
    SilenceStderr();
    LimitResources(nMemoryLimit);
    return fd;
}

std::atomic<std::uint32_t>* MapProgressWord(int argc, char** argv)
{
    int fd = -1;
    if (argc < 3 || !ParseDescriptorArgument(argv[2], "--progress=", fd))
        return nullptr;
    using Word = std::atomic<std::uint32_t>;
    struct stat st
    {
    };
    void* memory = MAP_FAILED;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= static_cast<off_t>(sizeof(Word)))
        memory = ::mmap(nullptr, sizeof(Word), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    ::close(fd);
    return memory == MAP_FAILED ? nullptr : static_cast<Word*>(memory);
}
