#include "InterruptSignal.h"

#include <csignal>

namespace {

std::atomic<bool> g_interrupted { false };

void OnInterrupt(int)
{
    g_interrupted.store(true);
}

} // namespace

static_assert(std::atomic<bool>::is_always_lock_free, "the flag is set from a signal handler");

void InstallInterruptHandlers()
{
    struct sigaction action
    {
    };
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    // The handler is reset once it ran: a second Ctrl-C is not caught.
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

const std::atomic<bool>& InterruptFlag()
{
    return g_interrupted;
}
