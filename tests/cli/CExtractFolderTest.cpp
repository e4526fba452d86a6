/*
 * Checks the three steps of unpacking into a folder: RelativePathOf turns a name into a path below
 * the folder or refuses it, Prepare makes the folder itself, and Write puts one file into it. The
 * tests work on real files, links and modes in a TempDir. Write's outcomes are kept apart: Refused
 * for something in the way that it will not touch, Failed for an error from the system. Links are
 * followed in the folder the user names, but not below it.
 */
#include "CExtractFolder.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

// A part that is exactly ".." is refused wherever it stands, even in "/a/../b", which would stay
// inside the folder. Parts that only contain dots, such as "..a" or "b..", are ordinary names. A
// backslash separates parts like a slash, so "/..\x" is refused too.
TEST(CExtractFolderTest, NamesBecomePathsBelowTheFolderOrAreRefused)
{
    const struct
    {
        // A std::string with an explicit length, because two rows hold a NUL byte: "/a\0b" is 4
        // bytes, but read as a C string it would end after "/a" and look harmless.
        std::string name;
        const char* relative; // "" when refused
        const char* refusal;
    } cases[] = {
        { "/index.htm", "index.htm", "" },
        { "/sub/dir/page.htm", "sub/dir/page.htm", "" },
        // An absolute name is from the folder's root; empty and "." parts go.
        { "//etc//./passwd", "etc/passwd", "" },
        { "no-slash.htm", "no-slash.htm", "" },
        { "/a\\b.htm", "a/b.htm", "" },
        { "/...htm", "...htm", "" },
        { "/..a/b..", "..a/b..", "" },
        { "/../x", "", "the name leads out of the folder (..)" },
        { "/a/../../x", "", "the name leads out of the folder (..)" },
        { "/a/../b", "", "the name leads out of the folder (..)" },
        { "/..\\x", "", "the name leads out of the folder (..)" },
        { "..", "", "the name leads out of the folder (..)" },
        { std::string("/a\0/../../x", 11), "", "the name holds a NUL byte" },
        { std::string("/a\0b", 4), "", "the name holds a NUL byte" },
        { "", "", "the name is empty" },
        { "/", "", "the name is empty" },
        { "/././/", "", "the name is empty" },
    };
    for (const auto& c : cases) {
        // Starts with text in it, so that the accepted rows, which expect "", show that a success
        // clears the refusal.
        std::string refusal = "left over";
        EXPECT_EQ(CExtractFolder::RelativePathOf(c.name, refusal), c.relative) << c.name;
        EXPECT_EQ(refusal, c.refusal) << c.name;
    }
}

TEST(CExtractFolderTest, PrepareMakesTheFolderAndThoseAboveIt)
{
    const TempDir dir;
    std::string error;
    CExtractFolder nested(dir.Path("a/b/c/"));
    // The slash at the end of the given path is dropped.
    EXPECT_EQ(nested.Folder(), dir.Path("a/b/c"));
    ASSERT_TRUE(nested.Prepare(error)) << error;
    EXPECT_TRUE(fs::is_directory(dir.Path("a/b/c")));
    EXPECT_TRUE(nested.Prepare(error)) << "a folder that is there is taken";

    // The folder the user names may be a link; it is followed.
    fs::create_directory_symlink(dir.Path("a"), dir.Path("via-link"));
    // via-link leads to a, so this is a/b, which the first Prepare made.
    CExtractFolder linked(dir.Path("via-link/b"));
    EXPECT_TRUE(linked.Prepare(error)) << error;

    dir.Write("file", "x");
    // The error names the part that blocks the way, here "file", not the whole path asked for.
    CExtractFolder onFile(dir.Path("file/below"));
    EXPECT_FALSE(onFile.Prepare(error));
    EXPECT_EQ(error, dir.Path("file") + " is not a folder");
    CExtractFolder isFile(dir.Path("file"));
    EXPECT_FALSE(isFile.Prepare(error));
    EXPECT_EQ(error, dir.Path("file") + " is not a folder");
}

TEST(CExtractFolderTest, WritesFilesWholeWithTheirFoldersAndReplacesWritableOnes)
{
    const TempDir dir;
    CExtractFolder folder(dir.MakeDir("out"));
    std::string reason;
    // Neither sub nor sub/deeper is there yet; Write makes both.
    EXPECT_EQ(folder.Write("sub/deeper/page.htm", "page", reason), CExtractFolder::Outcome::Done) << reason;
    EXPECT_EQ(ReadWholeFile(dir.Path("out/sub/deeper/page.htm")), "page");
    // The same path again: the file now exists and is writable, so it is replaced, not refused.
    EXPECT_EQ(folder.Write("sub/deeper/page.htm", "new", reason), CExtractFolder::Outcome::Done) << reason;
    EXPECT_EQ(ReadWholeFile(dir.Path("out/sub/deeper/page.htm")), "new");
    EXPECT_EQ(folder.Write("empty.txt", "", reason), CExtractFolder::Outcome::Done) << reason;
    EXPECT_EQ(ReadWholeFile(dir.Path("out/empty.txt")), "");
    // No temporary file is left beside them.
    EXPECT_EQ(FolderEntries(dir.Path("out/sub/deeper")), std::vector<std::string> { "page.htm" });
}

// Nothing is written through a link in the folder, wherever it stands on the path, and
// nothing that is in the way is replaced but a writable file.
TEST(CExtractFolderTest, RefusesLinksAndWhatIsInTheWay)
{
    const TempDir dir;
    const std::string out = dir.MakeDir("out");
    // Stands beside out, not in it, so whatever is written through one of the links turns up here.
    const std::string outside = dir.MakeDir("outside");
    dir.Write("outside/target.htm", "outside");
    fs::create_directory_symlink(outside, out + "/link");
    fs::create_symlink(outside + "/target.htm", out + "/file-link.htm");
    // A link whose target does not exist. Simply opening it for writing would create missing.htm
    // outside, and a plain test for existence follows the link and reports nothing there.
    fs::create_symlink(outside + "/missing.htm", out + "/dangling.htm");
    dir.MakeDir("out/real");
    // Below a real folder, so looking at the first part of the path alone would miss it.
    fs::create_directory_symlink(outside, out + "/real/deep-link");
    dir.MakeDir("out/folder.htm");
    dir.Write("out/plain", "a file where a folder is wanted");
    const std::string readOnly = dir.Write("out/read-only.htm", "kept");
    // POSIX lets a rename replace a read-only file when its folder is writable, so this refusal
    // has to come from looking at the file's mode.
    ASSERT_EQ(::chmod(readOnly.c_str(), 0444), 0);

    const struct
    {
        const char* relative;
        // Names the first part that blocks, not the file asked for: "link/new/x.htm" is refused
        // because of out/link.
        std::string reason;
    } cases[] = {
        { "link/target.htm", out + "/link is a symbolic link, which is not followed" },
        { "link/new/x.htm", out + "/link is a symbolic link, which is not followed" },
        { "real/deep-link/x.htm", out + "/real/deep-link is a symbolic link, which is not followed" },
        { "file-link.htm", out + "/file-link.htm is a symbolic link, which is not followed" },
        { "dangling.htm", out + "/dangling.htm is a symbolic link, which is not followed" },
        { "folder.htm", out + "/folder.htm is a folder" },
        { "plain/x.htm", out + "/plain is there and is not a folder" },
        { "read-only.htm", out + "/read-only.htm is read-only and is not replaced" },
    };
    CExtractFolder folder(out);
    for (const auto& c : cases) {
        std::string reason;
        EXPECT_EQ(folder.Write(c.relative, "written", reason), CExtractFolder::Outcome::Refused) << c.relative;
        EXPECT_EQ(reason, c.reason) << c.relative;
    }
    // Still the one entry: no new file or folder came through a link, not even the "new" of
    // "link/new/x.htm".
    EXPECT_EQ(FolderEntries(outside), std::vector<std::string> { "target.htm" });
    EXPECT_EQ(ReadWholeFile(outside + "/target.htm"), "outside");
    EXPECT_FALSE(fs::exists(outside + "/missing.htm"));
    EXPECT_EQ(ReadWholeFile(readOnly), "kept");
    EXPECT_EQ(ReadWholeFile(out + "/plain"), "a file where a folder is wanted");
}

TEST(CExtractFolderTest, AFolderThatCannotBeWrittenFailsWithTheSystemsReason)
{
    // Root passes over the mode bits, so the write below would succeed.
    if (::geteuid() == 0)
        GTEST_SKIP() << "root may write any folder";
    const TempDir dir;
    const std::string out = dir.MakeDir("out");
    dir.MakeDir("out/locked");
    // Mode 0555 lets the folder be read and entered, but nothing can be created in it.
    ASSERT_EQ(::chmod(dir.Path("out/locked").c_str(), 0555), 0);
    CExtractFolder folder(out);
    std::string reason;
    EXPECT_EQ(folder.Write("locked/x.htm", "x", reason), CExtractFolder::Outcome::Failed);
    EXPECT_NE(reason.find("Permission denied"), std::string::npos) << reason;
    EXPECT_EQ(folder.Write("locked/sub/x.htm", "x", reason), CExtractFolder::Outcome::Failed);
    // Here the folder sub cannot be made, so the reason names that folder and not x.htm.
    EXPECT_EQ(reason, "the folder " + out + "/locked/sub cannot be made: Permission denied");
    ::chmod(dir.Path("out/locked").c_str(), 0755);
}
