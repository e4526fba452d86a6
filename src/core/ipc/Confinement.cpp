#include "core/ipc/Confinement.h"

#include "core/ipc/SanitizerBuild.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <optional>

#include <fcntl.h>
#include <seccomp.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <unistd.h>

#ifdef T7_HOST_SANITIZED
#include <sanitizer/common_interface_defs.h>

// The leak check at exit stops the other threads from a thread of its own; a confined
// helper may start none.
extern "C" __attribute__((used)) int __lsan_is_turned_off()
{
    return 1;
}

// Naming source lines in a report would read files (or start a symbolizer): frames are
// given as module and offset instead.
extern "C" __attribute__((used)) const char* __asan_default_options()
{
    return "symbolize=0";
}
extern "C" __attribute__((used)) const char* __ubsan_default_options()
{
    return "symbolize=0";
}
#endif

namespace {

// What serving takes, whatever the arguments.
constexpr int kAllowed[] = {
    // The files the program passed, the socket, stderr (which goes nowhere).
    SCMP_SYS(read),
    SCMP_SYS(readv),
    SCMP_SYS(pread64),
    SCMP_SYS(write),
    SCMP_SYS(writev),
    SCMP_SYS(lseek),
    SCMP_SYS(fstat),
    SCMP_SYS(close),
    SCMP_SYS(recvfrom),
    SCMP_SYS(recvmsg),
    SCMP_SYS(sendto),
    SCMP_SYS(sendmsg),
    SCMP_SYS(poll),
    SCMP_SYS(ppoll),
    // Memory.
    SCMP_SYS(brk),
    SCMP_SYS(mmap),
    SCMP_SYS(munmap),
    SCMP_SYS(mremap),
    SCMP_SYS(mprotect),
    SCMP_SYS(madvise),
    // The clock, pauses, and the CPU time each request may use.
    SCMP_SYS(clock_gettime),
    SCMP_SYS(clock_getres),
    SCMP_SYS(gettimeofday),
    SCMP_SYS(time),
    SCMP_SYS(nanosleep),
    SCMP_SYS(clock_nanosleep),
    SCMP_SYS(getrusage),
    SCMP_SYS(getrlimit),
    SCMP_SYS(setrlimit),
    // Locks (chmlib's), random numbers (the C library's own use).
    SCMP_SYS(futex),
    SCMP_SYS(sched_yield),
    SCMP_SYS(getrandom),
    // Signals and the end: a fault or abort still ends the helper with its own signal.
    SCMP_SYS(rt_sigreturn),
    SCMP_SYS(rt_sigprocmask),
    SCMP_SYS(rt_sigaction),
    SCMP_SYS(sigaltstack),
    SCMP_SYS(restart_syscall),
    SCMP_SYS(getpid),
    SCMP_SYS(gettid),
    SCMP_SYS(exit),
    SCMP_SYS(exit_group),
};

class CFilter final
{
public:
    CFilter()
        : m_ctx(::seccomp_init(SCMP_ACT_KILL_PROCESS))
    {
    }
    ~CFilter()
    {
        if (m_ctx)
            ::seccomp_release(m_ctx);
    }
    CFilter(const CFilter&) = delete;
    CFilter& operator=(const CFilter&) = delete;

    // Allows the call where every condition holds. The first failure is kept; calls after
    // it do nothing.
    void Allow(int nSyscall, std::initializer_list<scmp_arg_cmp> conditions = {})
    {
        if (m_nError == 0 && m_ctx)
            m_nError = ::seccomp_rule_add_array(m_ctx, SCMP_ACT_ALLOW, nSyscall,
                static_cast<unsigned>(conditions.size()), conditions.size() ? conditions.begin() : nullptr);
    }

    // Refuses the call with nError instead of ending the process.
    void Refuse(int nSyscall, int nError)
    {
        if (m_nError == 0 && m_ctx)
            m_nError = ::seccomp_rule_add_array(
                m_ctx, SCMP_ACT_ERRNO(static_cast<std::uint16_t>(nError)), nSyscall, 0, nullptr);
    }

    bool Load(std::string& strError)
    {
        if (!m_ctx) {
            strError = "the seccomp filter cannot be made";
            return false;
        }
        // System calls of another architecture's numbering (int 0x80) end the process too.
        if (m_nError == 0)
            m_nError = ::seccomp_attr_set(m_ctx, SCMP_FLTATR_ACT_BADARCH, SCMP_ACT_KILL_PROCESS);
        if (m_nError == 0)
            m_nError = ::seccomp_attr_set(m_ctx, SCMP_FLTATR_CTL_TSYNC, 1);
        if (m_nError == 0)
            m_nError = ::seccomp_load(m_ctx);
        if (m_nError != 0) {
            strError = std::string("the seccomp filter cannot be loaded: ") + std::strerror(-m_nError);
            return false;
        }
        return true;
    }

private:
    scmp_filter_ctx m_ctx;
    int m_nError = 0;
};

// Argument nArgument equals value (under mask, when given).
scmp_arg_cmp ArgumentIs(unsigned nArgument, scmp_datum_t value, std::optional<scmp_datum_t> mask = std::nullopt)
{
    return mask ? scmp_arg_cmp { nArgument, SCMP_CMP_MASKED_EQ, *mask, value }
                : scmp_arg_cmp { nArgument, SCMP_CMP_EQ, value, 0 };
}

} // namespace

bool ConfineHelperProcess(std::string& strError)
{
#ifdef T7_HOST_SANITIZED
    // The sanitizer reads the memory map now, which a report could not do later.
    __sanitizer_sandbox_arguments arguments {};
    __sanitizer_sandbox_on_notify(&arguments);
#endif
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) {
        strError = std::string("PR_SET_NO_NEW_PRIVS is refused: ") + std::strerror(errno);
        return false;
    }
    CFilter filter;
    for (const int nSyscall : kAllowed)
        filter.Allow(nSyscall);
    // fstat as the C library makes it: newfstatat(fd, "", ..., AT_EMPTY_PATH). A path given
    // with the flag is still looked up; it tells the file's status, never its bytes.
    filter.Allow(SCMP_SYS(newfstatat), { ArgumentIs(3, AT_EMPTY_PATH, AT_EMPTY_PATH) });
    // fdopen asks for the mode; descriptors arrive close-on-exec already.
    for (const int nCommand : { F_GETFD, F_SETFD, F_GETFL })
        filter.Allow(SCMP_SYS(fcntl), { ArgumentIs(1, static_cast<scmp_datum_t>(nCommand)) });
    // isatty, which stdio may ask of stderr.
    filter.Allow(SCMP_SYS(ioctl), { ArgumentIs(1, TCGETS) });
    // Limits of this process only; signals (raise, abort) to this process only.
    filter.Allow(SCMP_SYS(prlimit64), { ArgumentIs(0, 0) });
    filter.Allow(SCMP_SYS(tgkill), { ArgumentIs(0, static_cast<scmp_datum_t>(::getpid())) });
#ifdef T7_HOST_SANITIZED
    // For a report the sanitizer opens /proc/self/maps, and reads the program's name, with
    // the old open and readlink calls, which the C library never makes; refused, it takes
    // what it read above.
    filter.Refuse(SCMP_SYS(open), EACCES);
    filter.Refuse(SCMP_SYS(readlink), EACCES);
    // It tells readable memory from a write of it into a pipe of its own.
    filter.Allow(SCMP_SYS(pipe2));
#endif
    return filter.Load(strError);
}
