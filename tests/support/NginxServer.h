#pragma once

// nginx (Debian's nginx-light) for one test: a real web server, as the suite's servers and
// the mirrors and caches before them are, in front of a folder of the test's. It listens on
// free ports of 127.0.0.1, plain HTTP and HTTPS (a self-signed certificate made as it starts,
// HTTP/2 offered on the TLS port), answers with ETag and Last-Modified, ranges and If-Range
// as nginx does, from a configuration of its own in a folder of its own (pid, logs and
// temporary files inside it). It runs as a single process in the foreground, a child of the
// test, as the user the test runs as, until the object goes.
//
// Beside the folder itself (/name) it serves:
//   /dated/name   the same files without an ETag: Last-Modified is their only validator
//   /moved/name   a redirect (302) to /name
//   /slow/name    the same files at 256 KiB a second, to stop a transfer in the middle
//   /slowdated/name  both
// and whatever lines of its server block the test adds. The access log tells each request's
// method, path as asked, status, Range and If-Range headers and protocol.

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include <sys/types.h>

struct NginxRequest
{
    std::string strMethod;
    std::string strPath;
    int status = 0;
    std::string strRange; // "-" when none was sent
    std::string strIfRange; // "-" when none was sent
    std::string strProtocol; // "HTTP/1.1", "HTTP/2.0"
};

class NginxServer final
{
public:
    static constexpr const char* kProgram = "/usr/sbin/nginx";

    // root: the folder served. serverLines: more lines for the server block.
    explicit NginxServer(std::string root, std::string serverLines = {});
    ~NginxServer();
    NginxServer(const NginxServer&) = delete;
    NginxServer& operator=(const NginxServer&) = delete;

    // Writes the configuration and the certificate and starts nginx. False, with why (nginx
    // missing, no certificate, nginx ended at once), when it does not serve.
    bool Start(std::string& why);

    // "http://127.0.0.1:<port>" and "https://127.0.0.1:<port>" followed by path.
    std::string Url(const std::string& path) const;
    std::string SecureUrl(const std::string& path) const;
    // The certificate of the TLS port: a client that takes it as its CA trusts the server.
    std::string CertificateFile() const { return m_dir.Path("cert.pem"); }

    // The requests answered so far, waiting a little for the last ones (nginx logs a
    // request after its answer has gone out) until there are at least atLeast of them.
    std::vector<NginxRequest> Requests(std::size_t atLeast = 0) const;

private:
    bool Launch(std::string& why);
    void Stop();

    TempDir m_dir;
    std::string m_strRoot;
    std::string m_strServerLines;
    int m_httpPort = 0;
    int m_httpsPort = 0;
    pid_t m_pid = -1;
};

// In a test: starts server, or skips the test with the reason where nginx cannot run here.
#define START_NGINX_OR_SKIP(server)                                                                                    \
    do {                                                                                                               \
        if (std::string whyNot; !(server).Start(whyNot))                                                               \
            GTEST_SKIP() << "nginx cannot be started here: " << whyNot;                                                \
    } while (false)
