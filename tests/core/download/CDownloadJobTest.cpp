#include "core/download/CDownloadJob.h"

#include "LoopbackServer.h"
#include "RecordingDisplay.h"
#include "core/download/CDownloadFile.h"
#include "core/download/CSha256.h"
#include "support/RecordingPlacementProbe.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

class CDownloadJobTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_server.Http().Get("/t7.chm", [](const httplib::Request&, httplib::Response& r) {
            r.set_content("NEW CONTENT", "application/octet-stream");
        });
        m_server.Http().Get("/slow", [](const httplib::Request&, httplib::Response& r) {
            r.set_content_provider(
                200000, "application/octet-stream", [](std::size_t, std::size_t length, httplib::DataSink& sink) {
                    // Slow on purpose: 200000 bytes in pieces of at most 5000 make 40 pieces or
                    // more, at least 400 ms in all, which leaves time to abort in the middle.
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                    const std::string piece(std::min<std::size_t>(length, 5000), 'x');
                    return sink.write(piece.data(), piece.size());
                });
        });
        m_server.Start();
        m_target = m_dir.Write("CHM/t7.chm", "OLD");
    }

    TransferOutcome Run(const std::string& url, const DownloadCheck& check = {})
    {
        DownloadSettings settings;
        settings.strAgent = "test";
        settings.nAccessMode = 1; // direct, whatever proxy the machine has
        CDownloadJob job(settings);
        const TransferOutcome outcome = job.Run({ "Download t7.chm ..", url, m_target, check }, m_display, m_abort);
        m_strError = job.GetError();
        m_nFileError = job.GetFileError();
        return outcome;
    }

    LoopbackServer m_server;
    TempDir m_dir;
    std::string m_target;
    RecordingDisplay m_display;
    std::atomic<bool> m_abort { false };
    std::string m_strError;
    int m_nFileError = 0;
};

} // namespace

TEST_F(CDownloadJobTest, CompleteFileReplacesTheTarget)
{
    EXPECT_EQ(Run(m_server.Url("/t7.chm")), TransferOutcome::Done);
    EXPECT_EQ(m_strError, "");
    EXPECT_EQ(ReadWholeFile(m_target), "NEW CONTENT");
    EXPECT_FALSE(fs::exists(m_target + ".part"));
    EXPECT_EQ(m_display.m_nDone, 1);

    // An address without a scheme is read as http, as the dialog does.
    m_dir.Write("CHM/t7.chm", "OLD");
    EXPECT_EQ(Run(m_server.HostPort() + "/t7.chm"), TransferOutcome::Done);
    EXPECT_EQ(ReadWholeFile(m_target), "NEW CONTENT");
}

TEST_F(CDownloadJobTest, FailuresKeepTheTargetAndSayWhy)
{
    EXPECT_EQ(Run(m_server.Url("/missing.chm")), TransferOutcome::Failed);
    EXPECT_NE(m_strError.find("Response Code: 404"), std::string::npos) << m_strError;
    // The failure came from the server's answer, not from the disk, so no system error code is
    // set.
    EXPECT_EQ(m_nFileError, 0);
    EXPECT_EQ(ReadWholeFile(m_target), "OLD");
    EXPECT_FALSE(fs::exists(m_target + ".part"));

    EXPECT_EQ(Run("http://bad host/x"), TransferOutcome::Failed);
    EXPECT_EQ(m_strError, std::string(CDownloadJob::kMsgBadUrl) + " http://bad host/x");
    EXPECT_EQ(ReadWholeFile(m_target), "OLD");

    // A read-only target is not replaced, and nothing is asked of the server.
    const int before = m_server.AllRequests();
    ASSERT_EQ(::chmod(m_target.c_str(), 0444), 0);
    EXPECT_EQ(Run(m_server.Url("/t7.chm")), TransferOutcome::Failed);
    EXPECT_EQ(m_nFileError, EACCES);
    EXPECT_EQ(m_strError, CDownloadFile::kMsgOpen + std::to_string(EACCES));
    EXPECT_EQ(m_server.AllRequests(), before);
    ASSERT_EQ(::chmod(m_target.c_str(), 0644), 0);
    EXPECT_EQ(ReadWholeFile(m_target), "OLD");
}

// The complete body passes the request's check before it may replace the target. A body the
// check refuses fails the download with the check's reason as its text: the old file stays
// and no side file is kept to resume from. One it lets takes the target's name, and the
// folder is flushed after the rename, so that the new name survives a crash. The check
// learns the answer's Content-Type and, when it asks, the digest made as the bytes came.
TEST_F(CDownloadJobTest, TheFinishedFileIsCheckedThenRenamedAndItsFolderFlushed)
{
    std::string checked;
    std::string answer = "refused: not what was asked for";
    DownloadCheck check;
    check.bDigest = true;
    check.verdict = [&](int fd, const platform::PlacementTarget& target, const DownloadFacts& facts) {
        char buffer[64] = {};
        const ssize_t n = ::pread(fd, buffer, sizeof buffer, 0);
        checked = std::string(buffer, n > 0 ? static_cast<std::size_t>(n) : 0) + " for " + target.strTarget + " as "
            + facts.strContentType + " " + facts.strSha256;
        return answer;
    };
    RecordingPlacementProbe probe;
    EXPECT_EQ(Run(m_server.Url("/t7.chm"), check), TransferOutcome::Failed);
    EXPECT_EQ(
        checked, "NEW CONTENT for " + m_target + " as application/octet-stream " + CSha256::OfBytes("NEW CONTENT"));
    EXPECT_EQ(m_strError, answer);
    EXPECT_EQ(ReadWholeFile(m_target), "OLD");
    EXPECT_EQ(FolderEntries(m_dir.Path("CHM")), std::vector<std::string> { "t7.chm" });
    EXPECT_EQ(probe.Count("rename " + m_target), 0u);

    answer.clear();
    probe.Clear();
    EXPECT_EQ(Run(m_server.Url("/t7.chm"), check), TransferOutcome::Done);
    EXPECT_EQ(ReadWholeFile(m_target), "NEW CONTENT");
    EXPECT_EQ(
        probe.Steps(), (std::vector<std::string> { "file", "rename " + m_target, "folder " + m_dir.Path("CHM") }));
}

TEST_F(CDownloadJobTest, AbortKeepsTheTargetAndTheBytesReceived)
{
    m_display.m_onPercent = [this](int percent) {
        // 10 percent of 200000 is 20000 bytes, the least the side file must hold below. The upper
        // bound there shows that the transfer stopped early.
        if (percent >= 10)
            m_abort = true;
    };
    EXPECT_EQ(Run(m_server.Url("/slow")), TransferOutcome::Aborted);
    EXPECT_EQ(m_strError, "");
    EXPECT_EQ(ReadWholeFile(m_target), "OLD");
    const std::string kept = ReadWholeFile(m_target + ".part");
    EXPECT_GE(kept.size(), 20000u);
    EXPECT_LT(kept.size(), 200000u);

    // A flag set before the start fetches nothing and leaves the side file alone.
    const int before = m_server.AllRequests();
    EXPECT_EQ(Run(m_server.Url("/t7.chm")), TransferOutcome::Aborted);
    EXPECT_EQ(m_server.AllRequests(), before);
    EXPECT_EQ(ReadWholeFile(m_target + ".part"), kept);
    EXPECT_EQ(ReadWholeFile(m_target), "OLD");
}

// A HEAD request: what the server says of the file, conditional on the validator given (an
// ETag in If-None-Match, a date in If-Modified-Since); no body comes and no file is made.
TEST(CDownloadJobAskTest, AsksTheServerWithoutFetchingTheFile)
{
    LoopbackServer server;
    std::mutex mutex;
    std::vector<std::string> seen; // method and conditional headers of each request
    server.Http().Get("/file.chm", [&](const httplib::Request& q, httplib::Response& r) {
        {
            const std::lock_guard<std::mutex> lock(mutex);
            seen.push_back(
                q.method + " " + q.get_header_value("If-None-Match") + "|" + q.get_header_value("If-Modified-Since"));
        }
        r.set_header("ETag", "\"v2\"");
        r.set_header("Last-Modified", "Tue, 14 Nov 2023 22:13:20 GMT");
        if (q.get_header_value("If-None-Match") == "\"v2\""
            || q.get_header_value("If-Modified-Since") == "Tue, 14 Nov 2023 22:13:20 GMT") {
            r.status = 304;
            return;
        }
        r.set_content("the file's body", "application/octet-stream");
    });
    server.Http().Get("/moved.chm", [](const httplib::Request&, httplib::Response& r) { r.set_redirect("/file.chm"); });
    server.Start();

    DownloadSettings settings;
    settings.nAccessMode = 1;
    CDownloadJob job(settings);
    RecordingDisplay display;
    const std::atomic<bool> abort { false };
    const struct
    {
        const char* path;
        std::string validator;
        TransferOutcome outcome;
        long status;
        std::string request;
    } cases[] = {
        { "/file.chm", "", TransferOutcome::Done, 200, "HEAD |" },
        { "/file.chm", "\"v1\"", TransferOutcome::Done, 200, "HEAD \"v1\"|" },
        { "/file.chm", "\"v2\"", TransferOutcome::Done, 304, "HEAD \"v2\"|" },
        { "/file.chm", "W/\"v2\"", TransferOutcome::Done, 200, "HEAD W/\"v2\"|" },
        { "/file.chm", "Tue, 14 Nov 2023 22:13:20 GMT", TransferOutcome::Done, 304,
            "HEAD |Tue, 14 Nov 2023 22:13:20 GMT" },
        // A validator that would add a header line is not sent.
        { "/file.chm", "\"v2\"\r\nX-Evil: 1", TransferOutcome::Done, 200, "HEAD |" },
        { "/moved.chm", "\"v2\"", TransferOutcome::Done, 304, "HEAD \"v2\"|" },
        { "/none.chm", "", TransferOutcome::Failed, 0, "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " " + c.validator);
        {
            const std::lock_guard<std::mutex> lock(mutex);
            seen.clear();
        }
        ServerAnswer answer;
        EXPECT_EQ(job.Ask(server.Url(c.path), c.validator, display, abort, answer), c.outcome);
        EXPECT_EQ(answer.nStatus, c.status);
        const std::lock_guard<std::mutex> lock(mutex);
        EXPECT_EQ(seen, c.request.empty() ? std::vector<std::string> {} : std::vector<std::string> { c.request });
        if (c.outcome == TransferOutcome::Failed) {
            EXPECT_EQ(job.GetError(), "Failed to receive a valid HTTP response from the server, Response Code: 404 ");
            continue;
        }
        EXPECT_EQ(job.GetError(), "");
        EXPECT_EQ(answer.strETag, "\"v2\"");
        EXPECT_EQ(answer.strLastModified, "Tue, 14 Nov 2023 22:13:20 GMT");
        EXPECT_EQ(answer.lastModifiedSeconds, std::optional<std::int64_t>(1700000000));
        if (c.status == 200) {
            EXPECT_EQ(answer.length, std::optional<std::uint64_t>(15));
        }
    }
    // Nothing was written anywhere: the engine had no file to write.
    EXPECT_TRUE(job.GetTargetPath().empty());

    ServerAnswer answer;
    EXPECT_EQ(job.Ask("http://[bad", "", display, abort, answer), TransferOutcome::Failed);
    EXPECT_EQ(job.GetError(), "The address cannot be read: http://[bad");
    const std::atomic<bool> aborted { true };
    EXPECT_EQ(job.Ask(server.Url("/file.chm"), "", display, aborted, answer), TransferOutcome::Aborted);
}
