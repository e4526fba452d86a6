// t7-demo-server <folder> <port>: serves the folder on http://127.0.0.1:<port>/ until it
// is interrupted or terminated.

#include "DemoServer.h"

#include <httplib.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include <pthread.h>
#include <sys/stat.h>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <folder> <port>\n", argv[0]);
        return 2;
    }
    const std::string root = argv[1];
    struct stat st
    {
    };
    if (::stat(root.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        std::fprintf(stderr, "%s: %s is not a folder\n", argv[0], root.c_str());
        return 2;
    }
    char* end = nullptr;
    const long port = std::strtol(argv[2], &end, 10);
    if (*argv[2] == '\0' || *end != '\0' || port <= 0 || port > 65535) {
        std::fprintf(stderr, "%s: bad port %s\n", argv[0], argv[2]);
        return 2;
    }

    // The signals are taken by this thread alone, so that the server's threads run on.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    httplib::Server server;
    ServeFolder(server, root);
    if (!server.bind_to_port("127.0.0.1", static_cast<int>(port))) {
        std::fprintf(stderr, "%s: cannot listen on 127.0.0.1:%ld\n", argv[0], port);
        return 1;
    }
    std::thread serving([&server] { server.listen_after_bind(); });
    // A stop before the server runs would be lost and leave it waiting for connections.
    while (!server.is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::printf("t7-demo-server: serving %s on http://127.0.0.1:%ld/\n", root.c_str(), port);
    std::fflush(stdout);

    int received = 0;
    sigwait(&signals, &received);
    server.stop();
    serving.join();
    return 0;
}
