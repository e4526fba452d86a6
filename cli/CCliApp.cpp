/*
 * Runs one invocation of the command line and turns its outcome into an exit code. Run parses the
 * arguments into m_options, answers --help and --version at once, checks the requested language
 * against the database, then finds the command's row in kCommands and runs the object that row
 * makes. The same table supplies the help text, so a row both makes a command reachable and
 * documents it. Commands get the CCliApp itself and read options, session, streams and the
 * interrupt flag through it, which is why parsing has to come first.
 */
#include "CCliApp.h"

#include "CContentsCommand.h"
#include "CDownloadCommand.h"
#include "CExtractCommand.h"
#include "CInstallCommand.h"
#include "CKeywordsCommand.h"
#include "CListCommand.h"
#include "COpenCommand.h"
#include "COutdatedCommand.h"
#include "CPublishCommand.h"
#include "CRemoveCommand.h"
#include "CSearchCommand.h"
#include "CStatusCommand.h"
#include "CUpdateCommand.h"
#include "DatabaseLanguages.h"
#include "TerminalText.h"
#include "core/app/InstallationPaths.h"
#include "core/data/CADODatabase.h"

#include <memory>

#ifndef T7_VERSION
// Has to be a string literal, since VersionText joins it to a std::string; a build that defines
// none reports "t7helper-cli 0".
#define T7_VERSION "0"
#endif

namespace {

// Gives each command class a factory of one and the same signature, returning the base pointer, so
// that their addresses fit the make field of CommandEntry.
template <class Command> std::unique_ptr<CCliCommand> Make(CCliApp& app)
{
    return std::make_unique<Command>(app);
}

// Ties a parsed command to its help and its factory. The table holds a function instead of an
// object, so only the command that was asked for is ever constructed.
struct CommandEntry
{
    CliCommand command;
    // Points at the class's own kHelp; HelpText takes its commands and options parts from here in
    // separate passes.
    const CliCommandHelp* help;
    std::unique_ptr<CCliCommand> (*make)(CCliApp&);
};

// In the order of --help.
const CommandEntry kCommands[] = {
    { CliCommand::Status, &CStatusCommand::kHelp, &Make<CStatusCommand> },
    { CliCommand::List, &CListCommand::kHelp, &Make<CListCommand> },
    { CliCommand::Install, &CInstallCommand::kHelp, &Make<CInstallCommand> },
    { CliCommand::Download, &CDownloadCommand::kHelp, &Make<CDownloadCommand> },
    { CliCommand::Remove, &CRemoveCommand::kHelp, &Make<CRemoveCommand> },
    { CliCommand::Update, &CUpdateCommand::kHelp, &Make<CUpdateCommand> },
    { CliCommand::Outdated, &COutdatedCommand::kHelp, &Make<COutdatedCommand> },
    { CliCommand::Search, &CSearchCommand::kHelp, &Make<CSearchCommand> },
    { CliCommand::Open, &COpenCommand::kHelp, &Make<COpenCommand> },
    { CliCommand::Contents, &CContentsCommand::kHelp, &Make<CContentsCommand> },
    { CliCommand::Keywords, &CKeywordsCommand::kHelp, &Make<CKeywordsCommand> },
    { CliCommand::Extract, &CExtractCommand::kHelp, &Make<CExtractCommand> },
    { CliCommand::Publish, &CPublishCommand::kHelp, &Make<CPublishCommand> },
};

// Ends right after "Commands:" and its line break, because HelpText appends the commands' own
// lines directly to it.
constexpr const char* kHelpHead = R"(Usage: t7helper-cli [options] <command> [items]

Installs, lists, removes, searches and opens the T7 suite's help files (.chm) as T7Helper
does, from a terminal or a script, and reads a help file's contents, index and files. It finds
the data folder, the database, the language and the help-file source as T7Helper does.

Commands:
)";

// The line break straight after the opening parenthesis belongs to the text and sets this part off
// from the command list before it.
constexpr const char* kHelpItemsAndOptions = R"(
Items:
  N           an entry (both variants) when N lies in the catalogue's range, or
              a key N*100+V (V: 0 or 1 for a variant, 99 for both) of an entry in the range.
              A number that is both is refused as ambiguous: write entry:N or key:K.
  entry:N     the entry N          key:K     the key K
  NAME        a help-file name (T7I10T10_eng.chm) or an entry's name, ignoring case; file
              names are looked for first. A name that fits several entries is refused.
  An unknown or ambiguous item is a usage error, and nothing is done. An entry stands for
  its variants present where the command takes them from (the source for install, the
  installed folder for remove; it fails when there is none); download fetches both.

Options:
  --data-dir DIR   the data folder, instead of the search
  --source DIR     the help-file source, instead of the search; used as given (no marker
                   test) and never remembered. In list, --source without a folder picks
                   the source view, and --source DIR shows what DIR offers.
  --lang N         the language of the database's texts for this run (never written); one
                   the database holds, else a usage error that names them
  --quiet, -q      no progress and no lines for what went well; failures are still named
)";

// After the options of single commands.
constexpr const char* kHelpTail
    = R"(  --json           status, list, search, contents, keywords and outdated as JSON (the
                   README describes the fields)
  --help, -h       this text
  --version        the version

The source search is T7Helper's: it may write DIR/HELPSOURCE and T7HELPER/CD<n> in
trovent.ini as T7Helper does; a trovent.ini that is a symbolic link is read but never
written through (a warning names what is then not remembered). Nothing else is written to
trovent.ini. Copies and downloads
replace a file only once the new one is complete; a read-only installed file is not
replaced. Messages about help files use the database's texts where T7Helper shows one.

The search index is a cache in $XDG_CACHE_HOME/t7helper (else ~/.cache/t7helper), one
per installed folder; a help file that cannot be read is left out with a warning.

Exit codes:
  0    all done; for search: the search ran, with hits or without
  1    some item failed (each failure is named on stderr with its reason); for search
       and open: the command failed (no index, no such help file, no viewer, ...)
  2    usage error, also an unknown or ambiguous item, or a --lang the database has no
       texts in
  3    no database could be opened (status and list print what they know first), or
       it failed while status or list read it
  4    no help-file source, for a command that needs one (install, update, list --source,
       outdated without --server)
  5    outdated: some installed help files are outdated (and none failed to be compared)
  130  interrupted (Ctrl-C or SIGTERM): work stops at once; the copies in progress are
       dropped and a download in progress stops, both leaving the installed file as it
       was (a download keeps the bytes received in <file>.part for the next one to resume)
)";

} // namespace

// The streams and the flag are kept as references, so all three must outlive this object.
CCliApp::CCliApp(std::ostream& out, std::ostream& err, const std::atomic<bool>& interrupt)
    : m_out(out)
    , m_err(err)
    , m_interrupt(interrupt)
{
}

// To be called before Run, as commands ask for these values while they run; until then the error
// stream counts as no terminal and the width is 0.
void CCliApp::SetTerminal(bool terminal, std::size_t width)
{
    m_bTerminal = terminal;
    m_nWidth = width;
}

std::string CCliApp::VersionText()
{
    return std::string(kProgram) + " " + T7_VERSION + "\n";
}

// Walks the table twice, because the commands' lines and their options stand in different sections
// with the general text between them.
std::string CCliApp::HelpText()
{
    std::string text = kHelpHead;
    for (const CommandEntry& entry : kCommands)
        text += entry.help->commands;
    text += kHelpItemsAndOptions;
    for (const CommandEntry& entry : kCommands)
        text += entry.help->options;
    return text + kHelpTail;
}

// Static and given its stream, so it can also report where no CCliApp exists. Only the message
// goes through TerminalSafe, as it may carry arguments or paths; the program name is a constant.
void CCliApp::WriteMessage(std::ostream& err, const std::string& message)
{
    err << kProgram << ": " << TerminalSafe(message) << '\n';
}

int CCliApp::Run(const std::vector<std::string>& args)
{
    // A parse error wins over everything else, even a --help in the same arguments.
    if (!m_options.Parse(args)) {
        WriteMessage(m_err, m_options.GetError());
        m_err << "Try 't7helper-cli --help'.\n";
        return kExitUsage;
    }
    // Help and version are answered before the language check, so they work without a data folder
    // or a database.
    if (m_options.m_bHelp) {
        m_out << HelpText();
        return kExitOk;
    }
    if (m_options.m_bVersion) {
        m_out << VersionText();
        return kExitOk;
    }
    // IsLanguageHeld has already written the message, so only the exit code is left to give.
    if (!IsLanguageHeld())
        return kExitUsage;
    for (const CommandEntry& entry : kCommands) {
        // The temporary command lives until its Run has returned the exit code, and is destroyed
        // before this function ends.
        if (entry.command == m_options.m_command)
            return entry.make(*this)->Run();
    }
    // Reached only when the parsed command has no row in kCommands; a new CliCommand value needs
    // one there to run.
    return kExitUsage;
}

bool CCliApp::IsLanguageHeld()
{
    if (!m_options.m_nLanguage)
        return true;
    // The database the command would open, read for its columns alone. One that cannot be
    // opened leaves the verdict to the command, which names that failure.
    const std::string dataDir = m_options.m_strDataDir ? *m_options.m_strDataDir : FindDataFolder();
    const std::string path = GetDatabasePath(dataDir);
    CADODatabase database;
    // True means "no objection" here, not that the language was found.
    if (!database.OpenFile(path))
        return true;
    const std::optional<int> count = CountDatabaseLanguages(database);
    // Closed ahead of the verdict, so neither outcome leaves this check's connection open while a
    // command runs.
    database.Close();
    const int language = *m_options.m_nLanguage;
    // Languages count from 0, so a database with 2 of them accepts 0 and 1, and --lang 2 is
    // refused with "languages 0 to 1". A count that is missing or not positive proves nothing
    // against the language, and the command goes ahead.
    if (!count || *count <= 0 || language < *count)
        return true;
    const std::string held = *count == 1 ? "language 0 alone" : "languages 0 to " + std::to_string(*count - 1);
    WriteMessage(m_err,
        "--lang " + std::to_string(language) + ": the database has no texts in language " + std::to_string(language)
            + "; it holds " + held + " (" + path + ")");
    return false;
}
