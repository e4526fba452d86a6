#include "core/ipc/MessageFraming.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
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
    EXPECT_FALSE(ipc::SendBytes(closed[0], "x"));

    // A message over the limit is not added to a run, and the run stays as it was.
    std::string run = "run";
    EXPECT_FALSE(ipc::AppendMessage(run, "four", 3));
    EXPECT_EQ(run, "run");
}

// Messages sent back to back, of every size around the receiver's buffer, come out of one
// receiver whole and in order, however much of the next one each read took along.
TEST(MessageFramingTest, AReceiverHandsOutMessagesReadAheadInOrder)
{
    constexpr std::size_t kBuffer = ipc::CMessageReceiver::kBufferSize;
    const std::size_t sizes[] = { 0, 1, 3, 100, kBuffer - 5, kBuffer - 4, kBuffer, kBuffer + 1, 7, 3 * kBuffer + 17, 2,
        std::size_t(5) << 20, 0, 40 };
    for (const bool bSlowPeer : { false, true }) {
        SCOPED_TRACE(bSlowPeer ? "sent a few bytes at a time" : "sent at once");
        SocketPair pair;
        std::thread writer([&] {
            std::string stream;
            for (std::size_t i = 0; i < std::size(sizes); ++i)
                ASSERT_TRUE(ipc::AppendMessage(stream, Pattern(sizes[i], static_cast<char>('a' + i)), kMax));
            // A slow peer splits the lengths and bodies of the first messages anywhere.
            const std::size_t nSlow = bSlowPeer ? std::min<std::size_t>(stream.size(), 4096) : 0;
            for (std::size_t at = 0; at < nSlow; at += 3) {
                const std::size_t n = std::min<std::size_t>(3, nSlow - at);
                ASSERT_EQ(::send(pair[1], stream.data() + at, n, MSG_NOSIGNAL), static_cast<ssize_t>(n));
                std::this_thread::sleep_for(std::chrono::microseconds(50));
            }
            ASSERT_TRUE(ipc::SendBytes(pair[1], std::string_view(stream).substr(nSlow)));
        });
        ipc::CMessageReceiver receiver;
        for (std::size_t i = 0; i < std::size(sizes); ++i) {
            SCOPED_TRACE(i);
            const std::string expected = Pattern(sizes[i], static_cast<char>('a' + i));
            if (i % 2 == 0) {
                std::string payload = "stale";
                ASSERT_EQ(receiver.Receive(pair[0], payload, 10000, kMax), ipc::ReceiveStatus::Received);
                EXPECT_TRUE(payload == expected);
            } else {
                std::string head;
                std::string body = "stale";
                ASSERT_EQ(receiver.Receive(pair[0], 1, head, body, 10000, kMax), ipc::ReceiveStatus::Received);
                EXPECT_TRUE(head + body == expected);
                EXPECT_EQ(head.size(), 1u);
            }
        }
        writer.join();
        EXPECT_FALSE(receiver.HasBuffered());
    }
}

// The receiver keeps the limits of ReceiveMessage, and after any failure holds nothing of
// the stream that went out of step.
TEST(MessageFramingTest, AReceiverKeepsTheLimitsAndForgetsAfterAFailure)
{
    SocketPair pair;
    ipc::CMessageReceiver receiver;
    // Two whole messages in one read: the second waits in the receiver.
    ASSERT_TRUE(ipc::SendMessage(pair[1], "first", {}, kMax));
    ASSERT_TRUE(ipc::SendMessage(pair[1], std::string(100, 'x'), {}, kMax));
    std::string payload;
    ASSERT_EQ(receiver.Receive(pair[0], payload, 1000, kMax), ipc::ReceiveStatus::Received);
    EXPECT_EQ(payload, "first");
    EXPECT_TRUE(receiver.HasBuffered());
    EXPECT_EQ(receiver.Receive(pair[0], payload, 1000, 99), ipc::ReceiveStatus::Malformed);
    EXPECT_TRUE(payload.empty());
    EXPECT_FALSE(receiver.HasBuffered());

    ASSERT_TRUE(ipc::SendMessage(pair[1], "abc", {}, kMax));
    ASSERT_TRUE(ipc::SendMessage(pair[1], "next", {}, kMax));
    std::string head;
    std::string body;
    EXPECT_EQ(receiver.Receive(pair[0], 4, head, body, 1000, kMax), ipc::ReceiveStatus::Malformed)
        << "shorter than its head";
    EXPECT_FALSE(receiver.HasBuffered());

    // A message cut short: the wait ends at the timeout, and what came is dropped.
    const char part[] = { 10, 0, 0, 0, 'a', 'b' };
    ASSERT_EQ(::send(pair[1], part, sizeof part, 0), static_cast<ssize_t>(sizeof part));
    EXPECT_EQ(receiver.Receive(pair[0], payload, 50, kMax), ipc::ReceiveStatus::TimedOut);
    EXPECT_TRUE(payload.empty());
    EXPECT_FALSE(receiver.HasBuffered());

    ASSERT_TRUE(ipc::SendMessage(pair[1], "last", {}, kMax));
    pair.Close(1);
    ASSERT_EQ(receiver.Receive(pair[0], payload, 1000, kMax), ipc::ReceiveStatus::Received);
    EXPECT_EQ(payload, "last");
    EXPECT_EQ(receiver.Receive(pair[0], payload, 1000, kMax), ipc::ReceiveStatus::Closed);

    // A receiver reads what is not a socket as well.
    int pipeFds[2] = { -1, -1 };
    ASSERT_EQ(::pipe(pipeFds), 0);
    ASSERT_EQ(::write(pipeFds[1], "\x02\0\0\0hi\x01\0\0\0!", 11), 11);
    ::close(pipeFds[1]);
    ASSERT_EQ(receiver.Receive(pipeFds[0], payload, 1000, kMax), ipc::ReceiveStatus::Received);
    EXPECT_EQ(payload, "hi");
    ASSERT_EQ(receiver.Receive(pipeFds[0], payload, 1000, kMax), ipc::ReceiveStatus::Received);
    EXPECT_EQ(payload, "!");
    EXPECT_EQ(receiver.Receive(pipeFds[0], payload, 1000, kMax), ipc::ReceiveStatus::Closed);
    ::close(pipeFds[0]);
}

namespace {

std::size_t OpenDescriptors()
{
    return static_cast<std::size_t>(
        std::distance(std::filesystem::directory_iterator("/proc/self/fd"), std::filesystem::directory_iterator()));
}

// Sends message with each of files attached in one SCM_RIGHTS part, as a peer gone wrong may.
void SendWithFiles(int fd, const std::string& message, const std::vector<int>& files)
{
    std::string frame;
    ASSERT_TRUE(ipc::AppendMessage(frame, message, kMax));
    iovec part { frame.data(), frame.size() };
    std::vector<char> control(CMSG_SPACE(files.size() * sizeof(int)));
    msghdr header {};
    header.msg_iov = &part;
    header.msg_iovlen = 1;
    header.msg_control = control.data();
    header.msg_controllen = control.size();
    cmsghdr* rights = CMSG_FIRSTHDR(&header);
    rights->cmsg_level = SOL_SOCKET;
    rights->cmsg_type = SCM_RIGHTS;
    rights->cmsg_len = CMSG_LEN(files.size() * sizeof(int));
    std::memcpy(CMSG_DATA(rights), files.data(), files.size() * sizeof(int));
    ASSERT_EQ(::sendmsg(fd, &header, MSG_NOSIGNAL), static_cast<ssize_t>(frame.size()));
}

std::string ReadAll(int fd)
{
    std::string bytes(64, '\0');
    const ssize_t n = ::pread(fd, bytes.data(), bytes.size(), 0);
    bytes.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    return bytes;
}

} // namespace

// An open file goes along with a message and arrives close-on-exec with it, to a receiver that
// asks for one; one a message: a second message gets none, files beyond the first are
// closed, and a receiver that does not ask keeps none open.
TEST(MessageFramingTest, AFileGoesWithItsMessageAndNoOtherStaysOpen)
{
    TempDir dir;
    const int first = ::open(dir.Write("first", "first file").c_str(), O_RDONLY | O_CLOEXEC);
    const int second = ::open(dir.Write("second", "second file").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(first, 0);
    ASSERT_GE(second, 0);
    SocketPair pair;
    const std::size_t nBefore = OpenDescriptors();

    ASSERT_TRUE(ipc::SendMessageWithFile(pair[1], "with a file", first, kMax));
    ASSERT_TRUE(ipc::SendMessage(pair[1], "without", {}, kMax));
    std::string payload;
    platform::FileHandle file;
    ASSERT_EQ(ipc::ReceiveMessage(pair[0], payload, 1000, kMax, file), ipc::ReceiveStatus::Received);
    EXPECT_EQ(payload, "with a file");
    ASSERT_TRUE(file.IsOpen());
    EXPECT_NE(file.Get(), first) << "a copy of its own";
    EXPECT_EQ(ReadAll(file.Get()), "first file");
    EXPECT_NE(::fcntl(file.Get(), F_GETFD) & FD_CLOEXEC, 0);
    ASSERT_EQ(ipc::ReceiveMessage(pair[0], payload, 1000, kMax, file), ipc::ReceiveStatus::Received);
    EXPECT_EQ(payload, "without");
    EXPECT_FALSE(file.IsOpen()) << "the one before is closed";
    EXPECT_EQ(OpenDescriptors(), nBefore);

    // Several at once: the first is kept.
    SendWithFiles(pair[1], "three", { second, first, second });
    ASSERT_EQ(ipc::ReceiveMessage(pair[0], payload, 1000, kMax, file), ipc::ReceiveStatus::Received);
    EXPECT_EQ(payload, "three");
    EXPECT_EQ(ReadAll(file.Get()), "second file");
    EXPECT_EQ(OpenDescriptors(), nBefore + 1);
    file = platform::FileHandle();

    // Not asked for: dropped, by every kind of receiver.
    ASSERT_TRUE(ipc::SendMessageWithFile(pair[1], "unwanted", first, kMax));
    SendWithFiles(pair[1], "unwanted too", { first, second });
    ASSERT_EQ(ipc::ReceiveMessage(pair[0], payload, 1000, kMax), ipc::ReceiveStatus::Received);
    EXPECT_EQ(payload, "unwanted");
    ipc::CMessageReceiver receiver;
    ASSERT_EQ(receiver.Receive(pair[0], payload, 1000, kMax), ipc::ReceiveStatus::Received);
    EXPECT_EQ(payload, "unwanted too");
    EXPECT_EQ(OpenDescriptors(), nBefore);

    EXPECT_FALSE(ipc::SendMessageWithFile(pair[1], "no file", -1, kMax));
    ::close(first);
    ::close(second);
}
