#pragma once

// A bare TCP server on 127.0.0.1 that answers every connection with a script of its own,
// for answers no proper server gives: a body cut short, a connection reset in the middle,
// a garbled status line, a server that never answers. Each connection's request head is
// read first and kept.

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class ScriptedConnection final
{
public:
    explicit ScriptedConnection(int fd)
        : m_fd(fd)
    {
    }
    // Sends bytes; false when the peer has gone.
    bool Send(const std::string& bytes);
    // Closes with a reset instead of an orderly end.
    void Reset();
    // Ends the connection in order (what happens anyway after the script).
    void Close();
    // Waits up to milliseconds, returning early when the server stops.
    void Wait(int milliseconds, const std::atomic<bool>& stopping);

private:
    int m_fd;
};

class ScriptedServer final
{
public:
    using Script = std::function<void(
        const std::string& requestHead, ScriptedConnection& connection, const std::atomic<bool>& stopping)>;

    explicit ScriptedServer(Script script);
    ~ScriptedServer();
    ScriptedServer(const ScriptedServer&) = delete;
    ScriptedServer& operator=(const ScriptedServer&) = delete;

    int Port() const { return m_port; }
    std::string Url(const std::string& path) const;
    std::vector<std::string> RequestHeads() const;

private:
    void Serve();

    Script m_script;
    int m_listenFd = -1;
    int m_port = 0;
    std::atomic<bool> m_bStopping { false };
    std::thread m_thread;
    std::vector<std::thread> m_connections;
    mutable std::mutex m_mutex;
    std::vector<std::string> m_heads;
};
