/*
 * Exercises the way from a path to a running help viewer: recognising a help file by its first
 * bytes, making a path absolute, and starting the viewer program apart from the caller. The tests
 * work on real files in a temporary folder and on a fake viewer that records how it was started.
 * That viewer is held before the launch and released at the end, so its process can be examined
 * while it is alive. A launch that fails returns false and leaves the reason in the error string.
 */
#include "core/app/HelpViewerLaunch.h"

#include "support/FakeHelpViewer.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <filesystem>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

TEST(HelpViewerLaunch, HelpFilesAreRegularFilesWithTheSignature)
{
    const TempDir dir;
    // The explicit length of 8 keeps the three zero bytes; built from the literal alone, the
    // string would end after \x03.
    dir.Write("good.chm", std::string("ITSF\x03\x00\x00\x00", 8) + std::string(100, 'x'));
    // Four bytes are the least that can match, so this file passes and the three-byte one below
    // does not.
    dir.Write("exact.chm", "ITSF");
    dir.Write("short.chm", "ITS");
    dir.Write("lower.chm", "itsf and more");
    dir.Write("empty.chm", "");
    dir.Write("text.chm", "<html>ITSF</html>");
    dir.Write("named.txt", "ITSF under another name");
    dir.MakeDir("folder.chm");
    fs::create_symlink(dir.Path("good.chm"), dir.Path("link.chm"));
    fs::create_symlink(dir.Path("missing.chm"), dir.Path("dangling.chm"));
    ASSERT_EQ(::mkfifo(dir.Path("fifo.chm").c_str(), 0600), 0);

    const struct
    {
        std::string path;
        bool help;
    } cases[] = {
        { dir.Path("good.chm"), true },
        { dir.Path("exact.chm"), true },
        { dir.Path("named.txt"), true }, // the content decides, not the name
        { dir.Path("link.chm"), true },
        { dir.Path("short.chm"), false },
        { dir.Path("lower.chm"), false },
        { dir.Path("empty.chm"), false },
        { dir.Path("text.chm"), false },
        { dir.Path("folder.chm"), false },
        { dir.Path("dangling.chm"), false },
        { dir.Path("missing.chm"), false },
        { dir.Path("fifo.chm"), false }, // and no wait for a writer
        { "/dev/null", false },
        { "", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsHelpFile(c.path), c.help) << c.path;
}

TEST(HelpViewerLaunch, FullPathIsAbsoluteAndClean)
{
    const std::string cwd = fs::current_path().string();
    EXPECT_EQ(FullPath("/a/./b/../c.chm"), "/a/c.chm");
    EXPECT_EQ(FullPath("c.chm"), cwd + "/c.chm");
    // The result starts with a slash, so a name with a leading dash can no longer be read as an
    // option.
    EXPECT_EQ(FullPath("-c.chm"), cwd + "/-c.chm");
    EXPECT_EQ(FullPath("./sub/../c.chm"), cwd + "/c.chm");
    EXPECT_EQ(FullPath(""), "");
}

// The viewer gets its arguments as they are, reads no terminal, sits in a session of its
// own and is no child of the caller, which returns while the viewer still runs and keeps
// no zombie behind.
TEST(HelpViewerLaunch, TheViewerRunsApartWithItsArgumentsIntact)
{
    const TempDir dir;
    const FakeHelpViewer viewer(dir, "bin/t7helpview");
    viewer.Hold();
    // A shell would split, expand or unquote several of these, so the comparison with start.args
    // shows that they did not pass through one; the empty argument has to survive too.
    const std::vector<std::string> args
        = { "/h/a b.chm::/t.htm#x", "$HOME", "`id`", "\"quoted\" 'too'", "-x", "", "line\nbreak", "\xC3\xA9t\xC3\xA9" };
    std::string error;
    ASSERT_TRUE(StartHelpViewer(args, error, viewer.Program())) << error;
    EXPECT_EQ(error, "");

    const std::vector<FakeViewerStart> starts = viewer.WaitForStarts(1);
    ASSERT_EQ(starts.size(), 1u);
    const FakeViewerStart& start = starts[0];
    EXPECT_EQ(start.args, args);
    EXPECT_EQ(start.strStdin, "/dev/null");
    // Still running (held), yet no child of ours.
    EXPECT_EQ(::kill(start.pid, 0), 0);
    // For a child that is still running, WNOHANG would give 0; -1 with ECHILD says that the
    // process is not a child at all.
    errno = 0;
    EXPECT_EQ(::waitpid(start.pid, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
    EXPECT_NE(::getsid(start.pid), ::getsid(0));
    EXPECT_EQ(::getsid(start.pid), ::getpgid(start.pid)) << "a session and process group of its own";
    // The launcher in between was reaped.
    errno = 0;
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
    viewer.Release();
}

TEST(HelpViewerLaunch, NoViewerIsAnErrorThatNamesIt)
{
    const TempDir dir;
    dir.Write("plain/t7helpview", "#!/bin/sh\n"); // not executable
    // Folders normally carry execute bits, so a permission test alone would accept this one.
    dir.MakeDir("folder/t7helpview");
    const struct
    {
        std::string program;
        std::string error;
    } cases[] = {
        { dir.Path("none/t7helpview"), "the help viewer " + dir.Path("none/t7helpview") + " was not found" },
        { dir.Path("plain/t7helpview"),
            "the help viewer " + dir.Path("plain/t7helpview") + " is not an executable program" },
        { dir.Path("folder/t7helpview"),
            "the help viewer " + dir.Path("folder/t7helpview") + " is not an executable program" },
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(StartHelpViewer({ "x.chm" }, error, c.program)) << c.program;
        EXPECT_EQ(error, c.error);
    }
}
