// The bash completion of t7helper-cli, run in bash with bash-completion loaded, as a
// terminal would run it for a line: the names it offers for what was typed.

#include "support/ChildProcess.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr const char* kBashCompletion = "/usr/share/bash-completion/bash_completion";

// What the completion offers for words, the last one being completed, sorted.
std::vector<std::string> Complete(const std::vector<std::string>& words)
{
    std::vector<std::string> argv
        = { "bash", "-c", "source " + std::string(kBashCompletion) + R"( && source "$1" && shift
        COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); COMP_LINE="$*"; COMP_POINT=${#COMP_LINE}
        _t7helper_cli t7helper-cli "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
        printf '%s\n' "${COMPREPLY[@]}")",
              "_", T7_COMPLETION_SCRIPT, "t7helper-cli" };
    argv.insert(argv.end(), words.begin(), words.end());
    const ChildResult result = ChildProcess::Run(argv);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    std::vector<std::string> offered;
    std::istringstream lines(result.out);
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty())
            offered.push_back(line);
    }
    std::sort(offered.begin(), offered.end());
    return offered;
}

} // namespace

// Help-file names match what is typed ignoring case, as the program takes them; one that
// differs from another only in case is offered once. The source is the one trovent.ini
// remembers, a relative folder taken from the data folder.
TEST(CompletionTest, HelpFileNamesMatchIgnoringCase)
{
    if (!std::filesystem::exists(kBashCompletion))
        GTEST_SKIP() << "bash-completion is not installed";
    TempDir dir;
    const std::string data = dir.MakeDir("DB");
    dir.MakeDir("DB/CHM");
    dir.MakeDir("Documentation");
    for (const char* name : { "DB/CHM/T7I10T10_eng.chm", "DB/CHM/Piping.CHM", "Documentation/T7I10T12.chm",
             "Documentation/t7i10t10_ENG.chm", "Documentation/notes.txt" })
        dir.Write(name, "x");
    dir.Write("DB/trovent.ini", "[DIR]\r\nHELPSOURCE=../Documentation\r\n");

    using Names = std::vector<std::string>;
    const struct
    {
        std::vector<std::string> words;
        Names offered;
    } cases[] = {
        { { "remove", "t7i" }, { "T7I10T10_eng.chm" } },
        { { "install", "pip" }, { "Piping.CHM" } },
        { { "install", "T7I10T1" }, { "T7I10T10_eng.chm", "T7I10T12.chm" } },
        { { "download", "t7i10t12" }, { "T7I10T12.chm" } },
        { { "install", "" }, { "Piping.CHM", "T7I10T10_eng.chm", "T7I10T12.chm" } },
        { { "open", "PIPING." }, { "Piping.CHM" } },
        // search --in takes an installed help file; the words after it are no help files.
        { { "search", "--in", "t7" }, { "T7I10T10_eng.chm" } },
        { { "search", "--in=pip" }, { "Piping.CHM" } },
        { { "search", "--in", "Piping.CHM", "--l" }, { "--lang", "--limit" } },
        { { "search", "--i" }, { "--in" } },
        { { "search", "pump", "t7" }, {} },
        { { "install", "x" }, {} },
    };
    for (const auto& c : cases) {
        std::vector<std::string> words = { "--data-dir", data };
        words.insert(words.end(), c.words.begin(), c.words.end());
        EXPECT_EQ(Complete(words), c.offered) << c.words.front() << " '" << c.words.back() << "'";
    }
}

// The commands and the options that belong to one command.
TEST(CompletionTest, CommandsAndTheirOwnOptions)
{
    if (!std::filesystem::exists(kBashCompletion))
        GTEST_SKIP() << "bash-completion is not installed";
    using Names = std::vector<std::string>;
    EXPECT_EQ(Complete({ "out" }), Names { "outdated" });
    EXPECT_EQ(Complete({ "up" }), Names { "update" });
    EXPECT_EQ(Complete({ "outdated", "--s" }), (Names { "--server", "--source" }));
    EXPECT_EQ(Complete({ "update", "--out" }), Names { "--outdated" });
    EXPECT_EQ(Complete({ "list", "--out" }), Names {});
}
