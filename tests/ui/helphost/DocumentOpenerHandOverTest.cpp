// The main window's Open hands a help file to the viewer that runs in the session, and
// starts one only when none runs.

#include "ui/mainwindow/CDocumentOpener.h"

#include "core/app/HelpViewerLaunch.h"
#include "ui/helphost/CHelpHostServer.h"

#include "FakeHelpHostTarget.h"
#include "support/FakeHelpViewer.h"
#include "support/TempDir.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <chrono>

namespace {

const std::string kHelpFile = std::string("ITSF\x03\x00\x00\x00", 8) + "rest of a help file";

template <class Condition> bool ServeUntil(Condition condition)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!condition() && std::chrono::steady_clock::now() < end)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return condition();
}

} // namespace

TEST(DocumentOpenerHandOverTest, ARunningViewerTakesTheFileAndNoProcessStarts)
{
    TempDir dir;
    const std::string file = dir.Write("Help/Guide.chm", kHelpFile);
    const FakeHelpViewer viewer(dir, "bin/t7helpview");
    CFakeTarget target;
    CHelpHostServer server(target);
    QString message;
    ASSERT_EQ(server.Start(message), CHelpHostServer::StartResult::Serving) << message.toStdString();

    CDocumentOpener opener;
    opener.SetHelpViewer(viewer.Program());
    opener.SetHelpHost({});
    bool bDesktop = false;
    opener.SetDesktopOpener([&](const std::string&) { bDesktop = true; });
    for (int i = 0; i < 3; ++i)
        opener.OpenDocument(dir.Path("Help/../Help/guide.CHM"));
    ASSERT_TRUE(ServeUntil([&] { return target.m_calls.size() == 3; }));
    EXPECT_EQ(target.m_calls.at(0), QStringLiteral("DisplayTopic ") + QString::fromStdString(file) + QLatin1Char(' '));
    EXPECT_TRUE(viewer.Starts().empty());
    EXPECT_FALSE(bDesktop);
}

TEST(DocumentOpenerHandOverTest, WithoutAViewerOneIsStartedAndOtherFilesGoToTheDesktop)
{
    TempDir dir;
    const std::string file = dir.Write("Guide.chm", kHelpFile);
    const std::string text = dir.Write("notes.txt", "text");
    const FakeHelpViewer viewer(dir, "bin/t7helpview");
    CDocumentOpener opener;
    opener.SetHelpViewer(viewer.Program());
    opener.SetHelpHost({});
    std::vector<std::string> desktop;
    opener.SetDesktopOpener([&](const std::string& path) { desktop.push_back(path); });
    opener.OpenDocument(file);
    opener.OpenDocument(text);
    ASSERT_TRUE(ServeUntil([&] { return viewer.Starts().size() == 1; }));
    EXPECT_EQ(viewer.Starts().at(0).args, std::vector<std::string> { FullPath(file) });
    EXPECT_EQ(desktop, std::vector<std::string> { text });
}
