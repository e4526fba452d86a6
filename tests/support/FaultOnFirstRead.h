#pragma once

// Runs a fault while the first read of a file waits: a fanotify permission event holds the
// reader (this process or another) until it is answered, so the fault comes exactly after
// the reader has opened the file and before it has read any of it. Needs root; Available()
// is false otherwise.

#include <atomic>
#include <functional>
#include <string>
#include <thread>

class FaultOnFirstRead final
{
public:
    FaultOnFirstRead(const std::string& path, std::function<void()> fault);
    ~FaultOnFirstRead();
    FaultOnFirstRead(const FaultOnFirstRead&) = delete;
    FaultOnFirstRead& operator=(const FaultOnFirstRead&) = delete;

    bool Available() const { return m_bAvailable; }
    // Stops watching; true when the fault ran.
    bool Stop();

private:
    int m_fd;
    bool m_bAvailable = false;
    std::atomic<bool> m_bStop { false };
    std::atomic<bool> m_bFired { false };
    std::thread m_thread;
};
