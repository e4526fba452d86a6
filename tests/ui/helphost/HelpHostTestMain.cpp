// The help host's tests run on a bus and in a runtime folder of their own, set up here before
// anything can reach the user's session: every connection of the process, and of the
// programs it starts, goes to the private bus.

#include "PrivateSessionBus.h"
#include "support/TempDir.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char** argv)
{
    bool bListing = false;
    for (int i = 1; i < argc; ++i)
        bListing = bListing || std::strncmp(argv[i], "--gtest_list_tests", 18) == 0;
    const TempDir home;
    UsePrivateUserFolders(home);
    ::setenv("TMPDIR", home.MakeDir("tmp").c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    // The viewers these tests start carry Chromium, which (not built with the sanitizer) frees
    // some objects through a base class of another size and keeps memory until it ends in ways
    // LeakSanitizer takes for leaks: both checks are off for them, as for the viewer's own tests.
    // A build without the sanitizer ignores the variable.
    const char* pszAsan = std::getenv("ASAN_OPTIONS");
    const std::string asan = std::string("new_delete_type_mismatch=0:detect_leaks=0")
        + (pszAsan && *pszAsan ? ":" + std::string(pszAsan) : "");
    ::setenv("ASAN_OPTIONS", asan.c_str(), 1);
    CPrivateSessionBus bus;
    std::string strError;
    if (bListing || !bus.Start(strError)) {
        if (!bListing)
            std::fprintf(stderr, "No bus of the tests' own: %s\n", strError.c_str());
        // No test may fall back to the user's bus.
        ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/t7-no-bus", 1);
    } else {
        ::setenv("DBUS_SESSION_BUS_ADDRESS", bus.Address().c_str(), 1);
    }
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
