/*
 * Carries out a requested failure in a helper: ArmMisbehaviour first reduces a once: action to the
 * plain action or to nothing, and Misbehave then crashes, blocks, burns CPU time, exits or sends
 * false bytes.
 */
#include "HelperMisbehaviour.h"

#include <csignal>
#include <cstdlib>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

[[noreturn]] void Hang()
{
    for (;;)
        ::poll(nullptr, 0, -1);
}

[[noreturn]] void HangAfterSending(int fd, std::string_view bytes)
{
    ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    Hang();
}

} // namespace

std::string ArmMisbehaviour(const std::string& action)
{
    if (action.rfind("once:", 0) != 0)
        return action;
    const auto colon = action.find(':', 5);
    const std::string marker = action.substr(5, colon - 5);
    // With O_EXCL the creation is itself the test, so of several helpers started together one
    // alone gets the action.
    const int markerFd = ::open(marker.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
    if (markerFd < 0)
        return {}; // done before: behave
    ::close(markerFd);
    return colon == std::string::npos ? std::string() : action.substr(colon + 1);
}

void Misbehave(int fd, const std::string& action, const HelperNonsense& nonsense)
{
    if (action == "crash") {
        std::signal(SIGSEGV, SIG_DFL);
        ::raise(SIGSEGV);
    } else if (action == "hang") {
        Hang();
    } else if (action == "spin") {
        // Volatile keeps the compiler from dropping a loop whose result is not used.
        volatile unsigned long n = 0;
        for (;;)
            n = n + 1;
    } else if (action == "exit") {
        std::_Exit(3);
    } else if (action == "garbage") {
        HangAfterSending(fd, nonsense.garbage);
    } else if (action == "huge") {
        HangAfterSending(fd, nonsense.huge);
    }
}
