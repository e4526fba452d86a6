// A download into a folder that fills up while the body arrives: the transfer fails with
// the write error, the good file at the target stays as it was and no side file is left.
// A body without end stops before the disk is full. The disk is asked for its room once per
// transfer, and again only after a write failed.

#include "core/download/CDownloadFile.h"
#include "core/download/CHttpTransfer.h"

#include "LoopbackServer.h"
#include "RecordingDisplay.h"
#include "support/ScopedTmpfs.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace fs = std::filesystem;

namespace {

// Answers every question for the space of a file system with the figures given (none: what
// the file system says), counting the questions, while it lives.
class CountedSpace final
{
public:
    explicit CountedSpace(std::optional<platform::SpaceStatus> figures = std::nullopt)
    {
        CDownloadFile::SetSpaceSource([this, figures](int fd) {
            ++m_nAsked;
            return figures ? figures : platform::SpaceOfOpenFile(fd);
        });
    }
    ~CountedSpace() { CDownloadFile::SetSpaceSource({}); }
    CountedSpace(const CountedSpace&) = delete;
    CountedSpace& operator=(const CountedSpace&) = delete;

    int Asked() const { return m_nAsked; }

private:
    std::atomic<int> m_nAsked { 0 };
};

constexpr std::uint64_t kGiB = 1024ull * 1024 * 1024;

// Serves /chunked/<n> as n bytes without a length, in pieces of 16 KiB; /endless as far more
// than any disk of a test holds.
void ServeChunked(LoopbackServer& http)
{
    http.Http().Get(R"(/chunked/(\d+))", [](const httplib::Request& request, httplib::Response& response) {
        const std::size_t size = std::stoul(request.matches[1]);
        response.set_chunked_content_provider(
            "application/octet-stream", [size, sent = std::size_t(0)](std::size_t, httplib::DataSink& sink) mutable {
                const std::string piece(std::min<std::size_t>(16 * 1024, size - sent), 'c');
                sent += piece.size();
                if (!sink.write(piece.data(), piece.size()))
                    return false;
                if (sent == size)
                    sink.done();
                return true;
            });
    });
}

// Runs one transfer of the loopback server's object into target, straight, from the
// start (or resumed from resumeFrom bytes of a side file); cause receives what the engine
// named.
void DownloadInto(const std::string& target, const LoopbackServer& http, const char* pszObject,
    RecordingDisplay& display, std::string& cause, std::uint64_t resumeFrom = 0)
{
    DownloadSettings settings;
    settings.strServer = "127.0.0.1";
    settings.nPort = static_cast<std::uint16_t>(http.Port());
    settings.strObject = pszObject;
    settings.nAccessMode = 1;
    settings.nResumeFrom = resumeFrom;
    CDownloadFile file;
    std::uint64_t resume = resumeFrom;
    ASSERT_TRUE(file.Open(target, resume));
    ASSERT_EQ(resume, resumeFrom);
    ASSERT_TRUE(file.SeekAndSetLength(resume));
    const std::atomic<bool> abort { false };
    CHttpTransfer transfer(settings, file, display, abort);
    transfer.RunTransfer();
    cause = transfer.GetCause();
}

// The end of a transfer that the disk's space stopped: the failure's words, the file at the
// target as it was, no side file.
void ExpectStoppedForSpace(const RecordingDisplay& display, const std::string& target, const std::string& old)
{
    EXPECT_EQ(display.m_end, TransferEnd::Failed);
    EXPECT_EQ(
        display.m_strError, "An error occurred while downloading the file, ERR errno 28: No space left on device");
    EXPECT_TRUE(ReadWholeFile(target) == old);
    EXPECT_FALSE(fs::exists(CDownloadFile::SidePathFor(target)));
}

// A file of the user's at path holding "old".
std::string OldFile(const std::string& path)
{
    std::ofstream(path) << "old";
    return path;
}

TEST(CDownloadFileFaultTest, AFolderThatFillsUpDuringADownloadKeepsTheOldFile)
{
    // Mounted before any thread starts: a private mount namespace needs a lone thread.
    ScopedTmpfs folder(256 * 1024);
    T7_REQUIRE_TMPFS(folder);
    TempDir dir;
    const std::string old(100 * 1024, 'o');
    const std::string target = folder.Path("T7I10T10.chm");
    ASSERT_TRUE(fs::copy_file(dir.Write("old.chm", old), target));

    LoopbackServer http;
    http.Http().Get("/T7I10T10.chm", [](const httplib::Request&, httplib::Response& response) {
        response.set_content(std::string(1024 * 1024, 'n'), "application/octet-stream");
    });
    http.Start();

    RecordingDisplay display;
    std::string cause;
    ASSERT_NO_FATAL_FAILURE(DownloadInto(target, http, "/T7I10T10.chm", display, cause));

    EXPECT_EQ(display.m_nDone, 1);
    ExpectStoppedForSpace(display, target, old);
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.Path()), fs::directory_iterator()), 1);
}

TEST(CDownloadFileFaultTest, ABodyWithoutEndStopsBeforeTheDiskIsFull)
{
    ScopedTmpfs folder(1024 * 1024);
    T7_REQUIRE_TMPFS(folder);
    const std::string target = OldFile(folder.Path("T7I10T10.chm"));

    LoopbackServer http;
    std::atomic<std::uint64_t> sent { 0 };
    http.Http().Get("/endless", [&sent](const httplib::Request&, httplib::Response& response) {
        response.set_chunked_content_provider(
            "application/octet-stream", [&sent](std::size_t, httplib::DataSink& sink) {
                const std::string piece(16 * 1024, 'e');
                sent += piece.size();
                // Far past the disk, in case the transfer never stops.
                return sent < 64u * 1024 * 1024 && sink.write(piece.data(), piece.size());
            });
    });
    http.Start();

    RecordingDisplay display;
    std::string cause;
    ASSERT_NO_FATAL_FAILURE(DownloadInto(target, http, "/endless", display, cause));

    ExpectStoppedForSpace(display, target, "old");
    // Stopped by the margin, not by a write that found the disk full.
    EXPECT_EQ(cause.rfind("the disk is nearly full", 0), 0u) << cause;
}

// However long the body, however it comes (with a length, without one, after a redirect,
// resumed), the disk is asked for its room once.
TEST(CDownloadFileFaultTest, TheDiskIsAskedForRoomOncePerTransfer)
{
    TempDir dir;
    const std::string body = PatternBytes(5 * 1024 * 1024 + 99, 'r');
    LoopbackServer http;
    http.Http().Get("/whole.chm", [&body](const httplib::Request&, httplib::Response& response) {
        response.set_content(body, "application/octet-stream");
    });
    http.Http().Get("/moved.chm",
        [](const httplib::Request&, httplib::Response& response) { response.set_redirect("/whole.chm"); });
    ServeChunked(http);
    http.Start();

    const std::string chunked = "/chunked/" + std::to_string(body.size());
    const struct
    {
        const char* object;
        std::uint64_t resumeFrom;
        bool chunkedBody;
    } cases[] = {
        { "/whole.chm", 0, false },
        { chunked.c_str(), 0, true },
        { "/moved.chm", 0, false },
        { "/whole.chm", 1234567, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.object) + " from " + std::to_string(c.resumeFrom));
        const std::string target = dir.Path("t7.chm");
        const std::string expected = c.chunkedBody ? std::string(body.size(), 'c') : body;
        if (c.resumeFrom != 0)
            dir.Write("t7.chm.part", expected.substr(0, c.resumeFrom));
        const CountedSpace space;
        RecordingDisplay display;
        std::string cause;
        ASSERT_NO_FATAL_FAILURE(DownloadInto(target, http, c.object, display, cause, c.resumeFrom));
        EXPECT_EQ(display.m_end, TransferEnd::Finished) << display.m_strError;
        EXPECT_TRUE(ReadWholeFile(target) == expected);
        EXPECT_EQ(space.Asked(), 1);
    }
}

// A body without a length stops once it has filled the room the disk had at its start (its
// margin kept), without asking the disk again piece by piece.
TEST(CDownloadFileFaultTest, ABodyWithoutLengthStopsAtTheRoomAskedForOnce)
{
    TempDir dir;
    const std::string target = OldFile(dir.Path("t7.chm"));
    LoopbackServer http;
    ServeChunked(http);
    http.Start();
    // 64 MiB with 3 MiB free: a margin of 1 MiB leaves room for 2 MiB.
    const std::uint64_t room = 2 * 1024 * 1024;
    const CountedSpace space(platform::SpaceStatus { 64 * 1024 * 1024, room + 1024 * 1024 });

    RecordingDisplay display;
    std::string cause;
    ASSERT_NO_FATAL_FAILURE(DownloadInto(target, http, "/chunked/100000000", display, cause));

    ExpectStoppedForSpace(display, target, "old");
    const std::string prefix = "the disk is nearly full: the download stops after ";
    ASSERT_EQ(cause.rfind(prefix, 0), 0u) << cause;
    const std::uint64_t received = std::stoull(cause.substr(prefix.size()));
    EXPECT_LE(received, room);
    EXPECT_GT(received, room - 64 * 1024); // it stopped at the room, not before
    EXPECT_EQ(space.Asked(), 1);
}

// A disk that tells of more room than it has: the write that finds it full fails the
// transfer, and only then is the disk asked again, for the words of the cause.
TEST(CDownloadFileFaultTest, AWriteThatFindsTheDiskFullAsksForItsSpaceAgain)
{
    ScopedTmpfs folder(512 * 1024);
    T7_REQUIRE_TMPFS(folder);
    const std::string target = OldFile(folder.Path("T7I10T10.chm"));
    LoopbackServer http;
    http.Http().Get("/T7I10T10.chm", [](const httplib::Request&, httplib::Response& response) {
        response.set_content(std::string(3 * 1024 * 1024, 'n'), "application/octet-stream");
    });
    ServeChunked(http);
    http.Start();

    for (const char* object : { "/T7I10T10.chm", "/chunked/3000000", "/chunked/700000" }) {
        SCOPED_TRACE(object);
        const CountedSpace space(platform::SpaceStatus { 16 * kGiB, 8 * kGiB });
        RecordingDisplay display;
        std::string cause;
        ASSERT_NO_FATAL_FAILURE(DownloadInto(target, http, object, display, cause));

        ExpectStoppedForSpace(display, target, "old");
        EXPECT_EQ(cause.rfind("the disk is full: the download stops after ", 0), 0u) << cause;
        EXPECT_NE(cause.find(" (8589934592 bytes free)"), std::string::npos) << cause;
        EXPECT_EQ(space.Asked(), 2);
    }
}

} // namespace
