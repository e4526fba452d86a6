// The command lines of t7helper-cli, run on the real program as a child process (so exit
// codes, output streams and signals are real) against a temporary installation and a
// server on 127.0.0.1.
//
// A case lists its arguments, the exit code, fragments of stdout and stderr, and files
// afterwards. In the texts, @ROOT@, @DATA@ and @SRC@ stand for the installation's folder,
// its data folder and its source folder, @TEMP@ for the folder of the test help files. A fragment starting with '!'
// must not appear. A file's expected content is exact, "-" for no file, "~text" for content holding text,
// "=name" for the help file name of CliHelpFiles.h.

#include "CliHelpFiles.h"
#include "CliInstallation.h"
#include "LoopbackServer.h"
#include "support/ChildProcess.h"
#include "support/FaultOnFirstRead.h"
#include "support/NginxServer.h"
#include "support/ScopedTmpfs.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Bits that Runs tests with &, so a case may join several with |, and each value has to stay a
// power of two of its own. The bits that set the catalogue's last entry do not add up: Runs asks
// for them in a fixed order and takes the first one set.
enum Setup : unsigned {
    // No bit set: the entries run from 11 to 13, the database names a default source, the index
    // address is served, and the program runs from where it was built with the arguments as the
    // case gives them.
    kStandard = 0,
    // The commands that copy from or compare with a source then end with exit code 4, as install,
    // update and outdated do. With outdated --server the same installation still gives 0, since
    // that command asks the server instead.
    kNoDefaultSource = 1, // no 90010, so the search finds nothing
    // A bare 1101 is then ambiguous and stops the command with exit code 2 before anything is
    // copied; key:1101 or entry:1101 says which is meant.
    kWideRange = 2, // entries 11 to 1101: the number 1101 is an entry and a key
    // Runs copies the database engine's helper along with the program but not the help viewer, and
    // OpenWithoutViewer relies on the viewer's absence.
    kCopiedProgram = 4, // the program copied to Tools/, run without --data-dir
    // The base address in the settings stays good, so a download still arrives after the warning
    // about the index file. The bit checks the way back to that address, not a dead server.
    kIndexMissing = 8, // the index address answers 404
    // The cases expect install, entry:14 and download to turn the name down, and an evil.chm lying
    // in the installation's root to keep its content "outside".
    kLeadingOut = 16, // entries 11 to 14: 14's base name is ../evil
    kLongName = 32, // entries 11 to 15: 15's base name is too long for a file name
    // This bit changes nothing in the installation. Runs looks at it first and skips the case when
    // the effective user is root, for whom a mode of 0 does not stop a read.
    kNotAsRoot = 64, // skipped as root, who may read any file
    // 2147483647 is the largest 32-bit int. Counted from 11 that makes 2147483647 - 11 + 1 =
    // 2147483637 entries, the figure status has to print without walking them.
    kHugeRange = 128, // entries 11 to 2147483647, as a damaged database may say
    // A 503 differs from the 404 that the standard server gives for this list: a list that is
    // missing passes without a word, one that fails gives a warning, and in both cases the
    // download goes on.
    kListFails = 256, // the help files' SHA256SUMS answers 503
};

// One row of the table in Cases(). The rows are filled by position, so a new field belongs at the
// end, or each row has to change. An empty pair of braces for a list means that nothing is checked
// there.
struct CliCase
{
    // Becomes the last part of the test's name through the lambda at INSTANTIATE_TEST_SUITE_P.
    // GoogleTest accepts letters, digits and underscores there, and two rows with one name stop
    // the whole test program at its start.
    const char* name;
    // Setup bits joined with |. They decide how the server and the installation are made, so they
    // are read before prepare runs.
    unsigned setup;
    // Runs on the finished installation, just before the program starts; an empty function is
    // skipped. It returns void, which the ASSERT_ macros need, because they leave the function
    // with a plain return.
    std::function<void(const CliInstallation&)> prepare;
    // The arguments after the program's name, which Runs puts in front. The @ markers are expanded
    // in each of them, so a path can be given before the temporary folder exists.
    std::vector<std::string> args;
    // The rows use 0 for success, 1 when something asked for could not be done, 2 for a wrong
    // command line or item, 3 without a database, 4 without a source and 5 when outdated finds
    // something. 130, for an interrupt, is checked by the tests further down.
    int exitCode;
    // Each fragment is looked for on its own in the whole stream, so their order is not checked,
    // and more text may stand around them. To pin down an order or neighbouring lines, put them
    // into one fragment, as StatusTextInFull does.
    std::vector<std::string> out;
    // Kept apart from stdout, so a row can ask that a message goes to the right stream.
    // "!t7helper-cli:" here means that the program printed no message of its own under its name.
    std::vector<std::string> err;
    // Path and expected content. The path is relative to the installation's root, not to its data
    // folder, hence the "Tools/DB/CHM/..." in the rows. The files are looked at after the program
    // has ended.
    std::vector<std::pair<std::string, std::string>> files;
};

// Books.chm links to a topic in GS_eng.chm, so both are installed for the contents to show
// "GS_eng.chm::/pumps.htm". GS_eng.chm has neither contents nor keywords, and the rows for an
// empty tree use it for that.
void InstallBooks(const CliInstallation& installation)
{
    InstallHelpFile(installation, "Books.chm");
    InstallHelpFile(installation, "GS_eng.chm");
}

// The search rows count on what the two hold: "flow" is found in both, "pump" in GS_eng.chm alone,
// "ENTWASSERUNG" in Piping.chm alone and "zebra" in neither.
void InstallGsAndPiping(const CliInstallation& installation)
{
    InstallHelpFile(installation, "GS_eng.chm");
    InstallHelpFile(installation, "Piping.chm");
}

// Two installed help files, and a copy of one outside the installed folder.
void CopyGsElsewhere(const CliInstallation& installation)
{
    // The installed files hold the same words as the copy outside. If --in were not kept to, hits
    // named GS_eng.chm:: would show up, and the rows look for just that.
    InstallGsAndPiping(installation);
    // The folder has to be there first, because fs::copy_file makes no parent folders and throws
    // without them.
    installation.Dir().MakeDir("elsewhere");
    // The copy gets another name than the installed file it equals, so a hit shows which of the
    // two it was found in.
    fs::copy_file(CliHelpFileFolder().Path("GS_eng.chm"), installation.Dir().Path("elsewhere/help.chm"));
}

// The source's GS_eng.chm a real help file; its other files stay text.
void RealGsEngInTheSource(const CliInstallation& installation)
{
    // The source already holds a text file of this name, and fs::copy_file throws on an existing
    // target unless it is told to overwrite. The text files left beside it are what publish then
    // has to refuse.
    fs::copy_file(CliHelpFileFolder().Path("GS_eng.chm"), installation.Source() + "/GS_eng.chm",
        fs::copy_options::overwrite_existing);
}

// Test names and failure messages show the case's name, not its bytes.
void PrintTo(const CliCase& c, std::ostream* os)
{
    *os << c.name;
}

// The rows that use this carry no kNotAsRoot, so they expect "read-only" to be judged by the
// file's mode: root could write to such a file, and the program is still expected to refuse it.
void MakeReadOnly(const std::string& path)
{
    // 0444 takes the write bit from everyone, the owner included. ASSERT_ works here because the
    // function returns void.
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
}

// Sets a file's times an hour back, so that "newer" and "left over" do not hang on two files
// written within the same moment of the test.
void MakeOld(const std::string& path)
{
    // utimensat takes two times, that of the last access and then that of the last change; the
    // comparisons need the second. The nanoseconds are zero in both.
    const timespec anHourAgo[2] = { { ::time(nullptr) - 3600, 0 }, { ::time(nullptr) - 3600, 0 } };
    // AT_FDCWD matters for a relative path alone, which is then taken from the current folder.
    // With flags of 0 a symbolic link is followed, and its target gets the times.
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), anHourAgo, 0), 0);
}

// GS.chm newer in the source (the same size), GS_eng.chm of another size, Piping.chm the
// same size and older in the source, Uni.chm not in the source.
void InstallSomeOutdated(const CliInstallation& installation)
{
    // "SOURCE GS.chm" has 13 bytes, as many as the source's "source GS.chm", so the size cannot
    // give it away and the time has to. The capitals let a row see afterwards whether the file was
    // copied again.
    MakeOld(installation.Install("GS.chm", "SOURCE GS.chm"));
    // One byte against the 17 of "source GS_eng.chm". The size alone makes it outdated, though the
    // installed file was written later.
    installation.Install("GS_eng.chm", "x");
    // 17 bytes, like the source's file, so here too the times decide; the next line makes the
    // source the older one, and the file is not outdated.
    installation.Install("Piping.chm", "SOURCE Piping.chm");
    MakeOld(installation.Source() + "/Piping.chm");
    // Counts among the installed files but has nothing to be compared with. That gives "2 of 4":
    // GS.chm and GS_eng.chm outdated, Piping.chm and this one not.
    installation.Install("Uni.chm");
}

// The table sits in a function, so it is built at the first call and does not depend on the order
// in which other files' static objects are made. The rows hold markers rather than paths, because
// no installation exists yet at that time.
const std::vector<CliCase>& Cases()
{
    static const std::vector<CliCase> cases = {
        // --- usage ---------------------------------------------------------------------
        { "Help", kStandard, {}, { "--help" }, 0, { "Usage: t7helper-cli", "entry:N", "Exit codes:", "130" },
            { "!t7helper-cli:" }, {} },
        { "Version", kStandard, {}, { "--version" }, 0, { "t7helper-cli 1.0.0.0" }, {}, {} },
        { "NoCommand", kStandard, {}, {}, 2, {}, { "no command given", "Try 't7helper-cli --help'." }, {} },
        { "UnknownCommand", kStandard, {}, { "frobnicate" }, 2, {}, { "unknown command 'frobnicate'" }, {} },
        { "UnknownOption", kStandard, {}, { "status", "--bogus" }, 2, {}, { "unknown option '--bogus'" }, {} },
        { "InstallNeedsItems", kStandard, {}, { "install", "--data-dir", "@DATA@" }, 2, {}, { "install needs items" },
            {} },
        { "ItemsAndAll", kStandard, {}, { "remove", "11", "--all" }, 2, {}, { "items or --all, not both" }, {} },
        { "TwoViews", kStandard, {}, { "list", "--source", "--installed" }, 2, {}, { "one of --source" }, {} },
        { "JsonOnlyForListings", kStandard, {}, { "install", "11", "--json" }, 2, {},
            { "--json belongs to status, list, search, contents, keywords and outdated" }, {} },
        { "BadLanguage", kStandard, {}, { "--lang", "x", "status" }, 2, {}, { "--lang needs a language number" }, {} },
        // A language the database has no texts in is named with those it has, and nothing is
        // done; without a database the command goes on and says that instead.
        { "UnknownLanguage", kStandard, {}, { "list", "--lang", "3", "--data-dir", "@DATA@" }, 2, { "!? :-(" },
            { "--lang 3: the database has no texts in language 3; it holds languages 0 to 2 "
              "(@DATA@/TRVT_T7MGR.mdb)" },
            {} },
        { "UnknownLanguageInstallsNothing", kStandard, {}, { "--lang=7", "install", "11", "--data-dir", "@DATA@" }, 2,
            {}, { "it holds languages 0 to 2" }, { { "Tools/DB/CHM/GS.chm", "-" } } },
        { "UnknownLanguageWithoutDatabase", kStandard, {}, { "status", "--lang", "7", "--data-dir", "@ROOT@/nothing" },
            3, { "Language:         7 (--lang)" }, { "no database could be opened", "!it holds" }, {} },
        { "LastLanguage", kStandard, {}, { "status", "--lang", "2", "--data-dir", "@DATA@" }, 0,
            { "Language:         2 (--lang)" }, { "!t7helper-cli:" }, {} },

        // --- items: an unknown or ambiguous one stops everything ------------------------------
        { "UnknownItemDoesNothing", kStandard, {}, { "install", "11", "9", "--data-dir", "@DATA@" }, 2, { "!C19020" },
            { "unknown item '9'" }, { { "Tools/DB/CHM/GS.chm", "-" } } },
        { "UnknownName", kStandard, {}, { "remove", "nosuch.chm", "--data-dir", "@DATA@" }, 2, {},
            { "unknown item 'nosuch.chm'" }, {} },
        { "AmbiguousNumber", kWideRange, {}, { "install", "1101", "--data-dir", "@DATA@" }, 2, {},
            { "ambiguous item '1101'", "entry:1101 or key:1101" }, { { "Tools/DB/CHM/GS_eng.chm", "-" } } },
        { "ExplicitKey", kWideRange, {}, { "install", "key:1101", "--data-dir", "@DATA@" }, 0,
            { "Installed 1 of 1 help file" }, {},
            { { "Tools/DB/CHM/GS_eng.chm", "source GS_eng.chm" }, { "Tools/DB/CHM/GS.chm", "-" } } },

        // --- status ------------------------------------------------------------------------
        { "StatusSearchesAsTheWindow", kStandard, {}, { "status", "--data-dir", "@DATA@" }, 0,
            { "Data folder:      @DATA@ (given with --data-dir)", "@DATA@/TRVT_T7MGR.mdb (opened)",
                "Language:         1 (SYSTEM/LANG)", "Help-file source: @SRC@ (default folder of the database)",
                "entries 11 to 13: 3 entries, 6 files", "In the source:    3 files", "Installed:        0 files" },
            { "!t7helper-cli:" }, { { "Tools/DB/trovent.ini", "~HELPSOURCE=@SRC@" } } },
        { "StatusJsonWithOptionsWritesNothing", kStandard, {},
            { "status", "--json", "--source", "@ROOT@/elsewhere", "--lang", "2", "--data-dir", "@DATA@" }, 0,
            { "\"foundBy\": \"command-line\"", "\"folder\": \"@ROOT@/elsewhere\"", "\"usable\": false",
                "\"language\": 2", "\"languageFrom\": \"option\"", "\"open\": true", "\"inSource\": 0" },
            {}, { { "Tools/DB/trovent.ini", "[SYSTEM]\r\nLANG=1\r\n" } } },
        // The whole report in both forms, byte for byte.
        { "StatusTextInFull", kStandard, {}, { "status", "--data-dir", "@DATA@" }, 0,
            { "Data folder:      @DATA@ (given with --data-dir)\n"
              "Database:         @DATA@/TRVT_T7MGR.mdb (opened)\n"
              "Configuration:    @DATA@/trovent.ini\n"
              "Language:         1 (SYSTEM/LANG)\n"
              "Help-file source: @SRC@ (default folder of the database)\n"
              "Installed folder: @DATA@/CHM\n"
              "Catalogue:        entries 11 to 13: 3 entries, 6 files\n"
              "In the source:    3 files\n"
              "Installed:        0 files\n"
              "Outdated:         0 files\n" },
            {}, {} },
        { "StatusJsonInFull", kStandard, {}, { "status", "--json", "--data-dir", "@DATA@" }, 0,
            { "{\n"
              "  \"dataFolder\": \"@DATA@\",\n"
              "  \"dataFolderFoundBy\": \"option\",\n"
              "  \"database\": {\n"
              "    \"path\": \"@DATA@/TRVT_T7MGR.mdb\",\n"
              "    \"open\": true\n"
              "  },\n"
              "  \"configuration\": \"@DATA@/trovent.ini\",\n"
              "  \"language\": 1,\n"
              "  \"languageFrom\": \"configuration\",\n"
              "  \"source\": {\n"
              "    \"folder\": \"@SRC@\",\n"
              "    \"foundBy\": \"database-default\",\n"
              "    \"usable\": true\n"
              "  },\n"
              "  \"installedFolder\": \"@DATA@/CHM\",\n"
              "  \"catalogue\": {\n"
              "    \"first\": 11,\n"
              "    \"last\": 13,\n"
              "    \"entries\": 3,\n"
              "    \"files\": 6,\n"
              "    \"inSource\": 3,\n"
              "    \"installed\": 0\n"
              "  },\n"
              "  \"outdated\": 0\n"
              "}\n" },
            {}, {} },
        { "StatusFindsTheDataFolderNextToTheProgram", kCopiedProgram, {}, { "status" }, 0,
            { "Data folder:      @ROOT@/Tools/DB (next to the program)", "(opened)" }, {}, {} },
        { "StartUpRemovesLeftoverCopies", kStandard,
            [](const CliInstallation& i) {
                // Age is what tells a leftover from a copy that another run is still making: this
                // one, an hour old, has to go at start-up.
                MakeOld(i.Install(".t7copy-AbC123", "left over"));
                // The same kind of name but just written, so it has to stay with its content. If
                // both went, a running install in another process would lose its file.
                i.Install(".t7copy-Fresh1", "under way");
            },
            { "status", "--data-dir", "@DATA@" }, 0, {}, {},
            { { "Tools/DB/CHM/.t7copy-AbC123", "-" }, { "Tools/DB/CHM/.t7copy-Fresh1", "under way" } } },
        { "StatusWithoutDatabase", kStandard, {}, { "status", "--data-dir", "@ROOT@/nothing" }, 3,
            { "Data folder:      @ROOT@/nothing", "(not opened", "Catalogue:        unknown (no database)" },
            { "no database could be opened: @ROOT@/nothing/TRVT_T7MGR.mdb" }, {} },
        { "StatusJsonWithoutDatabase", kStandard, {}, { "status", "--json", "--data-dir", "@ROOT@/nothing" }, 3,
            { "\"open\": false", "\"catalogue\": null" }, { "no database could be opened" }, {} },
        // libmdb opens a database cut short and fails on its missing pages one by one: it
        // does not open, and the engine's report names the cut.
        { "StatusOfADatabaseCutShort", kStandard,
            [](const CliInstallation& i) { fs::resize_file(i.DataDir() + "/TRVT_T7MGR.mdb", 5 * 4096); },
            { "status", "--data-dir", "@DATA@" }, 3,
            { "Database:         @DATA@/TRVT_T7MGR.mdb (not opened: The database file '@DATA@/TRVT_T7MGR.mdb' is "
              "cut short: it ends after 20480 bytes, and its table '",
                "Catalogue:        unknown (no database)" },
            { "no database could be opened: @DATA@/TRVT_T7MGR.mdb (The database file '@DATA@/TRVT_T7MGR.mdb' is cut "
              "short: it ends after 20480 bytes" },
            {} },
        { "ListOfADatabaseCutShort", kStandard,
            [](const CliInstallation& i) { fs::resize_file(i.DataDir() + "/TRVT_T7MGR.mdb", 7 * 4096); },
            { "list", "--data-dir", "@DATA@" }, 3, { "!entries" },
            { "no database could be opened: @DATA@/TRVT_T7MGR.mdb (The database file '@DATA@/TRVT_T7MGR.mdb' is cut "
              "short: it ends after 28672 bytes" },
            {} },
        // A configuration file that is a symbolic link is read, never written through: the
        // source found is not remembered, and the command says why.
        { "StatusDoesNotWriteThroughALinkedConfiguration", kStandard,
            [](const CliInstallation& i) {
                // The target lies outside the data folder and says LANG=2 where the installation's
                // own file says 1. "Language: 2" in the output then shows that the link was read.
                const std::string real = i.Dir().Write("shared/trovent.ini", "[SYSTEM]\r\nLANG=2\r\n");
                // The installation has already written a trovent.ini, and create_symlink fails
                // when the name is taken.
                fs::remove(i.DataDir() + "/trovent.ini");
                // status would normally store the source it found as HELPSOURCE. The row checks
                // the target's text exactly, so a write through the link would show as a changed
                // file.
                fs::create_symlink(real, i.DataDir() + "/trovent.ini");
            },
            { "status", "--data-dir", "@DATA@" }, 0,
            { "Language:         2 (SYSTEM/LANG)", "Help-file source: @SRC@ (default folder of the database)" },
            { "warning: DIR/HELPSOURCE not remembered: @DATA@/trovent.ini is a symbolic link, which is read but never "
              "written through" },
            { { "shared/trovent.ini", "[SYSTEM]\r\nLANG=2\r\n" } } },

        // --- outdated: what the source holds in another size or newer -------------------
        { "OutdatedNamesNewerAndOtherSize", kStandard, InstallSomeOutdated, { "outdated", "--data-dir", "@DATA@" }, 5,
            { "GS.chm  newer in the source: ", "GS_eng.chm  another size in the source: 17 bytes, installed 1 byte\n",
                "2 of 4 installed help files outdated\n", "!Piping", "!Uni" },
            { "!t7helper-cli:" }, { { "Tools/DB/CHM/GS.chm", "SOURCE GS.chm" } } },
        { "OutdatedAsJson", kStandard, InstallSomeOutdated, { "outdated", "--json", "--data-dir", "@DATA@" }, 5,
            { "\"file\": \"GS.chm\",\n    \"path\": \"@DATA@/CHM/GS.chm\",\n    \"reason\": \"newer\"",
                "\"file\": \"GS_eng.chm\"", "\"reason\": \"size\"", "\"size\": 1,",
                "\"source\": {\n      \"path\": \"@SRC@/GS_eng.chm\",\n      \"size\": 17,", "!of 4", "!Piping" },
            {}, {} },
        { "OutdatedNone", kStandard,
            [](const CliInstallation& i) {
                // The same 13 bytes as the source's file, so the size says nothing, and the answer
                // depends on the times set by the next line.
                i.Install("GS.chm", "SOURCE GS.chm");
                // With the source an hour older than the installed file neither reason holds, and
                // the command has to end with 0 instead of 5.
                MakeOld(i.Source() + "/GS.chm");
            },
            { "outdated", "--data-dir", "@DATA@" }, 0, { "0 of 1 installed help file outdated\n" }, {}, {} },
        { "OutdatedNoneAsJson", kStandard, {}, { "outdated", "--json", "--quiet", "--data-dir", "@DATA@" }, 0,
            { "[]\n" }, {}, {} },
        { "OutdatedWithNothingInstalled", kStandard, {}, { "outdated", "--data-dir", "@DATA@" }, 0,
            { "C19010: @DATA@/CHM" }, {}, {} },
        { "OutdatedWithoutSource", kNoDefaultSource, InstallSomeOutdated, { "outdated", "--data-dir", "@DATA@" }, 4,
            {}, { "no help-file source found" }, {} },
        { "OutdatedWithoutDatabase", kStandard, {}, { "outdated", "--data-dir", "@ROOT@/nothing" }, 3, {},
            { "no database could be opened" }, {} },
        { "UpdateOutdatedCopiesOnlyThose", kStandard, InstallSomeOutdated,
            { "update", "--outdated", "--data-dir", "@DATA@" }, 0,
            { "C19020 @SRC@/GS.chm", "C19020 @SRC@/GS_eng.chm", "!C19020 @SRC@/Piping.chm", "Updated 2 of 2 help files" },
            { "!t7helper-cli:" },
            { { "Tools/DB/CHM/GS.chm", "source GS.chm" }, { "Tools/DB/CHM/GS_eng.chm", "source GS_eng.chm" },
                { "Tools/DB/CHM/Piping.chm", "SOURCE Piping.chm" }, { "Tools/DB/CHM/Uni.chm", "installed" } } },
        { "UpdateOutdatedWithNothingOutdated", kStandard,
            [](const CliInstallation& i) {
                // The capitals differ from the source's text at the same length. The row finds
                // them unchanged, which shows that "Updated 0 of 0" stands for no copy at all.
                i.Install("Piping.chm", "SOURCE Piping.chm");
                // Makes the installed file clearly the newer one; the two would otherwise be
                // written so close together that the comparison could depend on the clock.
                MakeOld(i.Source() + "/Piping.chm");
            },
            { "update", "--outdated", "--data-dir", "@DATA@" }, 0, { "Updated 0 of 0 help files", "!C19010" }, {},
            { { "Tools/DB/CHM/Piping.chm", "SOURCE Piping.chm" } } },
        { "StatusCountsTheOutdated", kStandard, InstallSomeOutdated, { "status", "--data-dir", "@DATA@" }, 0,
            { "Installed:        4 files\nOutdated:         2 files\n" }, {}, {} },
        { "StatusJsonWithoutSourceCountsNoOutdated", kNoDefaultSource, InstallSomeOutdated,
            { "status", "--json", "--data-dir", "@DATA@" }, 0, { "\"outdated\": null" }, {}, {} },
        // Against the server (the index file first): it offers GS.chm, GS_eng.chm and Piping.chm,
        // without validators, so their sizes are compared.
        { "OutdatedOnTheServerBySize", kStandard,
            [](const CliInstallation& i) {
                // GS.chm: what the server sends for it.
                InstallHelpFile(i, "GS_eng.chm", "GS.chm");
                // One byte, while the server sends the whole GS_eng.chm: this is the one outdated
                // file among the three installed.
                i.Install("GS_eng.chm", "x");
                // The server has no answer for this name but 404. A file that could not be
                // compared makes the exit code 1, ahead of the 5 that the outdated GS_eng.chm
                // alone would give.
                i.Install("Piping_eng.chm");
            },
            { "outdated", "--server", "--data-dir", "@DATA@" }, 1,
            { "GS_eng.chm  another size on the server: ", " bytes, installed 1 byte\n",
                "1 of 3 installed help files outdated\n", "!GS.chm  " },
            { "Download http://127.0.0.1:", "/t7help/index.txt ..", "Check GS.chm ..",
                "Piping_eng.chm: not compared: Failed to receive a valid HTTP response from the server, Response Code: "
                "404" },
            { { "Tools/DB/CHM/GS_eng.chm", "x" }, { "Tools/DB/CHM/T7HELP.IDX", "~/t7help/files" } } },
        { "OutdatedOnTheServerNeedsNoSource", kNoDefaultSource,
            [](const CliInstallation& i) { InstallHelpFile(i, "GS_eng.chm", "GS.chm"); },
            { "outdated", "--server", "--quiet", "--data-dir", "@DATA@" }, 0, { "!GS.chm" }, { "!t7helper-cli:" }, {} },

        // --- a catalogue range no real catalogue has: it is not walked ----------------------
        { "StatusOfAHugeRangeDoesNotWalkIt", kHugeRange, {}, { "status", "--data-dir", "@DATA@" }, 0,
            { "entries 11 to 2147483647: 2147483637 entries", "In the source:    0 files" },
            { "warning: the catalogue's range, entries 11 to 2147483647, is beyond the bound of 100000 entries, which "
              "no real catalogue reaches: the database is damaged and its entries are not read" },
            {} },
        { "ListOfAHugeRangeDoesNotWalkIt", kHugeRange, {}, { "list", "--json", "--data-dir", "@DATA@" }, 0,
            { "\"entries\": []" }, { "beyond the bound of 100000 entries" }, {} },
        { "InstallAllOfAHugeRangeTakesTheListing", kHugeRange, {},
            { "install", "--all", "--quiet", "--data-dir", "@DATA@" }, 0, {}, { "beyond the bound of 100000" },
            { { "Tools/DB/CHM/other.chm", "source other.chm" } } },
        { "RemoveAllOfAHugeRangeTakesTheListing", kHugeRange, [](const CliInstallation& i) { i.Install("GS.chm"); },
            { "remove", "--all", "--data-dir", "@DATA@" }, 0, { "Removed 1 of 1 help file" }, {},
            { { "Tools/DB/CHM/GS.chm", "-" } } },

        // --- list --------------------------------------------------------------------------
        { "ListCatalogue", kStandard, [](const CliInstallation& i) { i.Install("GS_eng.chm", "12345"); },
            { "list", "--data-dir", "@DATA@" }, 0,
            { "C19002: @SRC@", "C19001: @DATA@/CHM", "11  Getting Started", "1100  German   GS.chm          source: ",
                "[13]  installed: -", "1101  English  GS_eng.chm      source: ", "installed: ", "[5]",
                "1201  English  Piping_eng.chm  source: -  installed: -",
                "13  \xC3\x9Cn\xC3\xAF"
                "c\xC3\xB6"
                "d\xC3\xA9 \"Quoted\"?Tab" },
            {}, {} },
        { "ListInstalledRunsNoSearch", kStandard, [](const CliInstallation& i) { i.Install("GS_eng.chm"); },
            { "list", "--installed", "--data-dir", "@DATA@" }, 0,
            { "C19001: @DATA@/CHM", "1101  English  GS_eng.chm  ", "[9]", "!Piping", "!C19002" }, {},
            { { "Tools/DB/trovent.ini", "!HELPSOURCE" } } },
        { "ListInstalledEmpty", kStandard, {}, { "list", "--installed", "--data-dir", "@DATA@" }, 0, { "C19010" }, {},
            {} },
        { "ListSourceJson", kStandard, {}, { "list", "--source", "--json", "--data-dir", "@DATA@" }, 0,
            { "\"view\": \"source\"", "\"sourceFolder\": \"@SRC@\"", "\"file\": \"GS.chm\"", "\"present\": true",
                "\"size\": 13", "\"label\": \"German\"", "!\"installed\"", "!Piping_eng" },
            {}, {} },
        { "ListJsonEscapesNames", kStandard, {}, { "list", "--json", "--data-dir", "@DATA@" }, 0,
            { "\"name\": \"\xC3\x9Cn\xC3\xAF"
              "c\xC3\xB6"
              "d\xC3\xA9 \\\"Quoted\\\"\\tTab\"",
                "\"key\": 1399", "\"installed\": {", "\"present\": false" },
            {}, {} },
        { "ListOtherLanguage", kStandard, {}, { "list", "--lang", "2", "--data-dir", "@DATA@" }, 0,
            { "F19002: @SRC@", "1100  Allemand  GS.chm", "1101  Anglais   GS_eng.chm" }, {}, {} },
        { "ListSourceOfAGivenFolder", kStandard,
            [](const CliInstallation& i) { i.Dir().Write("other/piping_ENG.CHM", "x"); },
            { "list", "--source", "@ROOT@/other", "--data-dir", "@DATA@" }, 0,
            { "C19002: @ROOT@/other", "1201  English  Piping_eng.chm  ", "!GS.chm" }, {}, {} },
        { "ListSourceWithoutSource", kNoDefaultSource, {}, { "list", "--source", "--data-dir", "@DATA@" }, 4,
            { "C19050" }, { "no help-file source found" }, {} },
        { "ListWithoutDatabase", kStandard, {}, { "list", "--data-dir", "@ROOT@/nothing" }, 3,
            { "Installed folder: @ROOT@/nothing/CHM" }, { "no database could be opened" }, {} },

        // --- install -----------------------------------------------------------------------
        { "InstallEntry", kStandard, {}, { "install", "11", "--data-dir", "@DATA@" }, 0,
            { "C19020 @SRC@/GS.chm", "C19020 @SRC@/GS_eng.chm", "Installed 2 of 2 help files" }, { "!t7helper-cli:" },
            { { "Tools/DB/CHM/GS.chm", "source GS.chm" }, { "Tools/DB/CHM/GS_eng.chm", "source GS_eng.chm" } } },
        { "InstallEntryTakesWhatTheSourceOffers", kStandard, {}, { "install", "12", "--data-dir", "@DATA@" }, 0,
            { "Installed 1 of 1 help file" }, {},
            { { "Tools/DB/CHM/Piping.chm", "source Piping.chm" }, { "Tools/DB/CHM/Piping_eng.chm", "-" } } },
        { "InstallByEntryName", kStandard, {}, { "install", "piping DESIGN", "--data-dir", "@DATA@" }, 0, {}, {},
            { { "Tools/DB/CHM/Piping.chm", "source Piping.chm" } } },
        { "InstallMissingFileFails", kStandard, {}, { "install", "PIPING_eng.chm", "gs.chm", "--data-dir", "@DATA@" },
            1, { "Installed 1 of 2 help files" },
            { "Piping_eng.chm: not copied: missing in the source (@SRC@/Piping_eng.chm)" },
            { { "Tools/DB/CHM/GS.chm", "source GS.chm" }, { "Tools/DB/CHM/Piping_eng.chm", "-" } } },
        { "InstallNamesWhatIsWrongWithTheSource", kStandard,
            [](const CliInstallation& i) {
                // Each of the three files in the source gives way to something that is there but
                // is no regular file. The rows then expect the kind to be named, and the word
                // "missing" not to appear.
                fs::remove(i.Source() + "/GS.chm");
                // A folder under a help file's name. Its key 1100 is asked for directly, so the
                // failure is reported for the file and not for an entry.
                fs::create_directory(i.Source() + "/GS.chm");
                fs::remove(i.Source() + "/GS_eng.chm");
                // Opening a pipe for reading normally waits until someone writes to it, and nobody
                // does here. The row therefore also shows that the command comes back instead of
                // hanging.
                ASSERT_EQ(::mkfifo((i.Source() + "/GS_eng.chm").c_str(), 0600), 0);
                fs::remove(i.Source() + "/Piping.chm");
                // The message expected is "a device", so the kind is judged by what the link leads
                // to and not by the link itself.
                fs::create_symlink("/dev/null", i.Source() + "/Piping.chm");
            },
            { "install", "key:1100", "key:1101", "key:1200", "--data-dir", "@DATA@" }, 1,
            { "Installed 0 of 3 help files" },
            { "GS.chm: not copied: the source is a folder, not a file (@SRC@/GS.chm)",
                "GS_eng.chm: not copied: the source is a pipe (FIFO), not a file (@SRC@/GS_eng.chm)",
                "Piping.chm: not copied: the source is a device, not a file (@SRC@/Piping.chm)", "!missing" },
            { { "Tools/DB/CHM/GS.chm", "-" }, { "Tools/DB/CHM/Piping.chm", "-" } } },
        { "InstallNamesANameTooLong", kLongName, {}, { "install", "key:1500", "--data-dir", "@DATA@" }, 1, {},
            { ": not copied: the name is too long for the file system (@SRC@/LLL", "!missing" }, {} },
        { "InstallNamesAPermissionDenied", kNotAsRoot,
            [](const CliInstallation& i) { ASSERT_EQ(::chmod((i.Source() + "/GS.chm").c_str(), 0), 0); },
            { "install", "key:1100", "--data-dir", "@DATA@" }, 1, {},
            { "GS.chm: not copied: permission denied in the source (@SRC@/GS.chm)" }, {} },
        { "InstallEntryWithNothingInTheSource", kStandard, {}, { "install", "entry:13", "--data-dir", "@DATA@" }, 1, {},
            { "entry:13: not installed: no file of entry 13" }, {} },
        { "InstallOverReadOnlyTarget", kStandard, [](const CliInstallation& i) { MakeReadOnly(i.Install("GS.chm")); },
            { "install", "11", "--data-dir", "@DATA@" }, 1, {},
            { "GS.chm: not copied: read-only target (@DATA@/CHM/GS.chm)" },
            { { "Tools/DB/CHM/GS.chm", "installed" }, { "Tools/DB/CHM/GS_eng.chm", "source GS_eng.chm" } } },
        { "InstallAll", kStandard, [](const CliInstallation& i) { MakeReadOnly(i.Install("GS.chm")); },
            { "install", "--all", "--quiet", "--data-dir", "@DATA@" }, 0, { "!C19020", "!Installed" },
            { "!t7helper-cli" },
            { { "Tools/DB/CHM/GS.chm", "source GS.chm" }, { "Tools/DB/CHM/other.chm", "source other.chm" },
                { "Tools/DB/CHM/T7I10T10.chm", "marker" } } },
        { "InstallWithoutSource", kNoDefaultSource, {}, { "install", "11", "--data-dir", "@DATA@" }, 4, {},
            { "no help-file source found" }, { { "Tools/DB/CHM/GS.chm", "-" } } },
        { "InstallFromAGivenFolderWithoutMarker", kStandard,
            [](const CliInstallation& i) { i.Dir().Write("plain/GS.chm", "plain GS"); },
            { "install", "key:1100", "--source", "@ROOT@/plain", "--data-dir", "@DATA@" }, 0,
            { "C19020 @ROOT@/plain/GS.chm" }, {},
            { { "Tools/DB/CHM/GS.chm", "plain GS" }, { "Tools/DB/trovent.ini", "!HELPSOURCE" } } },
        { "InstallWithoutDatabase", kStandard, {}, { "install", "11", "--data-dir", "@ROOT@/nothing" }, 3, {},
            { "no database could be opened" }, {} },

        // --- remove ------------------------------------------------------------------------
        { "RemoveEntry", kStandard,
            [](const CliInstallation& i) {
                // Holds the text "installed", which Install writes when it is given no content, as
                // the rows that check an untouched file show.
                i.Install("GS.chm");
                // On POSIX systems deleting a file needs write permission on its folder, not on
                // the file. So remove takes a read-only file where install by item would refuse to
                // replace it.
                MakeReadOnly(i.Install("GS_eng.chm"));
                // What an aborted download left beside it goes with it.
                i.Install("GS.chm.part");
                // The second side file of a download. It ends in .validator and not in .part, so
                // removing by the .part ending alone would leave it behind.
                i.Install("GS.chm.part.validator");
            },
            { "remove", "Getting Started", "--data-dir", "@DATA@" }, 0,
            { "Removed @DATA@/CHM/GS.chm", "Removed @DATA@/CHM/GS_eng.chm", "Removed 2 of 2 help files" }, {},
            { { "Tools/DB/CHM/GS.chm", "-" }, { "Tools/DB/CHM/GS_eng.chm", "-" }, { "Tools/DB/CHM/GS.chm.part", "-" },
                { "Tools/DB/CHM/GS.chm.part.validator", "-" } } },
        { "RemoveWhatIsNotInstalled", kStandard, [](const CliInstallation& i) { i.Install("GS.chm"); },
            { "remove", "key:1101", "entry:12", "1100", "--data-dir", "@DATA@" }, 1, { "Removed 1 of 3 help files" },
            { "GS_eng.chm: not removed: not installed", "entry:12: not removed: no file of entry 12" },
            { { "Tools/DB/CHM/GS.chm", "-" } } },
        { "RemoveAll", kStandard,
            [](const CliInstallation& i) {
                // With other.CHM this makes the "2 of 2": side files are deleted too but do not
                // enter the count.
                i.Install("GS.chm");
                // The extension in capitals has to be taken for a help file as well. A comparison
                // that minds the case would leave the file and count one.
                i.Install("other.CHM");
                // The downloaded index file lies in the same folder but is no help file, so remove
                // --all has to leave it.
                i.Install("T7HELP.IDX");
                // Side files of downloads go too, also of one that never arrived; not counted.
                i.Install("GS.chm.part");
                // No Piping.chm is installed beside it. The side files are therefore found by
                // looking through the folder and not by starting from the installed help files.
                i.Install("Piping.chm.part");
                i.Install("Piping.chm.part.validator");
                // Its name without .part is T7HELP.IDX, no help file, so it stays, although
                // GS.chm.part goes.
                i.Install("T7HELP.IDX.part");
            },
            { "remove", "--all", "--data-dir", "@DATA@" }, 0, { "Removed 2 of 2 help files" }, {},
            { { "Tools/DB/CHM/GS.chm", "-" }, { "Tools/DB/CHM/other.CHM", "-" },
                { "Tools/DB/CHM/T7HELP.IDX", "installed" }, { "Tools/DB/CHM/GS.chm.part", "-" },
                { "Tools/DB/CHM/Piping.chm.part", "-" }, { "Tools/DB/CHM/Piping.chm.part.validator", "-" },
                { "Tools/DB/CHM/T7HELP.IDX.part", "installed" } } },

        // A file name steers no terminal: ESC, CSI (U+009B) and a right-to-left override.
        { "RemoveNamesControlsInAFileNameSafely", kStandard,
            [](const CliInstallation& i) {
                // The literal is split because a hex escape takes in each hex digit that follows:
                // "\x9Bb" would be one escape too large for a char. Each control is expected as
                // one '?', whether it has one, two or three bytes, which gives "a?[2J?b?c.chm".
                i.Install("a\x1b[2J\xC2\x9B"
                          "b\xE2\x80\xAE"
                          "c.chm");
            },
            { "remove", "--all", "--data-dir", "@DATA@" }, 0,
            { "Removed @DATA@/CHM/a?[2J?b?c.chm", "!\x1b", "!\xC2\x9B", "!\xE2\x80\xAE" }, {}, {} },

        // --- update ------------------------------------------------------------------------
        { "UpdateCopiesInstalledFilesAgain", kStandard,
            [](const CliInstallation& i) {
                // The source holds this file, so it is copied again and makes the 1 in "Updated 1
                // of 2".
                i.Install("GS.chm");
                // The source has no such file. It has to be reported and kept as it was, not
                // removed for want of a source.
                i.Install("mine.chm");
            },
            { "update", "--data-dir", "@DATA@" }, 1, { "C19020 @SRC@/GS.chm", "Updated 1 of 2 help files" },
            { "mine.chm: not copied: missing in the source (@SRC@/mine.chm)" },
            { { "Tools/DB/CHM/GS.chm", "source GS.chm" }, { "Tools/DB/CHM/mine.chm", "installed" },
                { "Tools/DB/CHM/Piping.chm", "-" } } },
        { "UpdateWithNothingInstalled", kStandard, {}, { "update", "--data-dir", "@DATA@" }, 0,
            { "C19010: @DATA@/CHM" }, {}, {} },
        { "UpdateWithoutSource", kNoDefaultSource, [](const CliInstallation& i) { i.Install("GS.chm"); },
            { "update", "--data-dir", "@DATA@" }, 4, {}, { "no help-file source found" },
            { { "Tools/DB/CHM/GS.chm", "installed" } } },

        // --- download ----------------------------------------------------------------------
        { "DownloadEntry", kStandard, {}, { "download", "11", "--data-dir", "@DATA@" }, 0,
            { "Downloaded @DATA@/CHM/GS.chm", "Downloaded @DATA@/CHM/GS_eng.chm", "Downloaded 2 of 2 help files" },
            { "Download http://127.0.0.1:", "/t7help/index.txt ..", "Download GS.chm ..", "!warning" },
            { { "Tools/DB/CHM/GS.chm", "=GS_eng.chm" }, { "Tools/DB/CHM/GS_eng.chm", "=GS_eng.chm" },
                { "Tools/DB/CHM/T7HELP.IDX", "~/t7help/files" } } },
        { "DownloadRefusedByTheServer", kStandard, [](const CliInstallation& i) { i.Install("Piping_eng.chm"); },
            { "download", "key:1201", "Piping.chm", "--data-dir", "@DATA@" }, 1, { "Downloaded 1 of 2 help files" },
            { "Piping_eng.chm: not downloaded: Failed to receive a valid HTTP response from the server, Response Code: "
              "404" },
            { { "Tools/DB/CHM/Piping_eng.chm", "installed" }, { "Tools/DB/CHM/Piping_eng.chm.part", "-" },
                { "Tools/DB/CHM/Piping.chm", "=Piping.chm" } } },
        // A list of checksums that cannot be fetched but is not missing either is worth a word.
        { "DownloadWhenTheListFails", kListFails, {}, { "download", "key:1100", "--data-dir", "@DATA@" }, 0,
            { "Downloaded 1 of 1 help file" },
            { "warning: the list of checksums SHA256SUMS could not be fetched (Failed to receive a valid HTTP "
              "response from the server, Response Code: 503 ); the help files are checked without it" },
            { { "Tools/DB/CHM/GS.chm", "=GS_eng.chm" }, { "Tools/DB/CHM/.SHA256SUMS", "-" } } },
        // A page served with 200 OK in place of a help file does not replace the installed one.
        { "DownloadOfAPageInPlaceOfAHelpFileIsRefused", kStandard, [](const CliInstallation& i) { i.Install("Uni.chm"); },
            { "download", "key:1300", "--data-dir", "@DATA@" }, 1, { "Downloaded 0 of 1 help file" },
            { "Uni.chm: not downloaded: not a help file: the server sent text/html\n", "!warning" },
            { { "Tools/DB/CHM/Uni.chm", "installed" }, { "Tools/DB/CHM/Uni.chm.part", "-" },
                { "Tools/DB/CHM/Uni.chm.part.validator", "-" }, { "Tools/DB/CHM/.SHA256SUMS", "-" } } },
        { "DownloadOverReadOnlyTarget", kStandard, [](const CliInstallation& i) { MakeReadOnly(i.Install("GS.chm")); },
            { "download", "gs.chm", "--data-dir", "@DATA@" }, 1, {},
            { "GS.chm: not downloaded: read-only target (An error occured while opening the file" },
            { { "Tools/DB/CHM/GS.chm", "installed" } } },
        // The local file's error in the system's words, as install gives it.
        { "DownloadIntoAFolderThatIsAFile", kStandard,
            [](const CliInstallation& i) {
                // fs::remove deletes a folder only while it is empty, as CHM is in an installation
                // where nothing has been installed yet. The name is then free for the file on the
                // next line.
                fs::remove(i.Installed());
                // Opening CHM/GS.chm now fails with ENOTDIR, which is 20 on Linux: the "Error:20"
                // in the message. The file itself has to survive the attempt.
                i.Dir().Write("Tools/DB/CHM", "a file");
            },
            { "download", "key:1100", "--data-dir", "@DATA@" }, 1, {},
            { "GS.chm: not downloaded: Not a directory (An error occured while opening the file to be downloaded, "
              "Error:20)" },
            { { "Tools/DB/CHM", "a file" } } },
        { "DownloadWithoutIndexUsesTheFallback", kIndexMissing, {}, { "download", "key:1100", "--data-dir", "@DATA@" },
            0, { "Downloaded 1 of 1 help file" },
            { "warning: the index file T7HELP.IDX could not be fetched", "Response Code: 404" },
            { { "Tools/DB/CHM/GS.chm", "=GS_eng.chm" }, { "Tools/DB/CHM/T7HELP.IDX", "-" } } },
        { "DownloadAllNamesEachFailure", kStandard, {}, { "download", "--all", "--quiet", "--data-dir", "@DATA@" }, 1,
            { "!Downloaded" },
            { "Piping_eng.chm: not downloaded", "Uni.chm: not downloaded", "Uni_eng.chm: not downloaded",
                "!GS.chm:", "!Download GS.chm .." },
            { { "Tools/DB/CHM/GS.chm", "=GS_eng.chm" }, { "Tools/DB/CHM/Piping.chm", "=Piping.chm" } } },
        { "NamesLeadingOutAreNeverUsed", kLeadingOut, {}, { "install", "key:1400", "entry:14", "--data-dir", "@DATA@" },
            1, {},
            { "evil.chm: not copied: the name from the database would leave the folder",
                "entry:14: not installed: no file of entry 14" },
            { { "Tools/DB/evil.chm", "-" }, { "evil.chm", "outside" } } },
        { "DownloadOfANameLeadingOutIsRefused", kLeadingOut, {}, { "download", "14", "--data-dir", "@DATA@" }, 1,
            { "Downloaded 0 of 2 help files" },
            { "../evil.chm: not downloaded: the name from the database would leave the folder",
                "../evil_eng.chm: not downloaded", "!Download ../evil" },
            { { "Tools/DB/evil.chm", "-" }, { "Tools/DB/evil_eng.chm", "-" } } },
        { "DownloadWithoutDatabase", kStandard, {}, { "download", "11", "--data-dir", "@ROOT@/nothing" }, 3, {},
            { "no database could be opened" }, {} },

        // --- publish -------------------------------------------------------------------------
        { "PublishNeedsSourceFolderAndAddress", kStandard, {}, { "publish", "@SRC@", "--data-dir", "@DATA@" }, 2, {},
            { "publish takes a source folder, a folder to publish in and --base-url URL" }, {} },
        { "BaseUrlBelongsToPublish", kStandard, {}, { "status", "--base-url", "http://help.example/t7" }, 2, {},
            { "--base-url belongs to publish" }, {} },
        { "PublishRefusesAnAddressWorkstationsIgnore", kStandard, {},
            { "publish", "@SRC@", "@ROOT@/pub", "--base-url", "http://a/b", "--data-dir", "@DATA@" }, 2, {},
            { "--base-url http://a/b cannot be the index file's first line: workstations take a first line of 10 "
              "characters or fewer for no address" },
            { { "pub", "-" } } },
        { "PublishFromAMissingSource", kStandard, {},
            { "publish", "@ROOT@/nothing", "@ROOT@/pub", "--base-url", "http://help.example/t7", "--data-dir",
                "@DATA@" },
            4, {}, { "the source is not a folder: @ROOT@/nothing" }, { { "pub", "-" } } },
        { "PublishWithoutDatabase", kStandard, {},
            { "publish", "@SRC@", "@ROOT@/pub", "--base-url", "http://help.example/t7", "--data-dir", "@ROOT@/nothing" },
            3, {}, { "no database could be opened" }, { { "pub", "-" } } },
        { "PublishNothingOfTheCatalogue", kStandard, [](const CliInstallation& i) { i.Dir().Write("plain/x.chm", "x"); },
            { "publish", "@ROOT@/plain", "@ROOT@/pub", "--base-url", "http://help.example/t7", "--data-dir",
                "@DATA@" },
            1, {}, { "the source holds none of the catalogue's help files, and nothing was published: @ROOT@/plain" },
            { { "pub", "-" } } },
        // Text files in the source are no help files: a workstation would refuse them.
        { "PublishNamesWhatIsNoHelpFile", kStandard, RealGsEngInTheSource,
            { "publish", "@SRC@", "@ROOT@/pub/", "--base-url", "http://help.example/t7/", "--data-dir", "@DATA@" }, 1,
            { "Published @ROOT@/pub//GS_eng.chm", "Wrote @ROOT@/pub//T7HELP.IDX (first line: http://help.example/t7/)",
                "Wrote @ROOT@/pub//SHA256SUMS (2 files)", "Published 1 of 3 help files" },
            { "!warning: the address ends in '/'",
                "GS.chm: not published: not a help file: it does not begin with the help-file signature ITSF",
                "Piping.chm: not published: not a help file", "!other.chm", "!T7I10T10" },
            { { "pub/GS_eng.chm", "=GS_eng.chm" }, { "pub/GS.chm", "-" }, { "pub/other.chm", "-" },
                { "pub/T7HELP.IDX", "http://help.example/t7/\r\n" }, { "pub/SHA256SUMS", "~  GS_eng.chm\n" } } },

        // --- search: the index (in @ROOT@/cache) is brought up to date first ----------------
        { "SearchFindsAWordInEveryHelpFile", kStandard, InstallGsAndPiping, { "search", "flow", "--data-dir", "@DATA@" },
            0,
            { "GS_eng.chm::/pumps.htm\n  Pump curves \xE2\x80\x94 Getting Started\n", "the \xC2\xAB" "flow\xC2\xBB.",
                "GS_eng.chm::/valves.htm\n  Valves \xE2\x80\x94 Getting Started\n",
                "Piping.chm::/index.htm\n  Rohrleitungen \xE2\x80\x94 Rohrleitungen\n", "!\x1b[" },
            { "!Indexing", "!t7helper-cli" }, {} },
        { "SearchAllWordsAndPhrases", kStandard, InstallGsAndPiping,
            { "search", "\"check valves\"", "flo*", "--data-dir", "@DATA@" }, 0,
            { "GS_eng.chm::/valves.htm", "\xC2\xAB" "check valves\xC2\xBB", "!pumps.htm", "!Piping.chm" }, {}, {} },
        { "SearchFoldsAccents", kStandard, InstallGsAndPiping, { "search", "ENTWASSERUNG", "--data-dir", "@DATA@" }, 0,
            { "Piping.chm::/index.htm", "\xC2\xAB" "Entw\xC3\xA4sserung\xC2\xBB", "!GS_eng" }, {}, {} },
        { "SearchJson", kStandard, InstallGsAndPiping, { "search", "pump", "--json", "--data-dir", "@DATA@" }, 0,
            { "[\n  {\n    \"file\": \"GS_eng.chm\",\n    \"path\": \"/pumps.htm\",\n    \"title\": \"Pump curves\",\n"
              "    \"helpTitle\": \"Getting Started\",\n    \"snippet\": \"A centrifugal pump curve",
                "\"snippetParts\": [\n      \"A centrifugal \",\n      \"pump\",\n      \" curve shows",
                "\"rank\": -", "!Piping" },
            { "!t7helper-cli" }, {} },
        { "SearchWithoutHits", kStandard, InstallGsAndPiping, { "search", "zebra", "--data-dir", "@DATA@" }, 0,
            { "No help topic matches zebra" }, {}, {} },
        { "SearchWithoutHitsJson", kStandard, InstallGsAndPiping, { "search", "zebra", "--json", "--data-dir", "@DATA@" },
            0, { "[]\n" }, {}, {} },
        { "SearchQuiet", kStandard, InstallGsAndPiping, { "search", "zebra", "-q", "--data-dir", "@DATA@" }, 0,
            { "!No help topic" }, { "!t7helper-cli" }, {} },
        { "SearchLeavesDamagedHelpFilesOut", kStandard,
            [](const CliInstallation& i) {
                // The one readable help file. Its hits have to appear in spite of the three bad
                // neighbours, and the exit code stays 0.
                InstallHelpFile(i, "GS_eng.chm");
                // A damaged help file under a catalogue name, the first of the two that the
                // warning counts.
                InstallHelpFile(i, "random.chm", "Uni.chm");
                // Plain text under a .chm name, the second one counted. The warning does not tell
                // damage from a wrong kind of file.
                i.Install("other.chm", "not a help file");
                // A folder whose name ends like a help file's. The warning speaks of 2 files and
                // not 3, so it is passed over rather than counted as unreadable.
                i.Dir().MakeDir("Tools/DB/CHM/folder.chm");
            },
            { "search", "flow", "--data-dir", "@DATA@" }, 0, { "GS_eng.chm::/pumps.htm", "!Uni.chm::", "!other.chm::" },
            { "warning: 2 help files could not be read (damaged, or not a help file) and are left out of the search" },
            {} },
        // The index needs the installed folder alone, not the database.
        { "SearchWithoutDatabase", kStandard,
            [](const CliInstallation& i) {
                // "plain" serves as a data folder without a database. The installed folder is the
                // CHM below it, so that is all search gets to work with.
                i.Dir().MakeDir("plain/CHM");
                // The name a.chm stands in no catalogue, and the hit is still listed under it:
                // search goes by the files in the folder.
                std::filesystem::copy_file(CliHelpFileFolder().Path("GS_eng.chm"), i.Dir().Path("plain/CHM/a.chm"));
            },
            { "search", "valves", "--data-dir", "@ROOT@/plain" }, 0, { "a.chm::/valves.htm" }, {}, {} },
        { "SearchWithoutInstalledFolder", kStandard, {}, { "search", "flow", "--data-dir", "@ROOT@/nothing" }, 1, {},
            { "no help files are installed: @ROOT@/nothing/CHM is not a folder" }, {} },
        { "SearchIndexThatCannotBeMade", kStandard,
            [](const CliInstallation& i) {
                // A good help file with hits for "flow", so the failure can only come from the
                // index. The row also checks that no hit is printed.
                InstallHelpFile(i, "GS_eng.chm");
                // Runs points XDG_CACHE_HOME at this very path. With a file there the folder
                // cache/t7helper cannot be made, and the message has to name the place.
                i.Dir().Write("cache", "a file where the cache folder belongs");
            },
            { "search", "flow", "--data-dir", "@DATA@" }, 1, { "!GS_eng" },
            { "the search index could not be opened: ", "(@ROOT@/cache/t7helper/search-" }, {} },
        { "SearchNeedsWords", kStandard, {}, { "search", "--data-dir", "@DATA@" }, 2, {},
            { "search needs words to look for" }, {} },
        // --in: one help file, named as open takes it, installed or not.
        { "SearchInAnInstalledFile", kStandard, InstallGsAndPiping,
            { "search", "flow", "--in", "gs_ENG.chm", "--data-dir", "@DATA@" }, 0,
            { "GS_eng.chm::/pumps.htm\n", "GS_eng.chm::/valves.htm\n", "!Piping.chm" }, { "!t7helper-cli" }, {} },
        { "SearchInAFileElsewhere", kStandard, CopyGsElsewhere,
            { "search", "flow", "--in", "@ROOT@/elsewhere/../elsewhere/help.chm", "--data-dir", "@DATA@" }, 0,
            { "@ROOT@/elsewhere/help.chm::/pumps.htm\n  Pump curves \xE2\x80\x94 Getting Started\n",
                "@ROOT@/elsewhere/help.chm::/valves.htm\n", "!GS_eng.chm::", "!Piping.chm" },
            { "!t7helper-cli" }, {} },
        { "SearchInAFileElsewhereAsJson", kStandard, CopyGsElsewhere,
            { "search", "check", "valves", "--json", "--in", "@ROOT@/elsewhere/help.chm", "--data-dir", "@DATA@" }, 0,
            { "\"file\": \"@ROOT@/elsewhere/help.chm\",\n    \"path\": \"/valves.htm\"",
                "\"helpTitle\": \"Getting Started\"", "!/pumps.htm" },
            {}, {} },
        { "SearchInWithoutADataFolder", kStandard, CopyGsElsewhere,
            { "search", "valves", "--in", "@ROOT@/elsewhere/help.chm", "--data-dir", "@ROOT@/nothing" }, 0,
            { "@ROOT@/elsewhere/help.chm::/valves.htm" }, { "!t7helper-cli" }, {} },
        { "SearchInWhatIsNotThere", kStandard, InstallGsAndPiping,
            { "search", "flow", "--in", "nosuch.chm", "--data-dir", "@DATA@" }, 1, { "!::" },
            { "nosuch.chm: not searched: not installed in @DATA@/CHM, and no such file here" }, {} },
        { "SearchInWhatIsNoHelpFile", kStandard, [](const CliInstallation& i) { i.Install("other.chm", "text"); },
            { "search", "flow", "--in", "other.chm", "--data-dir", "@DATA@" }, 1, {},
            { "other.chm: not searched: @DATA@/CHM/other.chm is not a help file" }, {} },
        { "SearchInADamagedFile", kStandard, [](const CliInstallation& i) { InstallHelpFile(i, "random.chm"); },
            { "search", "flow", "--in", "random.chm", "--data-dir", "@DATA@" }, 1, { "!No help topic" },
            { "random.chm: not searched: @DATA@/CHM/random.chm cannot be read (damaged, or not a help file)" }, {} },
        { "SearchInBelongsToSearch", kStandard, {}, { "contents", "a.chm", "--in", "b.chm" }, 2, {},
            { "--in belongs to search" }, {} },

        // --- open: the viewer beside the program (see CliOpenTest for a present one) ------
        { "OpenWhatIsNotInstalled", kStandard, {}, { "open", "nosuch.chm", "--data-dir", "@DATA@" }, 1, {},
            { "nosuch.chm: not opened: not installed in @DATA@/CHM, and no such file here" }, {} },
        { "OpenAMissingPath", kStandard, {}, { "open", "@ROOT@/nosuch.chm" }, 1, {},
            { "@ROOT@/nosuch.chm: not opened: no such file" }, {} },
        { "OpenNamesControlsInAPathSafely", kStandard, {}, { "open", "@ROOT@/x\xE2\x81\xA6y\x9B.chm::/t.htm" }, 1,
            {}, { "@ROOT@/x?y?.chm: not opened: no such file", "!\xE2\x81\xA6", "!\x9B" }, {} },
        { "OpenWhatIsNoHelpFile", kStandard, [](const CliInstallation& i) { i.Install("GS.chm"); },
            { "open", "gs.CHM::/x.htm", "--data-dir", "@DATA@" }, 1, {},
            { "gs.CHM: not opened: @DATA@/CHM/GS.chm is not a help file" }, {} },
        { "OpenAFolder", kStandard, [](const CliInstallation& i) { i.Dir().MakeDir("Tools/DB/CHM/dir.chm"); },
            { "open", "dir.chm", "--data-dir", "@DATA@" }, 1, {}, { "dir.chm: not opened: @DATA@/CHM/dir.chm is a folder" },
            {} },
        { "OpenWithoutViewer", kCopiedProgram, [](const CliInstallation& i) { InstallHelpFile(i, "GS_eng.chm"); },
            { "open", "GS_eng.chm" }, 1, { "!Opened" },
            { "GS_eng.chm: not opened: the help viewer t7helpview was not found (it is installed beside t7helper-cli)" },
            {} },
        { "OpenTakesOneFile", kStandard, {}, { "open", "a.chm", "b.chm" }, 2, {},
            { "open takes one help file: FILE or FILE::/topic" }, {} },

        // --- contents and keywords: as the viewer's tabs show them ---------------------------
        // Topics name the installed help file by its name, a topic in another one by that
        // one's; a link to the web has none, and a bidirectional override shows as '?'.
        { "ContentsAsAnIndentedTree", kStandard, InstallBooks, { "contents", "books.CHM", "--data-dir", "@DATA@" }, 0,
            { "Introduction\tBooks.chm::/index.htm\n"
              "Pumps\n"
              "  Centrifugal pumps\tBooks.chm::/pumps/centrifugal.htm\n"
              "    Pump curves & heads\tBooks.chm::/pumps/curves.htm#head\n"
              "  Getting started\tGS_eng.chm::/pumps.htm\n"
              "Valves?evil\tBooks.chm::/valves/gate.htm\n"
              "Web site\n" },
            { "!t7helper-cli:" }, {} },
        { "ContentsAsJson", kStandard, InstallBooks, { "contents", "Books.chm", "--json", "--data-dir", "@DATA@" }, 0,
            { "[\n"
              "  {\n"
              "    \"name\": \"Introduction\",\n"
              "    \"topic\": \"Books.chm::/index.htm\",\n"
              "    \"children\": []\n"
              "  },\n"
              "  {\n"
              "    \"name\": \"Pumps\",\n"
              "    \"topic\": null,\n"
              "    \"children\": [\n"
              "      {\n"
              "        \"name\": \"Centrifugal pumps\",\n"
              "        \"topic\": \"Books.chm::/pumps/centrifugal.htm\",\n"
              "        \"children\": [\n"
              "          {\n"
              "            \"name\": \"Pump curves & heads\",\n"
              "            \"topic\": \"Books.chm::/pumps/curves.htm#head\",\n"
              "            \"children\": []\n"
              "          }\n"
              "        ]\n"
              "      },\n"
              "      {\n"
              "        \"name\": \"Getting started\",\n"
              "        \"topic\": \"GS_eng.chm::/pumps.htm\",\n"
              "        \"children\": []\n"
              "      }\n"
              "    ]\n"
              "  },\n"
              "  {\n"
              "    \"name\": \"Valves\\u202eevil\",\n"
              "    \"topic\": \"Books.chm::/valves/gate.htm\",\n"
              "    \"children\": []\n"
              "  },\n"
              "  {\n"
              "    \"name\": \"Web site\",\n"
              "    \"topic\": null,\n"
              "    \"children\": []\n"
              "  }\n"
              "]\n" },
            { "!t7helper-cli:" }, {} },
        // A help file given by its path is named by its full path; the other help file it
        // links to is found among the installed ones, as the viewer finds it.
        { "ContentsOfAPathNameItsPath", kStandard,
            [](const CliInstallation& i) {
                // The target of the link in Books.chm is installed, while Books.chm is not. The
                // topic "GS_eng.chm::/pumps.htm" can then only have been found in the installed
                // folder.
                InstallHelpFile(i, "GS_eng.chm");
                i.Dir().MakeDir("elsewhere");
                // The argument reaches this file by way of "elsewhere/../elsewhere", and the
                // output is expected to show the path with the detour removed.
                fs::copy_file(CliHelpFileFolder().Path("Books.chm"), i.Dir().Path("elsewhere/Books.chm"));
            },
            { "contents", "@ROOT@/elsewhere/../elsewhere/Books.chm", "--data-dir", "@DATA@" }, 0,
            { "Introduction\t@ROOT@/elsewhere/Books.chm::/index.htm\n",
                "  Getting started\tGS_eng.chm::/pumps.htm\n" },
            {}, {} },
        { "KeywordsAsAnIndentedTree", kStandard, InstallBooks, { "keywords", "Books.chm", "--data-dir", "@DATA@" }, 0,
            { "flow\n"
              "    Pump curves\tBooks.chm::/pumps/curves.htm\n"
              "    Gate valves\tBooks.chm::/valves/gate.htm\n"
              "  flow rate\n"
              "      flow rate\tBooks.chm::/pumps/curves.htm#rate\n"
              "gate (see also: valves)\n"
              "valves\n"
              "    valves\tBooks.chm::/valves/gate.htm\n" },
            { "!t7helper-cli:" }, {} },
        { "KeywordsAsJson", kStandard, InstallBooks, { "keywords", "Books.chm", "--json", "--data-dir", "@DATA@" }, 0,
            { "[\n"
              "  {\n"
              "    \"keyword\": \"flow\",\n"
              "    \"topics\": [\n"
              "      {\n"
              "        \"name\": \"Pump curves\",\n"
              "        \"topic\": \"Books.chm::/pumps/curves.htm\"\n"
              "      },\n"
              "      {\n"
              "        \"name\": \"Gate valves\",\n"
              "        \"topic\": \"Books.chm::/valves/gate.htm\"\n"
              "      }\n"
              "    ],\n"
              "    \"children\": [\n"
              "      {\n"
              "        \"keyword\": \"flow rate\",\n"
              "        \"topics\": [\n"
              "          {\n"
              "            \"name\": \"flow rate\",\n"
              "            \"topic\": \"Books.chm::/pumps/curves.htm#rate\"\n"
              "          }\n"
              "        ],\n"
              "        \"children\": []\n"
              "      }\n"
              "    ]\n"
              "  },\n"
              "  {\n"
              "    \"keyword\": \"gate\",\n"
              "    \"topics\": [],\n"
              "    \"seeAlso\": \"valves\",\n"
              "    \"children\": []\n"
              "  },\n"
              "  {\n"
              "    \"keyword\": \"valves\",\n"
              "    \"topics\": [\n"
              "      {\n"
              "        \"name\": \"valves\",\n"
              "        \"topic\": \"Books.chm::/valves/gate.htm\"\n"
              "      }\n"
              "    ],\n"
              "    \"children\": []\n"
              "  }\n"
              "]\n" },
            { "!t7helper-cli:" }, {} },
        // Names in the file's code page (cp1251, from its language), read as the viewer reads them.
        { "ContentsInTheFilesCodePage", kStandard, [](const CliInstallation& i) { InstallHelpFile(i, "Russian.chm"); },
            { "contents", "Russian.chm", "--data-dir", "@DATA@" }, 0,
            { "Насосы\n  Характеристика насоса\tRussian.chm::/nasos.htm\n" }, {}, {} },
        { "KeywordsInTheFilesCodePageAsJson", kStandard,
            [](const CliInstallation& i) { InstallHelpFile(i, "Russian.chm"); },
            { "keywords", "Russian.chm", "--json", "--data-dir", "@DATA@" }, 0,
            { "\"keyword\": \"напор\"", "\"name\": \"напор\"", "\"topic\": \"Russian.chm::/nasos.htm\"" }, {}, {} },
        { "ContentsOfAFileWithoutContents", kStandard, InstallBooks, { "contents", "GS_eng.chm", "--data-dir", "@DATA@" },
            0, { "!GS_eng" }, { "t7helper-cli: GS_eng.chm has no contents" }, {} },
        { "KeywordsOfAFileWithoutIndexAsJson", kStandard, InstallBooks,
            { "keywords", "GS_eng.chm", "--json", "--quiet", "--data-dir", "@DATA@" }, 0, { "[]\n" },
            { "!t7helper-cli:" }, {} },
        { "ContentsFileMissingFromTheHelpFile", kStandard, [](const CliInstallation& i) { InstallHelpFile(i, "NoToc.chm"); },
            { "contents", "NoToc.chm", "--data-dir", "@DATA@" }, 1, { "!Introduction" },
            { "NoToc.chm: not read: its contents file /toc.hhc is missing from the help file" }, {} },
        { "ContentsOfWhatIsNoHelpFile", kStandard, [](const CliInstallation& i) { i.Install("GS.chm"); },
            { "keywords", "gs.chm", "--data-dir", "@DATA@" }, 1, {},
            { "gs.chm: not read: @DATA@/CHM/GS.chm is not a help file" }, {} },
        { "ContentsOfADamagedHelpFile", kStandard, [](const CliInstallation& i) { InstallHelpFile(i, "random.chm"); },
            { "contents", "random.chm", "--data-dir", "@DATA@" }, 1, {}, { "random.chm: not read: " }, {} },
        { "ContentsOfWhatIsNotThere", kStandard, {}, { "contents", "nosuch.chm", "--data-dir", "@DATA@" }, 1, {},
            { "nosuch.chm: not read: not installed in @DATA@/CHM, and no such file here" }, {} },
        { "ContentsTakesOneFile", kStandard, {}, { "contents" }, 2, {}, { "contents takes one help file: FILE" }, {} },

        // --- extract: every file below the folder, nothing outside it ------------------------
        { "ExtractWritesEveryFileWithItsPath", kStandard, InstallBooks,
            { "extract", "Books.chm", "@ROOT@/out/new", "--data-dir", "@DATA@" }, 0,
            { "Extracted 7 of 7 files into @ROOT@/out/new\n" }, { "!t7helper-cli:" },
            { { "out/new/index.htm", "~<title>Page</title>" }, { "out/new/pumps/curves.htm", "~<p>Text.</p>" },
                { "out/new/valves/gate.htm", "~<p>Text.</p>" }, { "out/new/toc.hhc", "~Centrifugal pumps" },
                { "out/new/index.hhk", "~flow rate" }, { "out/new/_#_README_#_", "~Free Pascal" }, { "out/new/#SYSTEM", "-" },
                { "out/new/#TOPICS", "-" } } },
        // A file that is there is replaced, as hh -decompile does, unless it is read-only;
        // the others in the folder stay.
        { "ExtractReplacesFilesButReadOnlyOnes", kStandard,
            [](const CliInstallation& i) {
                // Books.chm yields 7 files when extracted; the counts in the extract rows start
                // from that.
                InstallBooks(i);
                // Stands in the way of a file that the help file holds as well, and has to be
                // replaced without a question.
                i.Dir().Write("out/index.htm", "old");
                // No file of this name comes out of the help file. It shows that the target folder
                // is not emptied first.
                i.Dir().Write("out/mine.txt", "mine");
                // The one file that cannot be replaced: 7 less 1 gives "Extracted 6 of 7", and the
                // exit code becomes 1 although the rest was written.
                MakeReadOnly(i.Dir().Write("out/pumps/curves.htm", "kept"));
            },
            { "extract", "Books.chm", "@ROOT@/out", "--data-dir", "@DATA@" }, 1,
            { "Extracted 6 of 7 files into @ROOT@/out\n" },
            { "/pumps/curves.htm: refused: @ROOT@/out/pumps/curves.htm is read-only and is not replaced" },
            { { "out/index.htm", "~<title>Page</title>" }, { "out/mine.txt", "mine" },
                { "out/pumps/curves.htm", "kept" } } },
        // Names made to leave the folder are refused and named, the rest is written; a link
        // planted in the folder is not followed.
        { "ExtractRefusesNamesThatLeaveTheFolder", kStandard,
            [](const CliInstallation& i) {
                // The folder has to exist before the run, so that a link can be put into it.
                i.Dir().MakeDir("out");
                // A real folder for the link to lead to. Without one a write through the link
                // would fail by itself, and the row would show nothing.
                i.Dir().MakeDir("outside");
                // /link/z.htm has a harmless name and would leave the folder through this link
                // alone. With the four names that are bad in themselves that makes five refusals,
                // so 2 of 7 files are written.
                fs::create_directory_symlink(i.Dir().Path("outside"), i.Dir().Path("out/link"));
            },
            { "extract", "@TEMP@/Escaping.chm", "@ROOT@/out" }, 1, { "Extracted 2 of 7 files into @ROOT@/out\n" },
            { "/../x.htm: refused: the name leads out of the folder (..)",
                "/a/../../y.htm: refused: the name leads out of the folder (..)",
                "/..\\w.htm: refused: the name leads out of the folder (..)", "/./.: refused: the name is empty",
                "/link/z.htm: refused: @ROOT@/out/link is a symbolic link, which is not followed" },
            { { "out/good.htm", "good" }, { "x.htm", "-" }, { "y.htm", "-" }, { "w.htm", "-" }, { "outside/z.htm", "-" },
                { "out/link/z.htm", "-" } } },
        { "ExtractThroughALinkAtTheFilesPlace", kStandard,
            [](const CliInstallation& i) {
                // Its content is compared after the run, so a write through the link would show.
                i.Dir().Write("outside/target", "outside");
                i.Dir().MakeDir("out");
                fs::create_symlink(i.Dir().Path("outside/target"), i.Dir().Path("out/good.htm"));
            },
            { "extract", "@TEMP@/Escaping.chm", "@ROOT@/out" }, 1, { "Extracted 2 of 7 files into @ROOT@/out\n" },
            { "/good.htm: refused: @ROOT@/out/good.htm is a symbolic link, which is not followed" },
            { { "outside/target", "outside" }, { "out/link/z.htm", "~Text." } } },
        { "ExtractIntoAFile", kStandard, InstallBooks, { "extract", "Books.chm", "@DATA@/trovent.ini/x", "--data-dir", "@DATA@" }, 1,
            { "!Extracted" }, { "Books.chm: not extracted: @DATA@/trovent.ini is not a folder" },
            { { "Tools/DB/trovent.ini", "[SYSTEM]\r\nLANG=1\r\n" } } },
        { "ExtractOfWhatIsNoHelpFile", kStandard, [](const CliInstallation& i) { i.Install("GS.chm"); },
            { "extract", "GS.chm", "@ROOT@/out", "--data-dir", "@DATA@" }, 1, {},
            { "GS.chm: not extracted: @DATA@/CHM/GS.chm is not a help file" }, { { "out", "-" } } },
        { "ExtractTakesAFileAndAFolder", kStandard, {}, { "extract", "Books.chm" }, 2, {},
            { "extract takes a help file and a folder: FILE DIR" }, {} },
    };
    return cases;
}

// Works on its own copy of the text and returns it, so the table's strings stay as they are for
// the next case. Text without a marker comes back unchanged.
std::string Expand(std::string text, const CliInstallation& installation)
{
    // The values are asked for at each call, because each case has a temporary folder of its own.
    const std::pair<const char*, std::string> names[]
        = { { "@ROOT@", installation.Root() }, { "@DATA@", installation.DataDir() }, { "@SRC@", installation.Source() },
              { "@TEMP@", CliHelpFileFolder().Path() } };
    // The names are replaced one after another over the whole text, including what an earlier one
    // put in. The folders' paths must therefore not contain one of the later markers.
    for (const auto& [name, value] : names) {
        // The search goes on behind the inserted value, so a value is not searched again for its
        // own marker and the loop ends. With "/t/DB" for @DATA@, "@DATA@/CHM" is replaced at 0,
        // becomes "/t/DB/CHM", and the search resumes at 5.
        for (std::size_t pos = 0; (pos = text.find(name, pos)) != std::string::npos; pos += value.size())
            text.replace(pos, std::strlen(name), value);
    }
    return text;
}

// Uses EXPECT_ so that one run reports each fragment that is wrong, with the stream beside it. The
// name goes into the message alone.
void ExpectFragments(const std::string& stream, const std::vector<std::string>& fragments,
    const CliInstallation& installation, const char* name)
{
    for (const std::string& fragment : fragments) {
        // The first character decides, so a row cannot ask for text that begins with '!'. A lone
        // "!" always fails, since the empty text is found in any stream; an empty fragment always
        // passes for the same reason.
        if (!fragment.empty() && fragment[0] == '!') {
            // The mark is taken off before the expansion, so an absent fragment may hold markers
            // too, as in "!C19020 @SRC@/Piping.chm".
            const std::string absent = Expand(fragment.substr(1), installation);
            EXPECT_EQ(stream.find(absent), std::string::npos) << name << " has '" << absent << "':\n" << stream;
        } else {
            const std::string present = Expand(fragment, installation);
            EXPECT_NE(stream.find(present), std::string::npos) << name << " lacks '" << present << "':\n" << stream;
        }
    }
}

// The help files the server offers (GS.chm is the English one under another name), and a
// captive portal's page in place of Uni.chm; the rest of the catalogue is 404.
void ServeHelpFiles(LoopbackServer& server)
{
    // The handler keeps a reference to the server and asks for the address when a request comes
    // in, not while it is being registered. The server therefore has to outlive its own requests.
    server.Http().Get("/t7help/index.txt", [&server](const httplib::Request&, httplib::Response& r) {
        // The first line of the index is the address the help files are fetched from; the client
        // keeps the text as T7HELP.IDX. It ends with CR LF, as the index file written by publish
        // does.
        r.set_content(server.Url("/t7help/files") + "\r\n", "text/plain");
    });
    // The pattern names the three files, so SHA256SUMS under the same address gets a 404.
    // DownloadEntry expects no warning in that case: a server without a list of checksums is a
    // normal one.
    server.Http().Get(
        R"(/t7help/files/(GS\.chm|GS_eng\.chm|Piping\.chm))", [](const httplib::Request& q, httplib::Response& r) {
            // Matches[1] is the name caught by the brackets. GS.chm is answered with the bytes of
            // GS_eng.chm, which is why the rows expect "=GS_eng.chm" for both files.
            const std::string name = q.matches[1].str() == "GS.chm" ? "GS_eng.chm" : q.matches[1].str();
            // Sent without ETag or Last-Modified, so a download has no validator to keep, and
            // outdated --server has to go by the size.
            r.set_content(ReadWholeFile(CliHelpFileFolder().Path(name)), "application/octet-stream");
        });
    server.Http().Get("/t7help/files/Uni.chm", [](const httplib::Request&, httplib::Response& r) {
        // The status stays 200, so the status cannot give the page away. The type set here is the
        // one the error message has to repeat: "the server sent text/html".
        r.set_content("<html><body>Please sign in to use this network.</body></html>", "text/html");
    });
}

// Holds no state. GoogleTest makes a new object for each row, and the server and the installation
// are locals of the test body, so no row sees what another one left.
class CliCommandTest : public ::testing::TestWithParam<CliCase>
{
};

} // namespace

// The order is fixed by what needs what: handlers before Start, Start before the addresses go into
// the settings, the settings before the installation, prepare before the child process. The files
// are compared last, when the child has ended.
TEST_P(CliCommandTest, Runs)
{
    const CliCase& c = GetParam();
    // Comes before the server and the installation are made, so a skipped case costs nothing.
    if ((c.setup & kNotAsRoot) && ::geteuid() == 0)
        GTEST_SKIP() << "root may read any file";
    // Declared before the installation and the child's run, so it is still answering while the
    // program runs and goes away after them.
    LoopbackServer server;
    ServeHelpFiles(server);
    // ServeHelpFiles does not match this path, so adding the handler here turns the 404 into a 503
    // without touching the other answers.
    if (c.setup & kListFails) {
        server.Http().Get(
            "/t7help/files/SHA256SUMS", [](const httplib::Request&, httplib::Response& r) { r.status = 503; });
    }
    server.Start();

    // The installation takes these when it is made, so each field has to be set before that.
    CliInstallationSettings settings;
    // The first bit that matches decides, so a row with both kHugeRange and kWideRange would get
    // 2147483647. Without any of them it is 13: entries 11, 12 and 13 with their six file names.
    settings.last = (c.setup & kHugeRange) ? 2147483647
        : (c.setup & kWideRange)           ? 1101
        : (c.setup & kLongName)            ? 15
        : (c.setup & kLeadingOut)          ? 14
                                           : 13;
    settings.longName = (c.setup & kLongName) != 0;
    // The bit says what is missing and the field what is there, hence the comparison with 0.
    settings.defaultSource = (c.setup & kNoDefaultSource) == 0;
    // No handler knows missing.txt, so the server answers 404 for it by itself.
    settings.indexUrl = server.Url((c.setup & kIndexMissing) ? "/t7help/missing.txt" : "/t7help/index.txt");
    // The address used when the index file cannot be had. It equals the one the index names, so a
    // download succeeds either way, and the warning tells the two apart.
    settings.baseUrl = server.Url("/t7help/files");
    const CliInstallation installation(settings);
    // A row with {} in this place has an empty std::function, and calling one throws
    // std::bad_function_call.
    if (c.prepare)
        c.prepare(installation);

    // A path put in by the build, so the program tested is the one just built and not one found
    // through PATH.
    std::string program = T7_CLI_PROGRAM;
    if (c.setup & kCopiedProgram) {
        // The program looks for DB next to itself.
        program = installation.Dir().Path("Tools/t7helper-cli");
        // The data folder is Tools/DB, so a program in Tools/ has it right beside it. That is the
        // arrangement that status reports as "next to the program".
        fs::copy_file(T7_CLI_PROGRAM, program);
        // Replaces the whole mode by read, write and execute for the owner. The copy has to be
        // executable, whatever mode the built program came with.
        fs::permissions(program, fs::perms::owner_all);
        // With the database engine's helper, which is installed beside it.
        const fs::path host = fs::path(T7_CLI_PROGRAM).parent_path() / "t7mdbhost";
        // Without the helper the copied program could not open its database, and the row expects
        // "(opened)".
        fs::copy_file(host, installation.Dir().Path("Tools/t7mdbhost"));
    }
    // Element 0 is the program to start, and the expanded arguments follow in the order of the
    // row.
    std::vector<std::string> argv = { program };
    for (const std::string& arg : c.args)
        argv.push_back(Expand(arg, installation));

    // The search index goes to the installation's own cache folder.
    const ScopedEnvironment cache("XDG_CACHE_HOME", installation.Dir().Path("cache"));
    // The child inherits the environment changed just above, so the order of the two lines
    // matters. The call returns once the program has ended, with its exit code and both streams.
    const ChildResult result = ChildProcess::Run(argv);
    // A program killed by a signal has no exit code of its own; checked apart, a crash is not
    // taken for a wrong code.
    EXPECT_EQ(result.signal, 0);
    // An EXPECT, not an ASSERT: on a wrong code the fragments and files are still compared, and
    // together they usually tell what went wrong.
    EXPECT_EQ(result.exitCode, c.exitCode) << "stdout:\n" << result.out << "stderr:\n" << result.err;
    ExpectFragments(result.out, c.out, installation, "stdout");
    ExpectFragments(result.err, c.err, installation, "stderr");
    for (const auto& [relative, expected] : c.files) {
        const std::string path = installation.Dir().Path(relative);
        // The forms are told apart by their first character, but "-" has to be the whole text.
        // This comes first because the other forms read the file.
        if (expected == "-") {
            // fs::exists follows links, so for "out/link/z.htm" it looks in the folder that the
            // planted link leads to.
            EXPECT_FALSE(fs::exists(path)) << relative;
        } else if (expected[0] == '=') {
            // Compares whole contents with the test help file, so a file cut short or a page in
            // its place does not pass.
            EXPECT_EQ(ReadWholeFile(path), ReadWholeFile(CliHelpFileFolder().Path(expected.substr(1)))) << relative;
        } else if (!expected.empty() && (expected[0] == '~' || expected[0] == '!')) {
            // For '!' a file that does not exist would hold no such text either; asking for the
            // file first keeps a missing one from counting as a pass.
            ASSERT_TRUE(fs::exists(path)) << relative;
            const std::string fragment = Expand(expected.substr(1), installation);
            const bool found = ReadWholeFile(path).find(fragment) != std::string::npos;
            // One comparison serves both marks. For '~' the text has to be found, true == true;
            // for "!HELPSOURCE" it has to be absent, false == false.
            EXPECT_EQ(found, expected[0] == '~') << relative << ": " << expected << "\n" << ReadWholeFile(path);
        } else {
            // The exact form, with line ends: "[SYSTEM]\r\nLANG=1\r\n" fails if the program has
            // added a line. An empty expected text lands here as well and asks for an empty file.
            EXPECT_EQ(ReadWholeFile(path), Expand(expected, installation)) << relative;
        }
    }
}

// The lambda gives each test its row's name, as in CommandLines/CliCommandTest.Runs/InstallEntry.
// Without it they would be numbered, and a filter would shift with each row added.
INSTANTIATE_TEST_SUITE_P(CommandLines, CliCommandTest, ::testing::ValuesIn(Cases()),
    [](const ::testing::TestParamInfo<CliCase>& info) { return std::string(info.param.name); });

// Ctrl-C while a help file arrives: the transfer stops, the installed file stays as it
// was, the bytes received stay in the side file, and the exit code says so.
TEST(CliInterruptTest, CtrlCDuringADownloadLeavesTheInstalledFile)
{
    // Guards release, which the test sets and a server thread reads. These three are declared
    // before the server, so they are destroyed after it and a handler still running has something
    // to refer to.
    std::mutex mutex;
    std::condition_variable released;
    bool release = false;
    LoopbackServer server;
    ServeHelpFiles(server);
    server.Http().Get("/stall/GS.chm", [&](const httplib::Request&, httplib::Response& r) {
        // Announces 100000 bytes, so the client knows after the first 1000 that more is to come
        // and stays in the transfer. The interrupt then surely hits a download under way.
        r.set_content_provider(
            100000, "application/octet-stream", [&](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                // The library calls the provider again with a higher offset until the length is
                // reached: offset 0 sends 1000 bytes, the next call comes with 1000 and waits.
                if (offset == 0)
                    return sink.write(std::string(1000, 'x').data(), 1000);
                // Then nothing more, until the test is over.
                std::unique_lock<std::mutex> lock(mutex);
                // The condition is checked before sleeping and after each wake-up, so a release
                // that came earlier is not missed. If an ASSERT_ leaves the test early, nobody
                // sets release, and the 20 seconds end the wait.
                released.wait_for(lock, std::chrono::seconds(20), [&] { return release; });
                // False ends the answer without the remaining 99000 bytes.
                return false;
            });
    });
    server.Start();
    CliInstallationSettings settings;
    // No handler serves it, so the program falls back to the base address on the next line, which
    // is the stalling one.
    settings.indexUrl = server.Url("/missing-index.txt");
    settings.baseUrl = server.Url("/stall");
    const CliInstallation installation(settings);
    const std::string installed = installation.Install("GS.chm");

    ChildProcess child;
    // Start returns while the program is still running, which the test needs to send a signal.
    // GS_eng.chm is asked for second, to see whether the command goes on after the interrupt.
    ASSERT_TRUE(
        child.Start({ T7_CLI_PROGRAM, "download", "GS.chm", "GS_eng.chm", "--data-dir", installation.DataDir() }));
    // The name of the side file is part of what is tested: the message has to show this very path.
    const std::string side = installed + ".part";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    std::error_code error;
    // file_size with an error code does not throw while the file is missing, but its result is
    // then not a size. The lambda turns that into 0, so that the loop goes on waiting.
    auto received = [&] {
        const std::uintmax_t size = fs::file_size(side, error);
        return error ? 0 : size;
    };
    // The signal must not be sent before the bytes are on the disk, or there would be nothing to
    // keep. The deadline lets a download that does not start fail instead of hang.
    while (received() < 1000 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Also catches the loop ending by its deadline. Exactly 1000 is right, since the server has
    // sent no more.
    ASSERT_EQ(received(), 1000u);
    // Sent to the child alone and not to a process group as a terminal would, so the test process
    // is not interrupted.
    ASSERT_EQ(::kill(child.Pid(), SIGINT), 0);
    const ChildResult result = child.Wait(20000);
    {
        // Release changes under the mutex. Without it the change could fall between the handler's
        // check and its sleep, and the wake-up would be lost.
        const std::lock_guard<std::mutex> lock(mutex);
        release = true;
    }
    // Lets the waiting handler return at once instead of using up its 20 seconds before the server
    // can shut down.
    released.notify_all();

    // 130 is 128 + 2, the shells' way of writing an end by SIGINT, signal number 2. The program
    // ends by itself with that code.
    EXPECT_EQ(result.exitCode, 130) << result.err;
    EXPECT_NE(result.err.find("interrupted: GS.chm was not downloaded; the installed file is as it was; the bytes "
                              "received are kept in "
                  + side),
        std::string::npos)
        << result.err;
    // The download writes to the side file, so the installed one still holds the text that Install
    // gave it.
    EXPECT_EQ(ReadWholeFile(installed), "installed");
    // The kept bytes are neither removed nor cut on the way out; a later run can find them.
    EXPECT_EQ(received(), 1000u);
    // The interrupt ends the command: the next file is not fetched.
    EXPECT_EQ(server.Requests("/stall/GS_eng.chm"), 0);
    EXPECT_FALSE(fs::exists(installation.Installed() + "/GS_eng.chm"));
}

// A server whose certificate is not trusted: the command line says so, not that the
// connection failed.
TEST(CliDownloadTest, ACertificateFailureIsNamedAsSuch)
{
    // Declared before the server, so the two files are still there as long as it runs.
    const TempDir certificates;
    const std::string cert = certificates.Path("cert.pem");
    const std::string key = certificates.Path("key.pem");
    if (!MakeSelfSignedCertificate(cert, key))
        GTEST_SKIP() << "openssl cannot make a certificate here";
    // Given a certificate and a key the server speaks HTTPS. The certificate is signed by itself,
    // so no authority that the client knows vouches for it.
    LoopbackServer https(cert, key);
    ASSERT_TRUE(https.IsValid());
    https.Start();
    CliInstallationSettings settings;
    // Both addresses lead to the same server, so first the index and then the help file run into
    // the certificate, and both messages can be checked in one run.
    settings.indexUrl = https.Url("/t7help/index.txt");
    settings.baseUrl = https.Url("/t7help/files");
    const CliInstallation installation(settings);

    const ChildResult result
        = ChildProcess::Run({ T7_CLI_PROGRAM, "download", "key:1100", "--data-dir", installation.DataDir() });
    EXPECT_EQ(result.exitCode, 1) << result.err;
    // The index failing is a warning and the command goes on to the base address. The reason in
    // brackets has to be the certificate, not a general failure to connect.
    EXPECT_NE(result.err.find("warning: the index file T7HELP.IDX could not be fetched (the server's certificate "
                              "was not accepted: "),
        std::string::npos)
        << result.err;
    EXPECT_NE(result.err.find("GS.chm: not downloaded: the server's certificate was not accepted: "), std::string::npos)
        << result.err;
    // 60 is libcurl's number for a peer certificate that could not be verified, and the words
    // after it are libcurl's own. They follow the plain wording as detail.
    EXPECT_NE(
        result.err.find(
            "(An error occurred connecting to the server, ERR 60: SSL peer certificate or SSH remote key was not OK)"),
        std::string::npos)
        << result.err;
    // The client breaks off during the TLS handshake, before it has sent an HTTP request, so the
    // server must not have counted one.
    EXPECT_EQ(https.AllRequests(), 0);
}

// A data folder on a read-only file system: download and install name the same failure in
// the same words.
TEST(CliDownloadTest, AReadOnlyFileSystemIsNamedAsInstallNamesIt)
{
    // 4 MB of file system in memory, enough to hold a copy of the data folder. It can be made
    // read-only without touching the disk of the test machine.
    ScopedTmpfs disk(4 * 1024 * 1024);
    if (!disk.Available())
        GTEST_SKIP() << disk.Reason();
    LoopbackServer server;
    ServeHelpFiles(server);
    server.Start();
    CliInstallationSettings settings;
    settings.indexUrl = server.Url("/t7help/index.txt");
    settings.baseUrl = server.Url("/t7help/files");
    // The installation itself stays on the normal disk, with the source that install reads from.
    // The data folder alone moves to the other file system.
    const CliInstallation installation(settings);
    const std::string data = disk.Path("DB");
    // The copy has to be made while the file system can still be written to; the next statement
    // closes it.
    fs::copy(installation.DataDir(), data, fs::copy_options::recursive);
    ASSERT_TRUE(disk.SetReadOnly(true));

    const ChildResult download = ChildProcess::Run({ T7_CLI_PROGRAM, "download", "key:1100", "--data-dir", data });
    // The same item and the same data folder as for the download, so the two messages differ only
    // by the command and the detail in brackets. The source is named outright, so install does not
    // have to search for one.
    const ChildResult install = ChildProcess::Run(
        { T7_CLI_PROGRAM, "install", "key:1100", "--data-dir", data, "--source", installation.Source() });
    EXPECT_EQ(download.exitCode, 1) << download.err;
    // The number comes from EROFS rather than being written out, so the test follows the
    // platform's value. The words before the bracket are the system's own for that error.
    EXPECT_NE(download.err.find("GS.chm: not downloaded: Read-only file system (An error occured while opening the "
                                "file to be downloaded, Error:"
                  + std::to_string(EROFS) + ")"),
        std::string::npos)
        << download.err;
    EXPECT_EQ(install.exitCode, 1) << install.err;
    // The same words after "not copied:" as the download has after "not downloaded:". In the
    // bracket stands the target's path instead of the transfer's error text.
    EXPECT_NE(
        install.err.find("GS.chm: not copied: Read-only file system (" + data + "/CHM/GS.chm)"), std::string::npos)
        << install.err;
    EXPECT_FALSE(fs::exists(data + "/CHM/GS.chm"));
}

// A base address that ends in a slash: the check asks for the file where its download
// fetches it, with one slash at the seam.
TEST(CliOutdatedTest, TheServerIsAskedAtTheAddressADownloadUses)
{
    // Read once for the handler. The installed GS.chm below is made from the same help file, so
    // the sizes agree and the answer has to be "not outdated".
    const std::string served = ReadWholeFile(CliHelpFileFolder().Path("GS_eng.chm"));
    // The handler runs on a thread of the server while the list belongs to the test, so both sides
    // lock it.
    std::mutex mutex;
    std::vector<std::string> asked;
    LoopbackServer server;
    server.Http().Get("/t7help/index.txt", [&server](const httplib::Request&, httplib::Response& r) {
        // The slash at the end is the point of the test: with "GS.chm" added it has to become
        // /t7help/files/GS.chm, not /t7help/files//GS.chm.
        r.set_content(server.Url("/t7help/files/") + "\r\n", "text/plain");
    });
    // A handler registered with Get also receives HEAD requests in this library, which then sends
    // the headers without the body. So the method has to be noted to see which one came.
    server.Http().Get("/t7help/files/GS.chm", [&](const httplib::Request& q, httplib::Response& r) {
        const std::lock_guard<std::mutex> lock(mutex);
        asked.push_back(q.method + " " + q.path);
        r.set_content(served, "application/octet-stream");
    });
    server.Start();
    CliInstallationSettings settings;
    settings.indexUrl = server.Url("/t7help/index.txt");
    // Leads nowhere, so a right answer proves that the address came from the index file and not
    // from this fallback.
    settings.baseUrl = server.Url("/t7help/missing");
    const CliInstallation installation(settings);
    InstallHelpFile(installation, "GS_eng.chm", "GS.chm");

    const ChildResult result
        = ChildProcess::Run({ T7_CLI_PROGRAM, "outdated", "--server", "--data-dir", installation.DataDir() });
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "0 of 1 installed help file outdated\n");
    const std::lock_guard<std::mutex> lock(mutex);
    // One request and no body fetched. With a doubled slash the request would not reach the
    // handler, and the list would be empty.
    EXPECT_EQ(asked, std::vector<std::string> { "HEAD /t7help/files/GS.chm" });
}

// A download keeps the validator of its answer; outdated --server asks the server with it
// (If-None-Match: a 304 answers that the file is the same, with no body sent) and names the
// file once the server has another one. A file copied in over it has no validator left, and
// is compared by its size.
TEST(CliOutdatedTest, TheServerIsAskedWithTheValidatorTheDownloadKept)
{
    // Guards both etag and asked: the test changes the one and empties the other while the
    // server's threads may be using them.
    std::mutex mutex;
    // The quotation marks belong to the value, as HTTP writes an ETag. They come back in the
    // If-None-Match header and in the expected output.
    std::string etag = "\"v1\"";
    std::vector<std::string> asked; // method and If-None-Match of each request for GS.chm
    // Only a help file may replace one.
    const std::string served = ReadWholeFile(CliHelpFileFolder().Path("GS_eng.chm"));
    LoopbackServer server;
    server.Http().Get("/t7help/index.txt", [&server](const httplib::Request&, httplib::Response& r) {
        r.set_content(server.Url("/t7help/files") + "\r\n", "text/plain");
    });
    server.Http().Get("/t7help/files/GS.chm", [&](const httplib::Request& q, httplib::Response& r) {
        const std::lock_guard<std::mutex> lock(mutex);
        // A header that was not sent reads as empty, so a request without a validator is noted as
        // "GET " or "HEAD " with the blank at its end.
        asked.push_back(q.method + " " + q.get_header_value("If-None-Match"));
        // Set ahead of the comparison, so a 304 carries the ETag as well as a full answer does.
        r.set_header("ETag", etag);
        // Plain equality is enough, since the client sends back the one value it kept. Once etag
        // is "v2", a request with "v1" gets the full answer instead of a 304.
        if (q.get_header_value("If-None-Match") == etag)
            r.status = 304;
        else
            r.set_content(served, "application/octet-stream");
    });
    server.Start();
    CliInstallationSettings settings;
    settings.indexUrl = server.Url("/t7help/index.txt");
    settings.baseUrl = server.Url("/t7help/missing");
    const CliInstallation installation(settings);
    // Takes the arguments by value, because it puts the program in front and the data folder at
    // the end. Each step below then shows just what differs.
    const auto run = [&](std::vector<std::string> args) {
        args.insert(args.begin(), T7_CLI_PROGRAM);
        args.insert(args.end(), { "--data-dir", installation.DataDir() });
        return ChildProcess::Run(args);
    };
    // Returns what was asked since the last call and leaves the list empty, so each step sees its
    // own requests. The lock ends with the call; holding it during a run would block the handler.
    const auto take = [&] {
        const std::lock_guard<std::mutex> lock(mutex);
        return std::exchange(asked, {});
    };

    ChildResult result = run({ "download", "key:1100" });
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // The first download has no validator to send, so it is a plain GET, and no HEAD goes before
    // it.
    EXPECT_EQ(take(), std::vector<std::string> { "GET " });
    // The kept line starts with the name and the size, parted by tabs. The size ties the validator
    // to the file it was received with.
    EXPECT_NE(ReadWholeFile(installation.Installed() + "/.t7helper-validators")
                  .find("GS.chm\t" + std::to_string(served.size()) + "\t"),
        std::string::npos);

    result = run({ "outdated", "--server" });
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "0 of 1 installed help file outdated\n");
    // The kept "v1" still matches, the server answers 304, and that alone makes the file up to
    // date.
    EXPECT_EQ(take(), std::vector<std::string> { "HEAD \"v1\"" });

    {
        // Stands for a new file on the server. The bytes served stay the same, so a comparison by
        // size would miss the change and the validator has to find it.
        const std::lock_guard<std::mutex> lock(mutex);
        etag = "\"v2\"";
    }
    result = run({ "outdated", "--server" });
    EXPECT_EQ(result.exitCode, 5) << result.err;
    EXPECT_EQ(result.out,
        "GS.chm  changed on the server since it was downloaded: \"v2\", downloaded \"v1\"\n"
        "1 of 1 installed help file outdated\n");
    // Again "v1": the check before did not overwrite what the download kept. If it did, a second
    // outdated would call the file current without a download.
    EXPECT_EQ(take(), std::vector<std::string> { "HEAD \"v1\"" });
    // The same question a second time with the same answer, now for the JSON form: both validators
    // appear under their own names.
    result = run({ "outdated", "--server", "--json" });
    EXPECT_EQ(result.exitCode, 5) << result.err;
    EXPECT_NE(result.out.find("\"reason\": \"changed\""), std::string::npos) << result.out;
    // Three layers of quoting: the value is "v2" with its marks, JSON writes them as \", and the
    // C++ literal escapes that again.
    EXPECT_NE(result.out.find("\"etag\": \"\\\"v2\\\"\""), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("\"downloadValidator\": \"\\\"v1\\\"\""), std::string::npos) << result.out;
    // Drops the request of the JSON run; left in the list it would spoil the check after the
    // install.
    take();

    // Copied in from the source (of the same size): no validator, so the size decides.
    installation.Dir().Write("src/GS.chm", served);
    // Replaces the downloaded file by one of the same bytes from the source. Exit code 0 is needed
    // first, or the next step would still look at the downloaded file.
    result = run({ "install", "key:1100" });
    ASSERT_EQ(result.exitCode, 0) << result.err;
    result = run({ "outdated", "--server" });
    EXPECT_EQ(result.exitCode, 0) << result.err;
    // No If-None-Match although a "v1" had been kept: the validator belonged to the download, not
    // to the file copied over it. The sizes agree, so the exit code is 0 even though the server's
    // ETag is "v2".
    EXPECT_EQ(take(), std::vector<std::string> { "HEAD " });
    EXPECT_EQ(ReadWholeFile(installation.Installed() + "/GS.chm"), served);
}

// Ctrl-C while one large help file is copied: the copy stops between two blocks, the
// installed file stays as it was and no temporary copy is left.
TEST(CliInterruptTest, CtrlCDuringALongCopyLeavesTheInstalledFile)
{
    CliInstallationSettings settings;
    const CliInstallation installation(settings);
    // 4 << 20 is 4194304 bytes, far more than one block, so there is a place between two blocks
    // where the copy can stop.
    const std::string source = installation.Dir().Write("src/GS.chm", std::string(4 << 20, 's'));
    const std::string installed = installation.Install("GS.chm");

    // The first read of the source waits until the child has its Ctrl-C.
    std::atomic<pid_t> pid { -1 };
    // Set up before the child starts, so the child's first read of the source cannot slip past it.
    // Holding that read back fixes the moment of the interrupt without any sleep.
    FaultOnFirstRead fault(source, [&pid] { ::kill(pid.load(), SIGINT); });
    if (!fault.Available())
        GTEST_SKIP() << "fanotify permission events need root";
    ChildProcess child;
    // Two files are asked for, so that "0 files copied" covers both the one under way and the one
    // not yet begun.
    ASSERT_TRUE(
        child.Start({ T7_CLI_PROGRAM, "install", "key:1100", "key:1101", "--data-dir", installation.DataDir() }));
    pid = child.Pid();
    const ChildResult result = child.Wait(20000);
    EXPECT_TRUE(fault.Stop());

    EXPECT_EQ(result.exitCode, 130) << result.out << result.err;
    EXPECT_NE(
        result.err.find("interrupted: 0 files copied; the files not yet copied are as they were"), std::string::npos)
        << result.err;
    // The interrupted file is not reported as a failed copy as well; the one line about the
    // interrupt covers it.
    EXPECT_EQ(result.err.find("GS.chm: not copied"), std::string::npos) << result.err;
    EXPECT_EQ(ReadWholeFile(installed), "installed");
    // The exact list shows two things at once: no .t7copy- file was left, and GS_eng.chm, second
    // in line, was not copied.
    EXPECT_EQ(FolderEntries(installation.Installed()), std::vector<std::string> { "GS.chm" });
}

// Ctrl-C before an extract has written anything: it writes nothing more and says so.
TEST(CliInterruptTest, CtrlCStopsAnExtract)
{
    CliInstallationSettings settings;
    const CliInstallation installation(settings);
    const std::string help = InstallHelpFile(installation, "Books.chm");
    std::atomic<pid_t> pid { -1 };
    // Watches the help file itself, which has to be read before anything can be extracted. The
    // signal therefore comes ahead of the first file written.
    FaultOnFirstRead fault(help, [&pid] { ::kill(pid.load(), SIGINT); });
    if (!fault.Available())
        GTEST_SKIP() << "fanotify permission events need root";
    ChildProcess child;
    const std::string out = installation.Dir().Path("out");
    ASSERT_TRUE(child.Start({ T7_CLI_PROGRAM, "extract", "Books.chm", out, "--data-dir", installation.DataDir() }));
    pid = child.Pid();
    const ChildResult result = child.Wait(20000);
    EXPECT_TRUE(fault.Stop());

    EXPECT_EQ(result.exitCode, 130) << result.out << result.err;
    // The total of 7 is known although nothing was written, so the list of files in the help file
    // is still read to its end before the interrupt takes effect.
    EXPECT_NE(
        result.err.find("interrupted: 0 files of 7 extracted, each of them whole; the rest are not"), std::string::npos)
        << result.err;
    // The closing line "Extracted ... of ..." must not appear on stdout, where a script would take
    // it for a finished run.
    EXPECT_EQ(result.out, "");
    EXPECT_TRUE(FolderEntries(out).empty());
}

// Ctrl-C while a catalogue range that runs to the bound is listed (a walk of minutes):
// the first one is acted on.
TEST(CliInterruptTest, CtrlCDuringALongListingIsActedOnAtOnce)
{
    CliInstallationSettings settings;
    // 11 + 100000 - 1 = 100010, so entries 11 to 100010 are exactly 100000. That is the most the
    // program still walks; one entry more and it would refuse the range, and there would be no
    // long run to interrupt.
    settings.last = 11 + 100000 - 1;
    const CliInstallation installation(settings);
    ChildProcess child;
    ASSERT_TRUE(child.Start({ T7_CLI_PROGRAM, "list", "--data-dir", installation.DataDir() }));
    // Its database engine runs once the program is under way (and its handler in place).
    const std::string children
        = "/proc/" + std::to_string(child.Pid()) + "/task/" + std::to_string(child.Pid()) + "/children";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Linux lists the child's own children in this file, and it stays empty until the database
    // helper has been started. A signal sent earlier could meet a program without its handler and
    // simply kill it.
    while (ReadWholeFile(children).empty() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(::kill(child.Pid(), SIGINT), 0);
    const ChildResult result = child.Wait(20000);

    // With the handler in place the program ends by itself. Were it killed by the signal, this
    // would be SIGINT's number and there would be no message.
    EXPECT_EQ(result.signal, 0);
    EXPECT_EQ(result.exitCode, 130) << result.err;
    // The listing is dropped as a whole, and the message says so, instead of a part being printed
    // that looks complete.
    EXPECT_NE(result.err.find("interrupted: nothing was listed"), std::string::npos) << result.err;
}

// As the first process of a container the program is process 1: its database engine's
// helper, whose parent it is, must still serve it.
TEST(CliProcessOneTest, TheDatabaseOpensWhenTheProgramIsProcessOne)
{
    // Making a PID namespace is reserved to root here, and the test borrows the system's unshare
    // for it.
    if (::geteuid() != 0 || !fs::exists("/usr/bin/unshare"))
        GTEST_SKIP() << "a PID namespace of its own needs root and unshare";
    CliInstallationSettings settings;
    const CliInstallation installation(settings);

    // --fork is what makes the program process 1: without it unshare would run the program in the
    // old namespace and just its children would land in the new one. unshare passes on the exit
    // code of the program it started.
    const ChildResult result = ChildProcess::Run(
        { "/usr/bin/unshare", "--pid", "--fork", T7_CLI_PROGRAM, "status", "--data-dir", installation.DataDir() });
    EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
    // The exit code alone could hide the cause; this line shows that the helper answered and the
    // database was opened.
    EXPECT_NE(result.out.find("TRVT_T7MGR.mdb (opened)"), std::string::npos) << result.out;
}

// A publication as a company serves it: publish writes the folder, nginx serves it, and a
// workstation downloads through it, its files checked against the published list. A file
// changed on the server afterwards, a help file but not the one listed, is refused and the
// installed one stays; publishing again mends the folder.
TEST(CliPublishTest, APublicationServedByNginxIsDownloadedThroughIt)
{
    // Declared before nginx, which serves it, so the folder outlives the server.
    TempDir www;
    NginxServer nginx(www.Path());
    START_NGINX_OR_SKIP(nginx);
    CliInstallationSettings settings;
    settings.indexUrl = nginx.Url("/pub/T7HELP.IDX");
    // Nothing is served there. The downloads can succeed only through the address that publish
    // wrote into the index file.
    settings.baseUrl = nginx.Url("/nothing-here");
    const CliInstallation installation(settings);
    // The installation's source holds text files, which publish refuses. They are replaced by real
    // help files, with GS.chm getting the bytes of GS_eng.chm.
    for (const auto& [fixture, name] :
        { std::pair { "GS_eng.chm", "GS.chm" }, { "GS_eng.chm", "GS_eng.chm" }, { "Piping.chm", "Piping.chm" } }) {
        fs::copy_file(CliHelpFileFolder().Path(fixture), installation.Source() + "/" + name,
            fs::copy_options::overwrite_existing);
    }
    // Kept as a variable because it runs twice, the second time to mend the folder. The base URL
    // ends in /pub, the same folder that the index address above points into.
    const std::vector<std::string> publish = { T7_CLI_PROGRAM, "publish", installation.Source(), www.Path("pub"),
        "--base-url", nginx.Url("/pub"), "--data-dir", installation.DataDir() };
    ChildResult result = ChildProcess::Run(publish);
    ASSERT_EQ(result.exitCode, 0) << result.out << result.err;
    // One more than the three help files, as in PublishNamesWhatIsNoHelpFile, where one published
    // help file gives "(2 files)".
    EXPECT_NE(result.out.find("Wrote " + www.Path("pub/SHA256SUMS") + " (4 files)"), std::string::npos) << result.out;

    // The keys of GS.chm, GS_eng.chm and Piping.chm. The same command runs three times below,
    // against the folder as published, changed and mended.
    const std::vector<std::string> download
        = { T7_CLI_PROGRAM, "download", "key:1100", "key:1101", "key:1200", "--data-dir", installation.DataDir() };
    result = ChildProcess::Run(download);
    EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
    EXPECT_NE(result.out.find("Downloaded 3 of 3 help files"), std::string::npos) << result.out;
    EXPECT_EQ(
        ReadWholeFile(installation.Installed() + "/Piping.chm"), ReadWholeFile(CliHelpFileFolder().Path("Piping.chm")));
    EXPECT_EQ(
        ReadWholeFile(installation.Installed() + "/GS.chm"), ReadWholeFile(CliHelpFileFolder().Path("GS_eng.chm")));
    // Five are expected: the index, the list of checksums and three help files. More would mean
    // that something was fetched twice or asked for in vain.
    const std::vector<NginxRequest> requests = nginx.Requests(5);
    // An ASSERT, since the next lines index into the list.
    ASSERT_EQ(requests.size(), 5u);
    // The index has to come first because it holds the address for everything after it, and the
    // list second because the files are checked against it.
    EXPECT_EQ(requests[0].strPath, "/pub/T7HELP.IDX");
    EXPECT_EQ(requests[1].strPath, "/pub/SHA256SUMS");
    for (const NginxRequest& request : requests)
        EXPECT_EQ(request.status, 200) << request.strPath;

    // Another help file in place of the published one.
    fs::copy_file(
        CliHelpFileFolder().Path("GS_eng.chm"), www.Path("pub/Piping.chm"), fs::copy_options::overwrite_existing);
    // The exit code is 1 although two of the three files are still good: one refused file is
    // enough.
    result = ChildProcess::Run(download);
    EXPECT_EQ(result.exitCode, 1) << result.out << result.err;
    // The file put in place is a real help file and passes the check of its kind, so the checksum
    // alone can catch it. The message goes on with the sum that was found.
    EXPECT_NE(result.err.find("Piping.chm: not downloaded: not the file the server lists: its SHA-256 is "),
        std::string::npos)
        << result.err;
    // The installed file is the one from the first download, so the bytes refused never replaced
    // it.
    EXPECT_EQ(
        ReadWholeFile(installation.Installed() + "/Piping.chm"), ReadWholeFile(CliHelpFileFolder().Path("Piping.chm")));

    // Publishing copies Piping.chm from the source again, over the changed one, and the file and
    // its listed checksum agree once more.
    result = ChildProcess::Run(publish);
    ASSERT_EQ(result.exitCode, 0) << result.out << result.err;
    // The same download as before, now with 0: the refusal left nothing behind that would stand in
    // the way of a good file.
    result = ChildProcess::Run(download);
    EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
}
