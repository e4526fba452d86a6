#pragma once

// A D-Bus daemon of the test's own, on a socket in a temporary folder, with no services to
// start unless a folder of them is given: tests of the help host talk to it and never to the
// user's session bus. The daemon ends with this object.

#include "support/TempDir.h"

#include <string>

#include <sys/types.h>

// Points the user's configuration, cache and runtime folders into home (the runtime folder
// with mode 0700, as a session has it), so that nothing reaches the user's own.
void UsePrivateUserFolders(const TempDir& home);

class CPrivateSessionBus final
{
public:
    CPrivateSessionBus() = default;
    ~CPrivateSessionBus();
    CPrivateSessionBus(const CPrivateSessionBus&) = delete;
    CPrivateSessionBus& operator=(const CPrivateSessionBus&) = delete;

    // Starts dbus-daemon; false, with the reason, when it cannot be. With strServiceFolder
    // the bus starts the services whose files are there.
    bool Start(std::string& strError, const std::string& strServiceFolder = {});
    const std::string& Address() const { return m_strAddress; }

private:
    TempDir m_dir;
    pid_t m_pid = -1;
    std::string m_strAddress;
};
