/*
 * Accepts connections on one thread and gives each its own thread, which reads the request head,
 * stores it under m_mutex, runs the script and closes the socket. Scripts of several connections
 * can run at the same time, so state they share needs its own protection. The loops poll briefly
 * and look at m_bStopping, which lets the destructor join the threads; a script that waits has to
 * watch the same flag.
 */
#include "ScriptedServer.h"

#include <chrono>
#include <stdexcept>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

bool ScriptedConnection::Send(const std::string& bytes)
{
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        // A send may take only part of the bytes, so the rest goes in the next round. MSG_NOSIGNAL
        // makes a vanished peer an error return instead of a SIGPIPE that could end the test
        // program.
        const ssize_t n = ::send(m_fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

void ScriptedConnection::Reset()
{
    if (m_fd < 0)
        return;
    // Lingering for zero seconds makes close drop unsent data and send a reset.
    const linger hard { 1, 0 };
    ::setsockopt(m_fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    ::close(m_fd);
    // Makes the Close that follows the script do nothing after a Reset.
    m_fd = -1;
}

void ScriptedConnection::Close()
{
    if (m_fd < 0)
        return;
    ::shutdown(m_fd, SHUT_WR);
    ::close(m_fd);
    m_fd = -1;
}

void ScriptedConnection::Wait(int milliseconds, const std::atomic<bool>& stopping)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (!stopping && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

ScriptedServer::ScriptedServer(Script script)
    : m_script(std::move(script))
{
    m_listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The port stays 0, so bind picks a free one and getsockname writes it back into address.
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (m_listenFd < 0 || ::bind(m_listenFd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
        || ::listen(m_listenFd, 16) != 0
        || ::getsockname(m_listenFd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        throw std::runtime_error("ScriptedServer: cannot listen");
    m_port = ntohs(address.sin_port);
    m_thread = std::thread([this] { Serve(); });
}

ScriptedServer::~ScriptedServer()
{
    // Serve adds to m_connections, so its thread is joined first; after that the vector no longer
    // changes and needs no lock.
    m_bStopping = true;
    m_thread.join();
    for (std::thread& connection : m_connections)
        connection.join();
    ::close(m_listenFd);
}

std::string ScriptedServer::Url(const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string(m_port) + path;
}

std::vector<std::string> ScriptedServer::RequestHeads() const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_heads;
}

void ScriptedServer::Serve()
{
    while (!m_bStopping) {
        pollfd waiting { m_listenFd, POLLIN, 0 };
        if (::poll(&waiting, 1, 20) <= 0)
            continue;
        const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        m_connections.emplace_back([this, fd] {
            std::string head;
            char buffer[1024];
            // Ends at the blank line, at the peer's close or at a stop, so the kept head can be
            // partial or empty. It can also hold body bytes that came with the same recv.
            while (head.find("\r\n\r\n") == std::string::npos && !m_bStopping) {
                pollfd readable { fd, POLLIN, 0 };
                if (::poll(&readable, 1, 20) <= 0)
                    continue;
                const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
                if (n <= 0)
                    break;
                head.append(buffer, static_cast<std::size_t>(n));
            }
            {
                const std::lock_guard<std::mutex> lock(m_mutex);
                m_heads.push_back(head);
            }
            ScriptedConnection connection(fd);
            m_script(head, connection, m_bStopping);
            connection.Close();
        });
    }
}
