#pragma once

// Whether a helper the tests started has confined itself, as the system tells it.

#include <sys/types.h>

#include <fstream>
#include <string>

// True when the process runs under a seccomp filter and may gain no privileges.
inline bool IsConfined(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    bool bFiltered = false;
    bool bNoNewPrivileges = false;
    for (std::string line; std::getline(status, line);) {
        bFiltered = bFiltered || line == "Seccomp:\t2";
        bNoNewPrivileges = bNoNewPrivileges || line == "NoNewPrivs:\t1";
    }
    return bFiltered && bNoNewPrivileges;
}
