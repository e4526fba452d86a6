// search on a terminal, run in the test's own process with its streams on one text, as a
// terminal shows both.

#include "CCliApp.h"
#include "CliHelpFiles.h"
#include "CliInstallation.h"

#include <gtest/gtest.h>

#include <atomic>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The lines a terminal shows for text: a carriage return goes back to the line's start and
// what follows overwrites it; trailing blanks and blank lines at the end are not seen.
std::vector<std::string> Screen(const std::string& text)
{
    std::vector<std::string> lines(1);
    std::size_t column = 0;
    for (const char c : text) {
        if (c == '\r') {
            column = 0;
        } else if (c == '\n') {
            lines.emplace_back();
            column = 0;
        } else {
            std::string& line = lines.back();
            if (column < line.size())
                line[column] = c;
            else
                line.push_back(c);
            ++column;
        }
    }
    for (std::string& line : lines)
        line.erase(line.find_last_not_of(' ') + 1);
    while (!lines.empty() && lines.back().empty())
        lines.pop_back();
    return lines;
}

// Two help files and a damaged one installed, with an index cache of the test's own.
struct ThreeInstalled
{
    ThreeInstalled()
    {
        InstallHelpFile(installation, "GS_eng.chm");
        InstallHelpFile(installation, "Piping.chm");
        InstallHelpFile(installation, "random.chm");
    }

    CliInstallationSettings settings;
    const CliInstallation installation { settings };
    const ScopedEnvironment cache { "XDG_CACHE_HOME", installation.Dir().Path("cache") };
};

} // namespace

// The progress line of the indexing counts on a terminal, and is gone once the search
// answers: the hits, the warning of a help file left out, or the message that nothing
// matched start on a clean line.
TEST(CSearchCommandTest, TheIndexingLineGivesWayToTheAnswer)
{
    const ThreeInstalled three;
    const CliInstallation& installation = three.installation;

    const struct
    {
        std::vector<std::string> words;
        std::vector<std::string> screen; // its first lines
        bool indexes;
    } cases[] = {
        // The first run indexes all three and leaves the damaged one out.
        { { "check", "valves" },
            { "t7helper-cli: warning: 1 help file could not be read (damaged, or not a help file) and is left out of "
              "the search",
                "GS_eng.chm::/valves.htm", "  Valves \xE2\x80\x94 Getting Started" },
            true },
        // A help file added since: it alone is read.
        { { "nothing-like-it" }, { "No help topic matches nothing-like-it" }, true },
        // Nothing to index: no progress at all.
        { { "Entw\xC3\xA4sserung" }, { "Piping.chm::/index.htm", "  Rohrleitungen \xE2\x80\x94 Rohrleitungen" },
            false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.words.front());
        if (c.words.front() == "nothing-like-it")
            InstallHelpFile(installation, "GS_eng.chm", "Added.chm");
        std::ostringstream terminal;
        const std::atomic<bool> interrupt = false;
        CCliApp app(terminal, terminal, interrupt);
        app.SetTerminal(true, 200);
        std::vector<std::string> args = { "search", "--data-dir", installation.DataDir() };
        args.insert(args.end(), c.words.begin(), c.words.end());
        ASSERT_EQ(app.Run(args), CCliApp::kExitOk) << terminal.str();

        EXPECT_EQ(terminal.str().find("\rIndexing help files") != std::string::npos, c.indexes) << terminal.str();
        const std::vector<std::string> screen = Screen(terminal.str());
        ASSERT_GE(screen.size(), c.screen.size()) << terminal.str();
        EXPECT_EQ(std::vector<std::string>(screen.begin(), screen.begin() + c.screen.size()), c.screen);
        for (const std::string& line : screen)
            EXPECT_EQ(line.find("Indexing"), std::string::npos) << line;
    }
}

// With --in, the one help file is indexed, not the others of the installed folder.
TEST(CSearchCommandTest, InIndexesTheOneHelpFileAlone)
{
    const ThreeInstalled three;
    const CliInstallation& installation = three.installation;

    std::ostringstream terminal;
    const std::atomic<bool> interrupt = false;
    CCliApp app(terminal, terminal, interrupt);
    app.SetTerminal(true, 200);
    ASSERT_EQ(app.Run({ "search", "--data-dir", installation.DataDir(), "--in", "GS_eng.chm", "check", "valves" }),
        CCliApp::kExitOk)
        << terminal.str();
    EXPECT_NE(terminal.str().find("0 of 1: GS_eng.chm"), std::string::npos) << terminal.str();
    EXPECT_EQ(terminal.str().find("of 3"), std::string::npos) << terminal.str();
    EXPECT_EQ(terminal.str().find("warning"), std::string::npos) << terminal.str();
    const std::vector<std::string> screen = Screen(terminal.str());
    ASSERT_FALSE(screen.empty());
    EXPECT_EQ(screen[0], "GS_eng.chm::/valves.htm");
}
