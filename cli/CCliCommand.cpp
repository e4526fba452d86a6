/*
 * Carries the steps that the commands share, so that a command's Run can stay short. A command
 * first gets what it needs through OpenDatabase, OpenItems or FindSource, which print their own
 * message when they fail, and then reports its work through Line, Failure and Finish. Line writes
 * to the output stream and obeys --quiet, while errors and warnings go to the error stream without
 * that test. Failures are counted in the object, and that count decides the exit code at the end.
 */
#include "CCliCommand.h"

#include "CHelpItemResolver.h"
#include "TerminalText.h"
#include "core/app/HelpViewerLaunch.h"
#include "core/catalogue/CHelpCatalogue.h"
#include "platform/Platform.h"

// The options, session, streams and interrupt flag are held by reference, so what the app returned
// must outlive the command. The terminal flags and the width are copies and do not follow a later
// change.
CCliCommand::CCliCommand(CCliApp& app)
    : m_options(app.Options())
    , m_session(app.Session())
    , m_out(app.Out())
    , m_err(app.Err())
    , m_interrupt(app.Interrupt())
    , m_bTerminal(app.IsErrorTerminal())
    , m_bOutTerminal(app.IsOutputTerminal())
    , m_nWidth(app.GetWidth())
{
}

// Only a count of 1 leaves the word bare, so 0 gives "0 files". The plural is made by adding an s,
// so the word must form it that way.
std::string CCliCommand::Plural(std::size_t count, const char* word)
{
    return std::to_string(count) + " " + word + (count == 1 ? "" : "s");
}

void CCliCommand::Line(const std::string& text)
{
    if (!m_options.m_bQuiet)
        m_out << TerminalSafe(text) << '\n';
}

void CCliCommand::Error(const std::string& message)
{
    CCliApp::WriteMessage(m_err, message);
}

void CCliCommand::Warning(const std::string& message)
{
    CCliApp::WriteMessage(m_err, "warning: " + message);
}

// Unlike Error and Warning this raises the count behind ExitCode, so a single call turns the run's
// result into kExitFailed, however many files succeeded.
void CCliCommand::Failure(const std::string& what, const std::string& reason)
{
    CCliApp::WriteMessage(m_err, what + ": " + reason);
    ++m_nFailures;
}

bool CCliCommand::OpenDatabase()
{
    m_session.Open(m_options);
    if (m_session.IsDatabaseOpen()) {
        // A range beyond the bound is warned about but does not stop the command: the database
        // still counts as open.
        WarnAboutRange();
        return true;
    }
    NoDatabase();
    return false;
}

void CCliCommand::NoDatabase()
{
    std::string message = "no database could be opened: " + m_session.m_strDatabasePath;
    if (!m_session.m_database.GetErrorDescription().empty())
        message += " (" + m_session.m_database.GetErrorDescription() + ")";
    Error(message);
}

void CCliCommand::WarnAboutRange()
{
    const long long first = m_session.Catalogue().GetFirstEntry();
    const long long last = m_session.Catalogue().GetLastEntry();
    if (!CHelpCatalogue::IsBeyondBound(first, last))
        return;
    Warning("the catalogue's range, entries " + std::to_string(first) + " to " + std::to_string(last)
        + ", is beyond the bound of " + std::to_string(CHelpCatalogue::kMaxEntries)
        + " entries, which no real catalogue reaches: the database is damaged and its entries are not read");
}

int CCliCommand::OpenItems(std::vector<HelpItem>& items, bool allEntries)
{
    if (!OpenDatabase())
        return kExitNoDatabase;
    CHelpItemResolver resolver(m_session.Catalogue(), &m_interrupt);
    if (m_options.m_bAll) {
        if (allEntries)
            items = resolver.AllEntries();
    } else {
        for (const std::string& text : m_options.m_items) {
            HelpItem item;
            if (!resolver.Resolve(text, item)) {
                // Resolve can fail because of an interrupt, so the flag is tested before the
                // item's text is blamed. The test after the loop then reports the interrupt.
                if (m_interrupt)
                    break;
                Error(resolver.GetError());
                // Items resolved before the unknown one stay in the vector, so callers must go by
                // the exit code.
                return kExitUsage;
            }
            items.push_back(item);
        }
    }
    if (m_interrupt)
        return Interrupted("nothing was done");
    return kExitOk;
}

void CCliCommand::SearchSource()
{
    m_session.FindSource(m_options);
    const std::vector<std::string> refused = m_session.m_ini.TakeWritesRefusedAtLink();
    if (refused.empty())
        return;
    std::string keys;
    for (const std::string& key : refused)
        keys += (keys.empty() ? "" : ", ") + key;
    Warning(keys + " not remembered: " + m_session.m_ini.m_strFileName
        + " is a symbolic link, which is read but never written through");
}

bool CCliCommand::FindSource()
{
    SearchSource();
    if (m_session.HasSource())
        return true;
    // An empty folder means that nothing was found; otherwise a folder was found or given but
    // HasSource refused it.
    if (m_session.m_source.folder.empty())
        Error("no help-file source found (give one with --source DIR)");
    else
        Error("the help-file source is not a folder: " + m_session.m_source.folder);
    return false;
}

int CCliCommand::DatabaseBroke(const std::string& report)
{
    Error("the database failed while it was read: " + m_session.m_strDatabasePath + " (" + report + ")");
    return kExitNoDatabase;
}

int CCliCommand::Interrupted(const std::string& what)
{
    Error("interrupted: " + what);
    return kExitInterrupted;
}

// With done 3, total 12 and verb "Downloaded" the line is "Downloaded 3 of 12 help files". The
// exit code comes from the count of failures, not from comparing done with total.
int CCliCommand::Finish(std::size_t done, std::size_t total, const std::string& verb)
{
    Line(verb + " " + std::to_string(done) + " of " + Plural(total, "help file"));
    return ExitCode();
}

void CCliCommand::NoHelpFilesIn(const std::string& folder)
{
    Line(m_session.Texts().GetCommonText(kTextNoHelpFiles) + ": " + folder);
}

std::string CCliCommand::LocateHelpFile(const std::string& file, const std::string& failed)
{
    if (file.empty()) {
        Failure(file, failed + ": no help file named");
        return {};
    }
    // A bare name is an installed help file first (ignoring case), then a file here.
    std::string path;
    std::string installed;
    if (file.find('/') == std::string::npos) {
        m_session.FindDataFolder(m_options);
        installed = m_session.GetInstalledFolder();
        const std::string candidate = platform::ResolvePath(installed + "/" + file);
        if (platform::PathExists(candidate))
            path = candidate;
    }
    if (path.empty() && platform::PathExists(file))
        path = platform::ResolvePath(file);
    if (path.empty()) {
        Failure(file,
            failed
                + (installed.empty() ? ": no such file"
                                     : ": not installed in " + installed + ", and no such file here"));
        return {};
    }
    // The kind of file is checked after the path is chosen: if a bare name matches a folder among
    // the installed files, the call fails and a help file of that name in the current folder is
    // not tried.
    std::string full = FullPath(path);
    if (!IsHelpFile(full)) {
        Failure(file, failed + ": " + full + (platform::IsFolder(full) ? " is a folder" : " is not a help file"));
        return {};
    }
    return full;
}
