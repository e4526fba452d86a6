/*
 * Checks both sides of the demo server: ResolveServedFile, which maps a request path to a file on
 * disk or to an empty string, and ServeFolder, which answers real requests over the loopback. The
 * second test runs CDownloadFile and CHttpTransfer against it, so client and server must agree on
 * how a range is asked for and answered.
 */
#include "DemoServer.h"

#include "LoopbackServer.h"
#include "RecordingDisplay.h"
#include "core/download/CDownloadFile.h"
#include "core/download/CHttpTransfer.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

TEST(DemoServerTest, ServesOnlyPlainFilesBelowItsFolder)
{
    TempDir dir;
    const std::string root = dir.MakeDir("www");
    dir.Write("www/help/T7Base_ENG.CHM", "chm");
    dir.Write("www/.hidden", "x");
    // It exists one level above the root, so the empty results for the two paths with .. below
    // come from a refusal and not from a missing file.
    dir.Write("secret.txt", "outside");

    EXPECT_EQ(ResolveServedFile(root, "/help/T7Base_ENG.CHM"), root + "/help/T7Base_ENG.CHM");
    // The suite's servers match names without regard to case.
    EXPECT_EQ(ResolveServedFile(root, "/help/t7base_eng.chm"), root + "/help/T7Base_ENG.CHM");
    for (const char* refused : { "", "help/T7Base_ENG.CHM", "/help", "/../secret.txt", "/help/../../secret.txt",
             "/.hidden", "/help//T7Base_ENG.CHM", "/help\\T7Base_ENG.CHM", "/missing.chm" })
        EXPECT_EQ(ResolveServedFile(root, refused), "") << refused;
}

TEST(DemoServerTest, ADownloadResumesAgainstIt)
{
    TempDir dir;
    const std::string root = dir.MakeDir("www");
    std::string content(300000, '\0');
    // The pattern repeats after 251 bytes and 123456 is no multiple of that (215 is left over), so
    // a body sent from byte 0 and joined at 123456 would not compare equal.
    for (std::size_t i = 0; i < content.size(); ++i)
        content[i] = static_cast<char>(i * 7 % 251);
    dir.Write("www/t7.chm", content);
    LoopbackServer server;
    ServeFolder(server.Http(), root);
    server.Start();

    const std::string target = dir.Path("t7.chm");
    dir.Write("t7.chm.part", content.substr(0, 123456));
    DownloadSettings settings;
    settings.strServer = "127.0.0.1";
    settings.strObject = "/T7.CHM";
    settings.nPort = static_cast<std::uint16_t>(server.Port());
    settings.nAccessMode = 1;
    settings.nResumeFrom = 123456;

    CDownloadFile file;
    ASSERT_TRUE(file.Open(target, settings.nResumeFrom));
    ASSERT_TRUE(file.SeekAndSetLength(settings.nResumeFrom));
    RecordingDisplay display;
    std::atomic<bool> abort { false };
    CHttpTransfer transfer(settings, file, display, abort);
    transfer.RunTransfer();

    EXPECT_EQ(display.m_end, TransferEnd::Finished) << display.m_strError;
    EXPECT_EQ(server.LastHeaders().find("Range")->second, "bytes=123456-");
    EXPECT_EQ(ReadWholeFile(target), content);
    EXPECT_FALSE(std::filesystem::exists(target + ".part"));
}
