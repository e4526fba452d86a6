/*
 * Writes an nginx configuration into a temporary folder, launches nginx on two free loopback
 * ports, reads its access log back and ends the process. Start makes the certificate once, then
 * lets Launch try with fresh ports up to three times. Launch sets m_httpPort, m_httpsPort and
 * m_pid, on which Url, SecureUrl and Stop rely, so the addresses are of use only after Start has
 * returned true. m_pid is also the state: above 0 there is a child to end and reap, at -1 there is
 * none.
 */
#include "support/NginxServer.h"

#include "support/SelfSignedCertificate.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>
#include <utility>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// Counts anew for each launch. Launch's message spells out the 10 seconds, so change both
// together.
constexpr auto kStartTimeout = std::chrono::seconds(10);
constexpr int kLaunchAttempts = 3;

// Free ports of 127.0.0.1, held open together so that they differ, then given up for nginx.
std::vector<int> FreePorts(std::size_t count)
{
    std::vector<int> fds;
    std::vector<int> ports;
    // With port 0 the kernel picks a free port at bind, and getsockname tells which. A socket that
    // fails adds no port, so the caller sees a list shorter than count.
    for (std::size_t i = 0; i < count; ++i) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0
            && ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            ports.push_back(ntohs(address.sin_port));
        if (fd >= 0)
            fds.push_back(fd);
    }
    // These sockets neither listened nor connected, so closing them frees the ports for nginx at
    // once.
    for (const int fd : fds)
        ::close(fd);
    return ports;
}

// The kernel completes the connect as soon as nginx listens. No request is sent, so these probes
// do not count in Requests.
bool Accepts(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    const bool connected = fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    if (fd >= 0)
        ::close(fd);
    return connected;
}

// The quotes keep a path with spaces or semicolons one nginx parameter. Nothing is escaped, so the
// path itself must hold no double quote.
std::string Quoted(const std::string& path)
{
    return "\"" + path + "\"";
}

std::string LastLines(const std::string& path, std::size_t count)
{
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    std::string text;
    // With 8 lines and a count of 5 this starts at index 3; with 3 lines it starts at 0, and the
    // comparison keeps the unsigned subtraction from wrapping.
    for (std::size_t i = lines.size() > count ? lines.size() - count : 0; i < lines.size(); ++i)
        text += lines[i] + "\n";
    return text;
}

} // namespace

NginxServer::NginxServer(std::string root, std::string serverLines)
    : m_strRoot(std::move(root))
    , m_strServerLines(std::move(serverLines))
{
}

NginxServer::~NginxServer()
{
    Stop();
}

bool NginxServer::Start(std::string& why)
{
    if (::access(kProgram, X_OK) != 0) {
        why = std::string("nginx is not installed (") + kProgram + "; Debian's nginx-light)";
        return false;
    }
    if (!MakeSelfSignedCertificate(CertificateFile(), m_dir.Path("key.pem"))) {
        why = "openssl could not make a certificate for nginx";
        return false;
    }
    // nginx makes the folders named by the _temp_path lines itself, but not their parent.
    m_dir.MakeDir("temp");
    // Another program may take a port between the look and nginx's start: new ports then.
    for (int attempt = 0; attempt < kLaunchAttempts; ++attempt) {
        if (Launch(why))
            return true;
    }
    // why now holds the reason of the last attempt.
    return false;
}

// Succeeds only once both ports accept connections. A failure after the spawn leaves m_pid at -1,
// so the next attempt starts with no child left over.
bool NginxServer::Launch(std::string& why)
{
    const std::vector<int> ports = FreePorts(2);
    if (ports.size() != 2) {
        why = "no free port on 127.0.0.1 for nginx";
        return false;
    }
    m_httpPort = ports[0];
    m_httpsPort = ports[1];
    const std::string dir = m_dir.Path();
    // alias puts this in place of the location's prefix, which ends in a slash, so the slash is
    // needed here too: /dated/a.chm becomes the root, "/" and "a.chm".
    const std::string root = Quoted(m_strRoot + "/");
    // One process, in the foreground: it stays the test's child, runs as the test's user
    // (as root too: only a master process hands its workers to another user) and ends
    // with the test.
    std::ostringstream conf;
    conf << "daemon off;\nmaster_process off;\nworker_processes 1;\n"
         << "pid " << Quoted(dir + "/nginx.pid") << ";\n"
         << "error_log " << Quoted(dir + "/error.log") << " notice;\n"
         << "events { worker_connections 256; }\n"
         << "http {\n"
         << "  log_format t7 escape=none "
            "'$request_method|$request_uri|$status|$http_range|$http_if_range|$server_protocol';\n"
         << "  access_log " << Quoted(dir + "/access.log") << " t7;\n";
    // Left out, these would fall back to folders fixed when nginx was built, which the test's user
    // may not be able to write.
    for (const char* kind : { "client_body", "proxy", "fastcgi", "uwsgi", "scgi" })
        conf << "  " << kind << "_temp_path " << Quoted(dir + "/temp/" + kind) << ";\n";
    // limit_rate is in bytes a second for one response: 262144 is 256 * 1024, so a file of 1 MiB
    // takes about four seconds. The test's own lines come last, still inside the server block.
    conf << "  types { text/html html htm; text/plain txt; application/octet-stream chm; }\n"
         << "  default_type application/octet-stream;\n"
         << "  sendfile on;\n"
         << "  server {\n"
         << "    listen 127.0.0.1:" << m_httpPort << ";\n"
         << "    listen 127.0.0.1:" << m_httpsPort << " ssl http2;\n"
         << "    server_name localhost;\n"
         << "    ssl_certificate " << Quoted(CertificateFile()) << ";\n"
         << "    ssl_certificate_key " << Quoted(dir + "/key.pem") << ";\n"
         << "    root " << Quoted(m_strRoot) << ";\n"
         << "    etag on;\n"
         << "    location /dated/ { alias " << root << "; etag off; }\n"
         << "    location /moved/ { rewrite ^/moved/(.*)$ /$1 redirect; }\n"
         << "    location /slow/ { alias " << root << "; limit_rate 262144; }\n"
         << "    location /slowdated/ { alias " << root << "; limit_rate 262144; etag off; }\n"
         << m_strServerLines << "\n"
         << "  }\n"
         << "}\n";
    m_dir.Write("nginx.conf", conf.str());

    const std::string errorLog = dir + "/error.log";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The actions run in the order they are added, so stderr must be duplicated after stdout has
    // been opened on the log. O_APPEND keeps this output and nginx's own log lines from
    // overwriting each other.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, errorLog.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    const std::string confPath = dir + "/nginx.conf";
    // -e: the error log from the very start, before the configuration is read.
    std::vector<std::string> argv = { kProgram, "-p", dir + "/", "-c", confPath, "-e", errorLog };
    // These pointers lead into argv's strings, so argv must stay unchanged until posix_spawn has
    // returned. The null pointer ends the list.
    std::vector<char*> args;
    for (std::string& arg : argv)
        args.push_back(arg.data());
    args.push_back(nullptr);
    const int rc = ::posix_spawn(&m_pid, kProgram, &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns the error number instead of setting errno, and m_pid may hold anything
    // after a failure.
    if (rc != 0) {
        m_pid = -1;
        why = std::string("nginx could not be started: ") + std::strerror(rc);
        return false;
    }
    const auto deadline = std::chrono::steady_clock::now() + kStartTimeout;
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        // An nginx that gives up, for instance because a port was taken meanwhile, is noticed here
        // without waiting out the deadline. waitpid has reaped it, so its pid must be forgotten:
        // Stop could otherwise signal a stranger.
        if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
            m_pid = -1;
            why = "nginx ended as it started:\n" + LastLines(errorLog, 5);
            return false;
        }
        if (Accepts(m_httpPort) && Accepts(m_httpsPort))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Stopping first means that the log lines read next include what nginx wrote as it ended.
    Stop();
    why = "nginx did not listen within 10 seconds:\n" + LastLines(errorLog, 5);
    return false;
}

void NginxServer::Stop()
{
    // This guard must stay ahead of kill, which takes -1 as every process the test may signal and
    // 0 as the test's own process group. It also lets the destructor run without a successful
    // Start.
    if (m_pid <= 0)
        return;
    ::kill(m_pid, SIGTERM);
    // nginx gets five seconds to end after SIGTERM. After that SIGKILL, which it cannot catch,
    // makes the blocking waitpid sure to reap it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < deadline) {
        if (::waitpid(m_pid, nullptr, WNOHANG) == m_pid) {
            m_pid = -1;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(m_pid, SIGKILL);
    ::waitpid(m_pid, nullptr, 0);
    m_pid = -1;
}

std::string NginxServer::Url(const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string(m_httpPort) + path;
}

// Uses the address rather than localhost because the certificate's subjectAltName is 127.0.0.1.
std::string NginxServer::SecureUrl(const std::string& path) const
{
    return "https://127.0.0.1:" + std::to_string(m_httpsPort) + path;
}

// Reads the whole log again on each pass. After five seconds it returns what there is, so the
// caller must check the size; with atLeast 0 the first pass returns.
std::vector<NginxRequest> NginxServer::Requests(std::size_t atLeast) const
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (;;) {
        std::vector<NginxRequest> requests;
        std::ifstream in(m_dir.Path("access.log"));
        for (std::string line; std::getline(in, line);) {
            std::vector<std::string> fields;
            std::istringstream split(line);
            for (std::string field; std::getline(split, field, '|');)
                fields.push_back(field);
            // The fields are those of log_format t7, so GET|/a.chm|206|bytes=5-|"x"|HTTP/1.1 gives
            // six. Change both together, and keep | out of the paths a test asks for.
            if (fields.size() != 6)
                continue;
            requests.push_back({ fields[0], fields[1], std::atoi(fields[2].c_str()), fields[3], fields[4], fields[5] });
        }
        if (requests.size() >= atLeast || std::chrono::steady_clock::now() >= deadline)
            return requests;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}
