#pragma once

// A cpp-httplib server on 127.0.0.1 for one test: routes are registered on Http() before
// Start(); the server runs on its own thread until the object goes. It counts the
// requests it answered by path and keeps the headers of the last one.

#include "support/SelfSignedCertificate.h"

#include <httplib.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

class LoopbackServer final
{
public:
    LoopbackServer();
    // An HTTPS server with the certificate and key in these PEM files.
    LoopbackServer(const std::string& certFile, const std::string& keyFile);
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    httplib::Server& Http() { return *m_server; }
    void Start();
    bool IsValid() const { return m_server->is_valid(); }

    int Port() const { return m_port; }
    // "http://127.0.0.1:<port>" (or https) followed by path.
    std::string Url(const std::string& path) const;
    // "127.0.0.1:<port>", for proxy settings.
    std::string HostPort() const;

    int Requests(const std::string& path) const;
    int AllRequests() const;
    httplib::Headers LastHeaders() const;

private:
    std::unique_ptr<httplib::Server> m_server;
    bool m_bSecure = false;
    int m_port = 0;
    std::thread m_thread;
    mutable std::mutex m_mutex;
    std::map<std::string, int> m_requests;
    httplib::Headers m_lastHeaders;
};

// "Basic <base64(user:password)>".
std::string BasicAuthorization(const std::string& user, const std::string& password);
