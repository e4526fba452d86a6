#pragma once

// Ctrl-C (SIGINT) and SIGTERM set a flag instead of ending the program at once, so that a
// transfer or a series of copies stops at a safe point: the transfer engine reads the flag
// as its abort flag. A second signal ends the program as usual.

#include <atomic>

void InstallInterruptHandlers();
const std::atomic<bool>& InterruptFlag();
