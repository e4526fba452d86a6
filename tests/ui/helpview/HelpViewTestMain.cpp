// main() of the viewer's tests: the viewer's schemes registered before the application, the
// user's configuration and cache in a folder of the run's own, and Chromium set up for this
// machine (no sandbox as root, no GPU).

#include "support/TempDir.h"
#include "ui/helpview/HelpSchemes.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <cstdlib>

#include <unistd.h>

int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    if (::geteuid() == 0)
        ::setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 1);
    ::setenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu --no-first-run --disable-background-networking", 0);
    const TempDir home;
    ::setenv("XDG_CONFIG_HOME", home.MakeDir("config").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", home.MakeDir("cache").c_str(), 1);
    RegisterHelpSchemes();
    QApplication::setOrganizationName(QStringLiteral("t7helper"));
    QApplication::setApplicationName(QStringLiteral("t7helpview-test"));
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
