#pragma once

// The commands of t7helper-cli: each one finds the installation as the window does, calls
// the same core operations, prints what it did and answers with an exit code. Unlike the
// window, every failure is named on the error stream, so that a script knows.

#include "CCliOptions.h"
#include "CCliSession.h"
#include "core/catalogue/HelpFileOperations.h"

#include <atomic>
#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

struct CliStatus;
struct HelpItem;

class CCliApp final
{
public:
    static constexpr int kExitOk = 0;
    static constexpr int kExitFailed = 1;
    static constexpr int kExitUsage = 2;
    static constexpr int kExitNoDatabase = 3;
    static constexpr int kExitNoSource = 4;
    static constexpr int kExitInterrupted = 130;

    // interrupt: set (by a signal) to stop at the next safe point.
    CCliApp(std::ostream& out, std::ostream& err, const std::atomic<bool>& interrupt);
    CCliApp(const CCliApp&) = delete;
    CCliApp& operator=(const CCliApp&) = delete;

    // Whether the error stream is a terminal (the progress line is then rewritten in
    // place), and its width.
    void SetTerminal(bool terminal, std::size_t width);
    // Whether the output stream is a terminal (search then shows its hits in bold).
    void SetOutputTerminal(bool terminal) { m_bOutTerminal = terminal; }

    // args without the program name.
    int Run(const std::vector<std::string>& args);

    static std::string HelpText();
    static std::string VersionText();

private:
    int Status();
    int List();
    int Install();
    int Download();
    int Remove();
    int Update();
    int Search();
    int Open();

    // status: the figures (kExitOk, else the exit code after the message), then one form.
    int GatherStatus(CliStatus& status);
    void PrintStatusText(const CliStatus& status);
    void PrintStatusJson(const CliStatus& status);

    // Data folder and database; false (after the message) when the database is closed.
    bool OpenDatabase();
    // The items of the command line: kExitOk, else the exit code after the message (an
    // unknown item, an interrupt).
    int ResolveItems(std::vector<HelpItem>& items);
    // Warns when the catalogue's range is beyond the bound of its walks.
    void WarnAboutRange();
    // The help-file source; false (after the message) when there is none.
    bool FindSource();
    int Interrupted(const std::string& what);
    // The database failed during a walk of the catalogue; names it with its report.
    int DatabaseBroke(const std::string& report);
    int Finish(std::size_t done, std::size_t total, const std::string& verb);

    enum class FileOp {
        Copy, // from the source into the installed folder
        Delete, // from the installed folder
    };
    // Install or remove of the items: each key once, in the order given.
    int RunOnItems(const std::vector<HelpItem>& items, FileOp op);
    // Names each failure (and each removed file); returns how many went well.
    std::size_t Tally(const std::vector<HelpFileResult>& results, FileOp op);
    // A run over a folder's listing (install --all, update) with its progress line: copy is
    // CopyAllFromSource or UpdateInstalledFromSource; folder is named when it lists nothing.
    using FolderCopy = decltype(&::CopyAllFromSource);
    int CopyRun(FolderCopy copy, const std::string& source, const std::string& installed, const std::string& folder,
        const std::string& verb);
    void NoHelpFilesIn(const std::string& folder);

    // Every line goes to the terminal made safe (TerminalSafe): they hold names from the
    // disk, the database and servers.
    void Failure(const std::string& what, const std::string& reason);
    void Warning(const std::string& message);
    void Error(const std::string& message);
    void Line(const std::string& text);
    void ShowCopyProgress(const std::string& sourcePath);
    std::string CopyFailureReason(const HelpFileResult& result) const;
    static std::string DeleteFailureReason(const HelpFileResult& result);

    std::ostream& m_out;
    std::ostream& m_err;
    const std::atomic<bool>& m_interrupt;
    bool m_bTerminal = false;
    bool m_bOutTerminal = false;
    std::size_t m_nWidth = 0;
    CCliOptions m_options;
    CCliSession m_session;
    int m_nFailures = 0;
};
