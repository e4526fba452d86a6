#pragma once

// The base of t7helper-cli's commands: one object per run, made by the dispatcher for the
// command of the line. It hands each command the app's options, session and streams under
// short names, and the steps several commands share: the database, the items, the source,
// the messages and the count of failures that makes the exit code. Each command's lines of
// --help stand beside it, in its kHelp.

#include "CCliApp.h"

#include <atomic>
#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

struct HelpItem;

// A command's part of --help: its lines under "Commands:", and the lines of the options
// that belong to it alone, under "Options:".
struct CliCommandHelp
{
    const char* commands;
    const char* options = "";
};

class CCliCommand
{
public:
    explicit CCliCommand(CCliApp& app);
    CCliCommand(const CCliCommand&) = delete;
    CCliCommand& operator=(const CCliCommand&) = delete;
    virtual ~CCliCommand() = default;

    // The exit code.
    virtual int Run() = 0;

    // "1 file", "2 files".
    static std::string Plural(std::size_t count, const char* word);

protected:
    static constexpr int kExitOk = CCliApp::kExitOk;
    static constexpr int kExitFailed = CCliApp::kExitFailed;
    static constexpr int kExitUsage = CCliApp::kExitUsage;
    static constexpr int kExitNoDatabase = CCliApp::kExitNoDatabase;
    static constexpr int kExitNoSource = CCliApp::kExitNoSource;
    static constexpr int kExitOutdated = CCliApp::kExitOutdated;
    static constexpr int kExitInterrupted = CCliApp::kExitInterrupted;
    static constexpr const char* kProgram = CCliApp::kProgram;

    // Texts of the database the window shows in the same places.
    static constexpr int kTextNoHelpFiles = 19010;

    // Data folder and database; false (after the message) when the database is closed.
    bool OpenDatabase();
    // "no database could be opened: <path> (<the engine's report>)".
    void NoDatabase();
    // The database, then the items of the command line: kExitOk, else the exit code after
    // the message (no database, an unknown item, an interrupt). With --all, allEntries
    // gives every entry of the catalogue; otherwise the command takes a folder's listing
    // and items stays empty.
    int OpenItems(std::vector<HelpItem>& items, bool allEntries = false);
    // Warns when the catalogue's range is beyond the bound of its walks.
    void WarnAboutRange();
    // The help-file source, searched as the window searches (or --source); names the keys the
    // search could not remember because the configuration file is a symbolic link.
    void SearchSource();
    // The same; false (after the message) when there is none.
    bool FindSource();
    int Interrupted(const std::string& what);
    // The database failed during a walk of the catalogue; names it with its report.
    int DatabaseBroke(const std::string& report);
    int Finish(std::size_t done, std::size_t total, const std::string& verb);
    // The window's text for an empty side, with the folder.
    void NoHelpFilesIn(const std::string& folder);
    // kExitFailed once a failure was named, else kExitOk.
    int ExitCode() const { return m_nFailures == 0 ? kExitOk : kExitFailed; }
    // A help file named on the command line: an installed help file's name (ignoring case),
    // else a path. Its full path, or empty after naming the failure as "file: failed: why"
    // (failed: "not opened", "not read", ...).
    std::string LocateHelpFile(const std::string& file, const std::string& failed);

    // Every line goes to the terminal made safe: they hold names from the disk, the
    // database and servers. Line is quiet with --quiet; a failure counts for the exit code.
    void Failure(const std::string& what, const std::string& reason);
    void Warning(const std::string& message);
    void Error(const std::string& message);
    void Line(const std::string& text);

    const CCliOptions& m_options;
    CCliSession& m_session;
    std::ostream& m_out;
    std::ostream& m_err;
    const std::atomic<bool>& m_interrupt;
    const bool m_bTerminal;
    const bool m_bOutTerminal;
    const std::size_t m_nWidth;

private:
    int m_nFailures = 0;
};
