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
#include <thread>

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
