// The transfer engine on any answer of a server: status line, headers and body as raw
// bytes. The engine's answer handling sits behind libcurl's callbacks, so it is reached
// the way the program reaches it, through a socket: a bare server on 127.0.0.1 in this
// process sends the input as its answer. The input holds up to three answers (for a
// redirect or a login question and what follows it), cut as FuzzedDataProvider cuts
// strings; later connections get the last one.
//
// Whatever the answer, the run ends with exactly one TransferDone and leaves no side file
// behind; a failed run leaves the good file that was at the target as it was. The complete
// file's check gets a digest made as the bytes arrived that is the SHA-256 of the very file it
// is asked about, resumed bytes included. Run as root, the
// target moves into a network namespace of its own where only loopback exists, so that a
// redirect to any other host fails at once.

#include "FuzzCheck.h"
#include "FuzzFiles.h"
#include "core/download/CDownloadFile.h"
#include "core/download/CHttpTransfer.h"
#include "core/download/CSha256.h"
#include "core/download/IDownloadDisplay.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr const char* kOldFile = "the good file that was there before\n";

// Loopback only: a namespace of our own with its loopback interface up.
void IsolateNetwork()
{
    if (::geteuid() != 0 || ::unshare(CLONE_NEWNET) != 0)
        return;
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ifreq request {};
    std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    if (fd >= 0 && ::ioctl(fd, SIOCGIFFLAGS, &request) == 0) {
        request.ifr_flags = static_cast<short>(request.ifr_flags | IFF_UP | IFF_RUNNING);
        ::ioctl(fd, SIOCSIFFLAGS, &request);
    }
    if (fd >= 0)
        ::close(fd);
}

// Serves one connection after the other with the current input's answers.
class AnswerServer final
{
public:
    AnswerServer()
    {
        m_listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (m_listenFd < 0 || ::bind(m_listenFd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
            || ::listen(m_listenFd, 16) != 0
            || ::getsockname(m_listenFd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            std::abort();
        }
        m_port = ntohs(address.sin_port);
        std::thread([this] { Serve(); }).detach();
    }

    std::uint16_t Port() const { return m_port; }

    void SetAnswers(std::vector<std::string> answers)
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_answers = std::move(answers);
        m_nConnection = 0;
    }

private:
    void Serve()
    {
        for (;;) {
            const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0)
                continue;
            // The request head first, so that closing never throws away unread bytes.
            std::string head;
            char buffer[4096];
            while (head.find("\r\n\r\n") == std::string::npos && head.size() < 65536) {
                pollfd readable { fd, POLLIN, 0 };
                if (::poll(&readable, 1, 2000) <= 0)
                    break;
                const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
                if (n <= 0)
                    break;
                head.append(buffer, static_cast<std::size_t>(n));
            }
            std::string answer;
            {
                const std::lock_guard<std::mutex> lock(m_mutex);
                if (!m_answers.empty())
                    answer = m_answers[std::min(m_nConnection++, m_answers.size() - 1)];
            }
            std::size_t sent = 0;
            while (sent < answer.size()) {
                const ssize_t n = ::send(fd, answer.data() + sent, answer.size() - sent, MSG_NOSIGNAL);
                if (n <= 0)
                    break;
                sent += static_cast<std::size_t>(n);
            }
            ::shutdown(fd, SHUT_WR);
            ::close(fd);
        }
    }

    int m_listenFd = -1;
    std::uint16_t m_port = 0;
    std::mutex m_mutex;
    std::vector<std::string> m_answers;
    std::size_t m_nConnection = 0;
};

class FuzzDisplay final : public IDownloadDisplay
{
public:
    void PlayAnimation() override { }
    void ShowStatus(const std::string&, const std::string&) override { }
    void ShowStatusText(const std::string&) override { }
    void ShowCaptionAsStatus() override { }
    void SetProgressRange(int lower, int upper) override { FUZZ_CHECK(lower <= upper); }
    void SetPercent(int percent) override { FUZZ_CHECK(percent >= 0 && percent <= 100); }
    void ShowRate(double) override { }
    void ShowTimeLeft(std::uint64_t, std::uint64_t, std::uint64_t) override { }
    bool AskLogin(LoginRequest& request) override
    {
        request.strUser = "user";
        request.strPassword = "secret";
        return true;
    }
    void TransferDone(TransferEnd end, const std::string& error) override
    {
        ++m_nDone;
        m_end = end;
        FUZZ_CHECK((end == TransferEnd::Finished) == error.empty());
    }

    int m_nDone = 0;
    TransferEnd m_end = TransferEnd::Failed;
};

const std::string& Folder()
{
    static const std::string folder = MakeScratchFolder("http");
    return folder;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    IsolateNetwork();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static AnswerServer server;
    FuzzedDataProvider provider(data, size);
    const bool bResume = provider.ConsumeBool();
    std::vector<std::string> answers;
    answers.push_back(provider.ConsumeRandomLengthString(64 * 1024));
    answers.push_back(provider.ConsumeRandomLengthString(64 * 1024));
    answers.push_back(provider.ConsumeRemainingBytesAsString());
    server.SetAnswers(std::move(answers));

    const std::string target = Folder() + "/T7I10T10.chm";
    CDownloadFile::RemoveSideFiles(target);
    std::ofstream(target, std::ios::binary | std::ios::trunc) << kOldFile;

    DownloadSettings settings;
    settings.strServer = "127.0.0.1";
    settings.nPort = server.Port();
    settings.strObject = "/help/T7I10T10.chm";
    settings.nAccessMode = 1; // direct: no proxy from the environment
    CDownloadFile file;
    int checks = 0;
    DownloadCheck check;
    check.bDigest = true;
    check.verdict = [&checks](int fd, const platform::PlacementTarget&, const DownloadFacts& facts) {
        ++checks;
        const auto status = platform::StatusOfOpenFile(fd);
        CSha256 digest;
        FUZZ_CHECK(status && digest.UpdateFromFile(fd, status->size));
        FUZZ_CHECK(facts.strSha256 == digest.FinishHex());
        return std::string();
    };
    file.SetCheck(check);
    std::uint64_t resumeFrom = bResume ? 5 : 0;
    FUZZ_CHECK(file.Open(target, resumeFrom));
    FUZZ_CHECK(file.SeekAndSetLength(resumeFrom));
    settings.nResumeFrom = resumeFrom;

    FuzzDisplay display;
    const std::atomic<bool> abort { false };
    CHttpTransfer transfer(settings, file, display, abort);
    transfer.RunTransfer();

    // Complete or failed, no side file and no note of one is left; a failure keeps the old file.
    FUZZ_CHECK(display.m_nDone == 1);
    FUZZ_CHECK(!std::filesystem::exists(CDownloadFile::SidePathFor(target)));
    FUZZ_CHECK(!std::filesystem::exists(CDownloadFile::ValidatorPathFor(target)));
    if (display.m_end == TransferEnd::Failed)
        FUZZ_CHECK(ReadAll(target) == kOldFile);
    // Every complete file was asked about before it took the name.
    if (file.IsCommitted())
        FUZZ_CHECK(checks == 1);
    return 0;
}
