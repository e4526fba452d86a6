// A download into a folder that fills up while the body arrives: the transfer fails with
// the write error, the good file at the target stays as it was and no side file is left.
// A body without end stops before the disk is full.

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

namespace fs = std::filesystem;

namespace {

// Runs one transfer of the loopback server's object into target, straight, from the
// start; cause receives what the engine named.
void DownloadInto(const std::string& target, const LoopbackServer& http, const char* pszObject,
    RecordingDisplay& display, std::string& cause)
{
    DownloadSettings settings;
    settings.strServer = "127.0.0.1";
    settings.nPort = static_cast<std::uint16_t>(http.Port());
    settings.strObject = pszObject;
    settings.nAccessMode = 1;
    CDownloadFile file;
    std::uint64_t resume = 0;
    ASSERT_TRUE(file.Open(target, resume));
    const std::atomic<bool> abort { false };
    CHttpTransfer transfer(settings, file, display, abort);
    transfer.RunTransfer();
    cause = transfer.GetCause();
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
    EXPECT_EQ(display.m_end, TransferEnd::Failed);
    EXPECT_EQ(
        display.m_strError, "An error occurred while downloading the file, ERR errno 28: No space left on device");
    EXPECT_TRUE(ReadWholeFile(target) == old);
    EXPECT_FALSE(fs::exists(CDownloadFile::SidePathFor(target)));
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.Path()), fs::directory_iterator()), 1);
}

TEST(CDownloadFileFaultTest, ABodyWithoutEndStopsBeforeTheDiskIsFull)
{
    ScopedTmpfs folder(1024 * 1024);
    T7_REQUIRE_TMPFS(folder);
    const std::string target = folder.Path("T7I10T10.chm");
    {
        std::ofstream(target) << "old";
    }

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

    EXPECT_EQ(display.m_end, TransferEnd::Failed);
    EXPECT_EQ(
        display.m_strError, "An error occurred while downloading the file, ERR errno 28: No space left on device");
    // Stopped by the margin, not by a write that found the disk full.
    EXPECT_EQ(cause.rfind("the disk is nearly full", 0), 0u) << cause;
    EXPECT_EQ(ReadWholeFile(target), "old");
    EXPECT_FALSE(fs::exists(CDownloadFile::SidePathFor(target)));
}

} // namespace
