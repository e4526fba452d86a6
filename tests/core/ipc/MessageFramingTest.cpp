#include "core/ipc/MessageFraming.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr std::size_t kMax = 16u << 20;

class SocketPair final
{
public:
    SocketPair() { EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, m_fds), 0); }
    ~SocketPair()
    {
        for (int fd : m_fds) {
            if (fd >= 0)
                ::close(fd);
        }
    }
    int operator[](int i) const { return m_fds[i]; }
    void Close(int i)
    {
        ::close(m_fds[i]);
        m_fds[i] = -1;
    }

private:
    int m_fds[2] = { -1, -1 };
};

std::string Pattern(std::size_t nSize, char seed)
{
    std::string bytes(nSize, '\0');
    for (std::size_t i = 0; i < nSize; ++i)
        bytes[i] = static_cast<char>(seed + static_cast<char>(i * 31 % 251));
    return bytes;
}

} // namespace

// Head and body go out as one message, however the socket splits the writes, and come back
// whole or split at any point.
TEST(MessageFramingTest, HeadAndBodyArriveAsOneMessage)
{
    for (std::size_t nBody : { std::size_t(0), std::size_t(1), std::size_t(70000), std::size_t(5) << 20 }) {
        SCOPED_TRACE(nBody);
        SocketPair pair;
        const std::string head = "HEAD";
        const std::string body = Pattern(nBody, 'a');
        std::thread writer([&] {
            EXPECT_TRUE(ipc::SendMessage(pair[1], head, body, kMax));
            EXPECT_TRUE(ipc::SendMessage(pair[1], head, body, kMax));
        });
        std::string whole;
        EXPECT_EQ(ipc::ReceiveMessage(pair[0], whole, 10000, kMax), ipc::ReceiveStatus::Received);
        EXPECT_TRUE(whole == head + body);
        std::string gotHead;
        std::string gotBody = "stale";
        EXPECT_EQ(ipc::ReceiveMessage(pair[0], 2, gotHead, gotBody, 10000, kMax), ipc::ReceiveStatus::Received);
        EXPECT_EQ(gotHead, "HE");
        EXPECT_TRUE(gotBody == "AD" + body);
        writer.join();
    }
}

TEST(MessageFramingTest, LimitsAndEndsAreReported)
{
    SocketPair pair;
    EXPECT_FALSE(ipc::SendMessage(pair[1], std::string(10, 'x'), std::string(10, 'y'), 19));
    ASSERT_TRUE(ipc::SendMessage(pair[1], "abc", {}, kMax));
    std::string head;
    std::string body;
    EXPECT_EQ(ipc::ReceiveMessage(pair[0], 4, head, body, 1000, kMax), ipc::ReceiveStatus::Malformed)
        << "shorter than its head";

    SocketPair limited;
    ASSERT_TRUE(ipc::SendMessage(limited[1], std::string(100, 'x'), {}, kMax));
    std::string payload;
    EXPECT_EQ(ipc::ReceiveMessage(limited[0], payload, 1000, 99), ipc::ReceiveStatus::Malformed);

    // A length announced and never sent: the reader times out holding nothing.
    SocketPair silent;
    const char announce[] = { 0, 0, 0, 1 };
    ASSERT_EQ(::send(silent[1], announce, sizeof announce, 0), 4);
    EXPECT_EQ(ipc::ReceiveMessage(silent[0], payload, 50, 32u << 20), ipc::ReceiveStatus::TimedOut);
    EXPECT_TRUE(payload.empty());

    SocketPair closed;
    ASSERT_EQ(::send(closed[1], announce, 2, 0), 2);
    closed.Close(1);
    EXPECT_EQ(ipc::ReceiveMessage(closed[0], payload, 1000, kMax), ipc::ReceiveStatus::Closed);
    EXPECT_FALSE(ipc::SendMessage(closed[0], "x", {}, kMax)) << "no SIGPIPE, just false";
}
