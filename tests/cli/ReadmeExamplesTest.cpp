// The README's examples of search, run as a new user would run them on the demo
// installation: after the help files of its source are installed, each finds something.

#include "CliInstallation.h"
#include "support/ChildProcess.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The words of a shell line as the shell hands them over: quotes removed, a comment dropped.
std::vector<std::string> ShellWords(const std::string& line)
{
    std::vector<std::string> words;
    std::string word;
    bool inWord = false;
    char quote = 0;
    for (const char c : line) {
        if (quote) {
            if (c == quote)
                quote = 0;
            else
                word += c;
        } else if (c == '\'' || c == '"') {
            quote = c;
            inWord = true;
        } else if (c == ' ') {
            if (inWord)
                words.push_back(word);
            word.clear();
            inWord = false;
        } else if (c == '#' && !inWord) {
            break;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord)
        words.push_back(word);
    return words;
}

// The lines of the README's shell examples that start with program.
std::vector<std::string> ExampleLines(const std::string& program)
{
    std::vector<std::string> lines;
    std::ifstream readme(T7_README);
    bool inShell = false;
    for (std::string line; std::getline(readme, line);) {
        if (line.rfind("```", 0) == 0)
            inShell = !inShell && line == "```sh";
        else if (inShell && line.rfind(program + " ", 0) == 0)
            lines.push_back(line);
    }
    return lines;
}

} // namespace

TEST(ReadmeExamplesTest, SearchesFindSomethingOnTheDemoInstallation)
{
    const fs::path demo = T7_DEMO_PROGRAM_DIR;
    ASSERT_TRUE(fs::exists(demo / "DB/TRVT_T7MGR.mdb")) << demo;
    // A copy of the demo's data folder and source, with nothing installed yet.
    TempDir dir;
    const std::string data = dir.MakeDir("bin/DB");
    for (const char* name : { "TRVT_T7MGR.mdb", "trovent.ini" })
        fs::copy_file(demo / "DB" / name, data + "/" + name);
    dir.MakeDir("bin/DB/CHM");
    fs::copy(demo / "Documentation", dir.MakeDir("bin/Documentation"));
    const ScopedEnvironment cache("XDG_CACHE_HOME", dir.Path("cache"));
    const ChildResult install = ChildProcess::Run({ T7_CLI_PROGRAM, "--data-dir", data, "install", "--all", "-q" });
    ASSERT_EQ(install.exitCode, 0) << install.err;

    const std::vector<std::string> searches = ExampleLines("t7helper-cli search");
    ASSERT_FALSE(searches.empty());
    for (const std::string& line : searches) {
        std::vector<std::string> argv = ShellWords(line);
        argv[0] = T7_CLI_PROGRAM;
        argv.insert(argv.end(), { "--data-dir", data });
        const ChildResult result = ChildProcess::Run(argv);
        EXPECT_EQ(result.exitCode, 0) << line << "\n" << result.err;
        // A hit names its topic as FILE::/topic, in text and in JSON alike.
        EXPECT_NE(result.out.find(".chm"), std::string::npos) << line << "\n" << result.out;
        EXPECT_EQ(result.out.find("No help topic matches"), std::string::npos) << line;
        EXPECT_NE(result.out, "[]\n") << line;
    }
}
