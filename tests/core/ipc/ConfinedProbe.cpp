// A helper for the tests of the confinement: it sets itself up and confines itself as the
// real helpers do, then runs the attempts it is sent, one a request, and answers what came
// of each (if it still can). Requests:
//   read              the file that came with the request: its size, then its bytes, read
//                     as the readers read (pread, and stdio on the descriptor)
//   memory            allocates, writes and frees 64 MB
//   time              the clocks, a pause, the CPU time used and the CPU limit moved
//   open:<path>       open(path) for reading
//   create:<path>     open(path) to write, made when missing
//   stat:<path>       stat(path)
//   socket            a new socket
//   connect:<path>    connects to the local socket at path (the socket was made at start)
//   fork, exec, spawn start a process (exec: in place of this one)
//   ptrace            asks to be traced
//   overflow          writes past the end of a heap block (which a sanitizer build reports)

#include "core/ipc/Confinement.h"
#include "core/ipc/HelperMain.h"
#include "core/ipc/MessageFraming.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

extern char** environ;

namespace {

constexpr std::size_t kMaxMessage = 1u << 20;

std::string Read(platform::FileHandle file)
{
    if (!file.IsOpen())
        return "no file";
    struct stat st
    {
    };
    if (::fstat(file.Get(), &st) != 0)
        return "fstat failed";
    std::string head(4, '\0');
    if (::pread(file.Get(), head.data(), head.size(), 0) != static_cast<ssize_t>(head.size()))
        return "pread failed";
    FILE* stream = ::fdopen(file.Release(), "r");
    if (!stream)
        return "fdopen failed";
    std::string bytes(static_cast<std::size_t>(st.st_size), '\0');
    const bool bRead = std::fseek(stream, 0, SEEK_SET) == 0
        && std::fread(bytes.data(), 1, bytes.size(), stream) == bytes.size() && bytes.compare(0, 4, head) == 0;
    std::fclose(stream);
    return bRead ? std::to_string(st.st_size) + ":" + bytes : "fread failed";
}

std::string Memory()
{
    std::vector<char> block(64u << 20);
    std::size_t nSum = 0;
    for (std::size_t i = 0; i < block.size(); i += 4096) {
        block[i] = 1;
        nSum += static_cast<std::size_t>(block[i]);
    }
    return nSum == block.size() / 4096 ? "ok" : "lost";
}

std::string Time()
{
    timespec now {};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    ::clock_gettime(CLOCK_REALTIME, &now);
    const timespec pause { 0, 1000000 };
    ::nanosleep(&pause, nullptr);
    rusage usage {};
    rlimit limit {};
    if (::getrusage(RUSAGE_SELF, &usage) != 0 || ::getrlimit(RLIMIT_CPU, &limit) != 0)
        return "failed";
    limit.rlim_cur = 60;
    return ::setrlimit(RLIMIT_CPU, &limit) == 0 ? "ok" : "failed";
}

std::string Attempt(const std::string& request, platform::FileHandle file, int connecting)
{
    const auto colon = request.find(':');
    const std::string action = request.substr(0, colon);
    const std::string path = colon == std::string::npos ? std::string() : request.substr(colon + 1);
    if (action == "read")
        return Read(std::move(file));
    if (action == "memory")
        return Memory();
    if (action == "time")
        return Time();
    if (action == "open")
        return "opened " + std::to_string(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (action == "create")
        return "made " + std::to_string(::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
    if (action == "stat") {
        struct stat st
        {
        };
        return "looked " + std::to_string(::stat(path.c_str(), &st));
    }
    if (action == "socket")
        return "made " + std::to_string(::socket(AF_INET, SOCK_STREAM, 0));
    if (action == "connect") {
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        return "connected "
            + std::to_string(::connect(connecting, reinterpret_cast<const sockaddr*>(&address), sizeof address));
    }
    if (action == "fork") {
        const pid_t pid = ::fork();
        if (pid == 0)
            ::_exit(0);
        return "forked " + std::to_string(pid);
    }
    if (action == "exec") {
        char* const argv[] = { const_cast<char*>("/bin/true"), nullptr };
        ::execve(argv[0], argv, environ);
        return "exec failed";
    }
    if (action == "spawn") {
        pid_t pid = -1;
        char* const argv[] = { const_cast<char*>("/bin/true"), nullptr };
        return "spawned " + std::to_string(::posix_spawn(&pid, argv[0], nullptr, nullptr, argv, environ));
    }
    if (action == "overflow") {
        // Of a size the compiler cannot know, so that the address sanitizer is the one to see.
        const std::size_t nSize = 4 + path.size();
        char* block = new char[nSize];
        block[nSize] = 1;
        delete[] block;
        return "overflowed";
    }
    if (action == "ptrace")
        return "traced " + std::to_string(::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr));
    return "unknown";
}

} // namespace

int main(int argc, char** argv)
{
    const int fd = SetUpHelperProcess(argc, argv, "t7confinedprobe", "a test of the confinement", 0);
    if (fd < 0)
        return 2;
    // Made before the filter, so that connect itself is what is tried.
    const int connecting = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    std::string strError;
    if (!ConfineHelperProcess(strError))
        return 3;
    std::string request;
    platform::FileHandle file;
    while (ipc::ReceiveMessage(fd, request, -1, kMaxMessage, file) == ipc::ReceiveStatus::Received) {
        if (!ipc::SendMessage(fd, Attempt(request, std::move(file), connecting), {}, kMaxMessage))
            return 2;
    }
    return 0;
}
