#include "core/catalogue/HelpFileCheck.h"

#include "platform/Platform.h"
#include "support/ChmFixture.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace {

std::string Why(const std::string& path, const std::string& contentType = {})
{
    std::uint64_t size = 0;
    const int fd = platform::OpenFileForReading(path, size);
    EXPECT_GE(fd, 0) << path;
    std::string reason = WhyNotAHelpFile(fd, path, contentType);
    platform::CloseFile(fd);
    return reason;
}

// The good file with bytes at offset replaced.
std::string Patched(
    const TempDir& dir, const std::string& good, std::size_t offset, const std::string& bytes, const std::string& name)
{
    std::string content = ReadWholeFile(good);
    content.replace(offset, bytes.size(), bytes);
    return dir.Write(name, content);
}

} // namespace

// What a download may bring in place of a help file, and what the check says of it: the
// signature and the header first (so a server's page is named by what the server called it),
// then the reader, in its helper, opens the file and lists its directory.
TEST(HelpFileCheckTest, NamesWhyAFileIsNoHelpFile)
{
    TempDir dir;
    const std::string good = BuildChm(dir, SimpleChmRecipe(), "good.chm");
    ASSERT_FALSE(good.empty());
    const std::uint64_t size = ReadWholeFile(good).size();
    const std::string page = dir.Write("page.html", "<!DOCTYPE html><html><body>Sign in</body></html>");
    const struct
    {
        const char* name;
        std::string path;
        const char* contentType;
        std::string reason;
    } cases[] = {
        { "a help file", good, "application/octet-stream", "" },
        { "a help file with padding after it", dir.Write("padded.chm", ReadWholeFile(good) + std::string(4096, '\0')),
            "", "" },
        { "a portal's page", page, "text/html; charset=UTF-8", "not a help file: the server sent text/html" },
        { "a page sent as any file", page, "application/octet-stream",
            "not a help file: it does not begin with the help-file signature ITSF" },
        { "a page sent as a help file", page, "application/vnd.ms-htmlhelp",
            "not a help file: it does not begin with the help-file signature ITSF" },
        { "an empty file", dir.Write("empty.chm", ""), "", "not a help file: it is empty" },
        { "an empty answer with a type", dir.Write("empty2.chm", ""), "application/json",
            "not a help file: the server sent application/json" },
        { "noise", MakeDamagedChm(dir, good, ChmDamage::RandomBytes, "noise.chm"), "",
            "not a help file: it does not begin with the help-file signature ITSF" },
        { "the signature, then noise", MakeDamagedChm(dir, good, ChmDamage::SignatureThenRandom, "sig.chm"), "",
            "not a help file: its header is of no known version" },
        { "cut short in its content", MakeDamagedChm(dir, good, ChmDamage::Truncated, "cut.chm"), "",
            "not a help file: it is cut short: its header gives " + std::to_string(size) + " bytes, the file has " },
        { "cut short in its header", dir.Write("head.chm", ReadWholeFile(good).substr(0, 0x50)), "",
            "not a help file: it ends inside its header" },
        { "a directory beyond the end", Patched(dir, good, 0x48, std::string("\xff\xff\xff\x7f", 4), "far.chm"), "",
            "not a help file: its header is damaged, or the file is cut short (" },
        { "a damaged directory", MakeDamagedChm(dir, good, ChmDamage::DirectoryChunks, "dir.chm"), "",
            "not a help file: the help-file reader cannot " },
    };
    for (const auto& c : cases) {
        ASSERT_FALSE(c.path.empty()) << c.name;
        const std::string reason = Why(c.path, c.contentType);
        if (c.reason.empty())
            EXPECT_EQ(reason, "") << c.name;
        else
            EXPECT_EQ(reason.substr(0, c.reason.size()), c.reason) << c.name << ": " << reason;
    }
}

// Copies from the source are not checked: they stay as the suite's program makes them.
TEST(HelpFileCheckTest, CopiesAreNotChecked)
{
    EXPECT_FALSE(InstalledHelpFileCheck());
}
