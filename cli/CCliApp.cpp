#include "CCliApp.h"

#include "CCopyProgress.h"
#include "CHelpItemResolver.h"
#include "CHelpListing.h"
#include "CJsonWriter.h"
#include "CTerminalProgress.h"
#include "CliStatus.h"
#include "SearchOutput.h"
#include "core/app/HelpViewerLaunch.h"
#include "core/catalogue/CHelpCatalogue.h"
#include "core/catalogue/HelpDownload.h"
#include "core/catalogue/HelpFileOperations.h"
#include "core/catalogue/HelpKeys.h"
#include "core/download/CDownloadFile.h"
#include "core/download/CDownloadJob.h"
#include "core/search/CSearchIndex.h"
#include "platform/Platform.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <set>

#ifndef T7_VERSION
#define T7_VERSION "0"
#endif

namespace {

constexpr const char* kProgram = "t7helper-cli";

// Texts of the database the window shows in the same places.
constexpr int kTextInstalledLabel = 19001;
constexpr int kTextSourceLabel = 19002;
constexpr int kTextNoHelpFiles = 19010;
constexpr int kTextCopying = 19020;
constexpr int kTextNoSource = 19050;

const char* SourceKindKey(HelpSourceKind kind)
{
    switch (kind) {
    case HelpSourceKind::Remembered:
        return "remembered";
    case HelpSourceKind::Browsed:
        return "browsed";
    case HelpSourceKind::Disc:
        return "disc";
    case HelpSourceKind::DatabaseDefault:
        return "database-default";
    case HelpSourceKind::CommandLine:
        return "command-line";
    case HelpSourceKind::None:
        break;
    }
    return "none";
}

const char* OriginKey(DataFolderOrigin origin)
{
    switch (origin) {
    case DataFolderOrigin::Option:
        return "option";
    case DataFolderOrigin::Local:
        return "local";
    case DataFolderOrigin::Shared:
        return "shared";
    }
    return "";
}

const char* ViewKey(ListView view)
{
    switch (view) {
    case ListView::Catalogue:
        return "catalogue";
    case ListView::Source:
        return "source";
    case ListView::Installed:
        return "installed";
    }
    return "";
}

std::string FileName(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string Plural(std::size_t count, const char* word)
{
    return std::to_string(count) + " " + word + (count == 1 ? "" : "s");
}

// What keeps a file of the source from being copied, or empty when it is a readable file.
std::string SourceProblem(const std::string& path)
{
    const auto status = platform::StatusOf(path);
    if (!status) {
        switch (errno) {
        case ENOENT:
        case ENOTDIR:
            return "missing in the source";
        case EACCES:
        case EPERM:
            return "permission denied in the source";
        case ENAMETOOLONG:
            return "the name is too long for the file system";
        default:
            return "the source cannot be read: " + std::string(std::strerror(errno));
        }
    }
    switch (status->kind) {
    case platform::FileStatus::Kind::Regular:
        break;
    case platform::FileStatus::Kind::Folder:
        return "the source is a folder, not a file";
    case platform::FileStatus::Kind::Pipe:
        return "the source is a pipe (FIFO), not a file";
    case platform::FileStatus::Kind::Device:
        return "the source is a device, not a file";
    default:
        return "the source is not a regular file";
    }
    if (!platform::FileCanBeOpened(path))
        return errno == EACCES || errno == EPERM ? "permission denied in the source"
                                                 : "the source cannot be read: " + std::string(std::strerror(errno));
    return {};
}

std::string StoppedText(std::size_t done, std::size_t listed)
{
    return Plural(done, "file") + " of " + std::to_string(listed)
        + " copied; the files not yet copied are as they were";
}

} // namespace

CCliApp::CCliApp(std::ostream& out, std::ostream& err, const std::atomic<bool>& interrupt)
    : m_out(out)
    , m_err(err)
    , m_interrupt(interrupt)
{
}

void CCliApp::SetTerminal(bool terminal, std::size_t width)
{
    m_bTerminal = terminal;
    m_nWidth = width;
}

std::string CCliApp::VersionText()
{
    return std::string(kProgram) + " " + T7_VERSION + "\n";
}

std::string CCliApp::HelpText()
{
    return R"(Usage: t7helper-cli [options] <command> [items]

Installs, lists, removes, searches and opens the T7 suite's help files (.chm) as T7Helper
does, from a terminal or a script. It finds the data folder, the database, the language and the
help-file source as T7Helper does.

Commands:
  status                 data folder, database, language, help-file source and how it was
                         found, counts of catalogue, source and installed files
  list [--catalogue | --source | --installed] [--json]
                         entries with their variants: key, file name, presence, size and
                         date. --catalogue (the default): every entry, present or not;
                         --source: what the source offers; --installed: what is installed
  install <item>... | --all
                         copy help files from the source into the installed folder
                         (--all: every .chm file of the source, as Copy all)
  download <item>... | --all
                         download from the suite's server as the download list does: the
                         index file first, then each help file (--all: the whole catalogue)
  remove <item>... | --all
                         delete installed help files (--all: every installed .chm file, as
                         the context menu does; it stops at the first one that stays)
  update                 copy every installed help file again from the source
  search <words>... [--limit N] [--json]
                         search the text of every installed help file; the index is
                         brought up to date first (a progress line on a terminal). Words
                         must all occur; "a phrase" (quotes included), prefix*. At most
                         N hits (default 20), best first: the help file and topic as
                         open takes them, the title, and a snippet with the hits in bold
                         on a terminal, between « and » otherwise
  open <file>[::/topic]  show a help file in the help viewer t7helpview: an installed
                         help file by name (ignoring case), else a path; ::/topic picks
                         the page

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
  --lang N         the language of the database's texts for this run (never written)
  --quiet, -q      no progress and no lines for what went well; failures are still named
  --limit N        search: at most N hits (default 20)
  --json           status, list and search as JSON (the README describes the fields)
  --help, -h       this text
  --version        the version

The source search is T7Helper's: it may write DIR/HELPSOURCE and T7HELPER/CD<n> in
trovent.ini as T7Helper does. Nothing else is written to trovent.ini. Copies and downloads
replace a file only once the new one is complete; a read-only installed file is not
replaced. Messages about help files use the database's texts where T7Helper shows one.

The search index is a cache in $XDG_CACHE_HOME/t7helper (else ~/.cache/t7helper), one
per installed folder; a help file that cannot be read is left out with a warning.

Exit codes:
  0    all done; for search: the search ran, with hits or without
  1    some item failed (each failure is named on stderr with its reason); for search
       and open: the command failed (no index, no such help file, no viewer, ...)
  2    usage error, also an unknown or ambiguous item
  3    no database could be opened (status and list print what they know first), or
       it failed while status or list read it
  4    no help-file source, for a command that needs one (install, update, list --source)
  130  interrupted (Ctrl-C or SIGTERM): work stops at once; the copies in progress are
       dropped and a download in progress stops, both leaving the installed file as it
       was (a download keeps the bytes received in <file>.part for the next one to resume)
)";
}

void CCliApp::Line(const std::string& text)
{
    if (!m_options.m_bQuiet)
        m_out << text << '\n';
}

void CCliApp::Error(const std::string& message)
{
    m_err << kProgram << ": " << message << '\n';
}

void CCliApp::Warning(const std::string& message)
{
    m_err << kProgram << ": warning: " << message << '\n';
}

void CCliApp::Failure(const std::string& what, const std::string& reason)
{
    m_err << kProgram << ": " << CHelpListing::Printable(what) << ": " << reason << '\n';
    ++m_nFailures;
}

void CCliApp::ShowCopyProgress(const std::string& sourcePath)
{
    Line(CHelpListing::Printable(m_session.Texts().GetCommonText(kTextCopying) + " " + sourcePath));
}

std::string CCliApp::CopyFailureReason(const HelpFileResult& result) const
{
    if (!IsSafeFileName(FileName(result.path)) || result.error == EINVAL)
        return "not copied: the name from the database would leave the folder";
    // The source is looked at again to name what is wrong with it; names match ignoring case.
    if (const std::string problem = SourceProblem(platform::ResolvePath(result.source)); !problem.empty())
        return "not copied: " + problem + " (" + result.source + ")";
    // A target that is not there is not read-only.
    if (platform::IsReadOnly(result.path))
        return "not copied: read-only target (" + result.path + ")";
    return "not copied: " + std::string(std::strerror(result.error)) + " (" + result.path + ")";
}

std::string CCliApp::DeleteFailureReason(const HelpFileResult& result)
{
    if (result.error == ENOENT)
        return "not removed: not installed";
    if (result.error == EINVAL)
        return "not removed: the name from the database would leave the folder";
    return "not removed: " + std::string(std::strerror(result.error)) + " (" + result.path + ")";
}

int CCliApp::Run(const std::vector<std::string>& args)
{
    if (!m_options.Parse(args)) {
        Error(m_options.GetError());
        m_err << "Try 't7helper-cli --help'.\n";
        return kExitUsage;
    }
    if (m_options.m_bHelp) {
        m_out << HelpText();
        return kExitOk;
    }
    if (m_options.m_bVersion) {
        m_out << VersionText();
        return kExitOk;
    }
    switch (m_options.m_command) {
    case CliCommand::Status:
        return Status();
    case CliCommand::List:
        return List();
    case CliCommand::Install:
        return Install();
    case CliCommand::Download:
        return Download();
    case CliCommand::Remove:
        return Remove();
    case CliCommand::Update:
        return Update();
    case CliCommand::Search:
        return Search();
    case CliCommand::Open:
        return Open();
    case CliCommand::None:
        break;
    }
    return kExitUsage;
}

bool CCliApp::OpenDatabase()
{
    m_session.Open(m_options);
    if (m_session.IsDatabaseOpen()) {
        WarnAboutRange();
        return true;
    }
    std::string message = "no database could be opened: " + m_session.m_strDatabasePath;
    if (!m_session.m_database.GetErrorDescription().empty())
        message += " (" + m_session.m_database.GetErrorDescription() + ")";
    Error(message);
    return false;
}

void CCliApp::WarnAboutRange()
{
    const long long first = m_session.Catalogue().GetFirstEntry();
    const long long last = m_session.Catalogue().GetLastEntry();
    if (!CHelpCatalogue::IsBeyondBound(first, last))
        return;
    Warning("the catalogue's range, entries " + std::to_string(first) + " to " + std::to_string(last)
        + ", is beyond the bound of " + std::to_string(CHelpCatalogue::kMaxEntries)
        + " entries, which no real catalogue reaches: the database is damaged and its entries are not read");
}

int CCliApp::ResolveItems(std::vector<HelpItem>& items)
{
    CHelpItemResolver resolver(m_session.Catalogue(), &m_interrupt);
    if (m_options.m_bAll) {
        // install --all and remove --all take the folders' listings, not the catalogue.
        if (m_options.m_command == CliCommand::Download)
            items = resolver.AllEntries();
    } else {
        for (const std::string& text : m_options.m_items) {
            HelpItem item;
            if (!resolver.Resolve(text, item)) {
                if (m_interrupt)
                    break;
                Error(CHelpListing::Printable(resolver.GetError()));
                return kExitUsage;
            }
            items.push_back(item);
        }
    }
    if (m_interrupt)
        return Interrupted("nothing was done");
    return kExitOk;
}

bool CCliApp::FindSource()
{
    m_session.FindSource(m_options);
    if (m_session.HasSource())
        return true;
    if (m_session.m_source.folder.empty())
        Error("no help-file source found (give one with --source DIR)");
    else
        Error("the help-file source is not a folder: " + CHelpListing::Printable(m_session.m_source.folder));
    return false;
}

int CCliApp::DatabaseBroke(const std::string& report)
{
    Error("the database failed while it was read: " + m_session.m_strDatabasePath + " ("
        + CHelpListing::Printable(report) + ")");
    return kExitNoDatabase;
}

int CCliApp::Interrupted(const std::string& what)
{
    Error("interrupted: " + what);
    return kExitInterrupted;
}

int CCliApp::Finish(std::size_t done, std::size_t total, const std::string& verb)
{
    Line(verb + " " + std::to_string(done) + " of " + Plural(total, "help file"));
    return m_nFailures == 0 ? kExitOk : kExitFailed;
}

// --- status and list -------------------------------------------------------------------

int CCliApp::Status()
{
    CliStatus status;
    if (const int code = GatherStatus(status); code != kExitOk)
        return code;
    if (m_options.m_bJson)
        PrintStatusJson(status);
    else
        PrintStatusText(status);
    if (!status.bDatabaseOpen) {
        Error("no database could be opened: " + status.strDatabasePath);
        return kExitNoDatabase;
    }
    return kExitOk;
}

int CCliApp::GatherStatus(CliStatus& status)
{
    m_session.Open(m_options);
    m_session.FindSource(m_options);
    status.strDataDir = m_session.m_strDataDir;
    status.origin = m_session.m_origin;
    status.strDatabasePath = m_session.m_strDatabasePath;
    status.bDatabaseOpen = m_session.IsDatabaseOpen();
    if (!status.bDatabaseOpen)
        status.strDatabaseError = m_session.m_database.GetErrorDescription();
    status.strConfiguration = m_session.m_ini.m_strFileName;
    status.nLanguage = m_session.m_nLanguage;
    status.bLanguageGiven = m_session.m_bLanguageGiven;
    status.source = m_session.m_source;
    status.bSourceUsable = m_session.HasSource();
    status.strInstalledFolder = m_session.GetInstalledFolder();
    if (!status.bDatabaseOpen)
        return kExitOk;

    WarnAboutRange();
    status.nFirst = m_session.Catalogue().GetFirstEntry();
    status.nLast = m_session.Catalogue().GetLastEntry();
    const CHelpListing listing(m_session.Texts(), m_session.Catalogue(), ListView::Catalogue,
        status.bSourceUsable ? status.source.folder : std::string(), status.strInstalledFolder, &m_interrupt);
    if (listing.IsStopped())
        return Interrupted("the files were not counted");
    if (!listing.GetDatabaseFailure().empty())
        return DatabaseBroke(listing.GetDatabaseFailure());
    status.nSourceFiles = listing.CountPresent(true);
    status.nInstalledFiles = listing.CountPresent(false);
    return kExitOk;
}

void CCliApp::PrintStatusText(const CliStatus& status)
{
    auto row = [this](const char* name, const std::string& value) {
        m_out << name << std::string(18 - std::strlen(name), ' ') << CHelpListing::Printable(value) << '\n';
    };
    const std::string& folder = status.source.folder;
    const long long entries = status.Entries();
    row("Data folder:", status.strDataDir + " (" + CCliSession::DescribeOrigin(status.origin) + ")");
    row("Database:",
        status.strDatabasePath
            + (status.bDatabaseOpen ? std::string(" (opened)") : " (not opened: " + status.strDatabaseError + ")"));
    row("Configuration:", status.strConfiguration);
    row("Language:", std::to_string(status.nLanguage) + (status.bLanguageGiven ? " (--lang)" : " (SYSTEM/LANG)"));
    row("Help-file source:",
        (folder.empty() ? std::string("-") : folder) + " (" + DescribeHelpSourceKind(status.source.kind)
            + (!folder.empty() && !status.bSourceUsable ? ", not a folder" : "") + ")");
    row("Installed folder:", status.strInstalledFolder);
    if (!status.bDatabaseOpen) {
        row("Catalogue:", "unknown (no database)");
        return;
    }
    row("Catalogue:",
        entries == 0 ? std::string("no entries")
                     : "entries " + std::to_string(status.nFirst) + " to " + std::to_string(status.nLast) + ": "
                + std::to_string(entries) + (entries == 1 ? " entry, " : " entries, ")
                + Plural(static_cast<std::size_t>(entries * 2), "file"));
    row("In the source:", status.bSourceUsable ? Plural(status.nSourceFiles, "file") : std::string("-"));
    row("Installed:", Plural(status.nInstalledFiles, "file"));
}

void CCliApp::PrintStatusJson(const CliStatus& status)
{
    CJsonWriter json;
    json.BeginObject();
    json.Member("dataFolder", status.strDataDir);
    json.Member("dataFolderFoundBy", OriginKey(status.origin));
    json.Key("database");
    json.BeginObject();
    json.Member("path", status.strDatabasePath);
    json.Member("open", status.bDatabaseOpen);
    if (!status.bDatabaseOpen)
        json.Member("error", status.strDatabaseError);
    json.EndObject();
    json.Member("configuration", status.strConfiguration);
    json.Member("language", status.nLanguage);
    json.Member("languageFrom", status.bLanguageGiven ? "option" : "configuration");
    json.Key("source");
    json.BeginObject();
    json.Key("folder");
    if (status.source.folder.empty())
        json.Null();
    else
        json.String(status.source.folder);
    json.Member("foundBy", SourceKindKey(status.source.kind));
    json.Member("usable", status.bSourceUsable);
    json.EndObject();
    json.Member("installedFolder", status.strInstalledFolder);
    json.Key("catalogue");
    if (status.bDatabaseOpen) {
        const auto entries = static_cast<std::int64_t>(status.Entries());
        json.BeginObject();
        json.Member("first", static_cast<std::int64_t>(status.nFirst));
        json.Member("last", static_cast<std::int64_t>(status.nLast));
        json.Member("entries", entries);
        json.Member("files", entries * 2);
        json.Member("inSource", static_cast<std::uint64_t>(status.nSourceFiles));
        json.Member("installed", static_cast<std::uint64_t>(status.nInstalledFiles));
        json.EndObject();
    } else {
        json.Null();
    }
    json.EndObject();
    m_out << json.GetText();
}

int CCliApp::List()
{
    m_session.Open(m_options);
    const bool database = m_session.IsDatabaseOpen();
    const ListView view = m_options.m_view;
    // The installed view needs no source, so it runs no search (which may write keys).
    if (view != ListView::Installed)
        m_session.FindSource(m_options);
    const bool source = m_session.HasSource();
    const std::string installed = m_session.GetInstalledFolder();
    const std::string sourceFolder = source ? m_session.m_source.folder : std::string();

    int exitCode = kExitOk;
    if (!database) {
        exitCode = kExitNoDatabase;
    } else if (view == ListView::Source && !source) {
        exitCode = kExitNoSource;
    }
    std::optional<CHelpListing> listing;
    if (exitCode == kExitOk) {
        WarnAboutRange();
        listing.emplace(m_session.Texts(), m_session.Catalogue(), view, sourceFolder, installed, &m_interrupt);
        if (listing->IsStopped())
            return Interrupted("nothing was listed");
        if (!listing->GetDatabaseFailure().empty())
            return DatabaseBroke(listing->GetDatabaseFailure());
    }

    if (m_options.m_bJson) {
        CJsonWriter json;
        json.BeginObject();
        json.Key("view");
        json.String(ViewKey(view));
        json.Key("dataFolder");
        json.String(m_session.m_strDataDir);
        json.Key("installedFolder");
        json.String(installed);
        json.Key("sourceFolder");
        if (sourceFolder.empty())
            json.Null();
        else
            json.String(sourceFolder);
        json.Key("databaseOpen");
        json.Bool(database);
        json.Key("entries");
        if (listing) {
            listing->WriteJson(json);
        } else {
            json.BeginArray();
            json.EndArray();
        }
        json.EndObject();
        m_out << json.GetText();
    } else if (database) {
        const CTextLookup& texts = m_session.Texts();
        if (view != ListView::Installed) {
            m_out << CHelpListing::Printable(source ? texts.GetCommonText(kTextSourceLabel) + ": " + sourceFolder
                                                    : texts.GetCommonText(kTextNoSource))
                  << '\n';
        }
        if (view != ListView::Source)
            m_out << CHelpListing::Printable(texts.GetCommonText(kTextInstalledLabel) + ": " + installed) << '\n';
        if (listing) {
            if (listing->GetEntries().empty())
                m_out << CHelpListing::Printable(texts.GetCommonText(kTextNoHelpFiles)) << '\n';
            listing->WriteText(m_out);
        }
    } else {
        m_out << "Data folder:      " << CHelpListing::Printable(m_session.m_strDataDir) << '\n';
        m_out << "Installed folder: " << CHelpListing::Printable(installed) << '\n';
    }

    if (exitCode == kExitNoDatabase)
        Error("no database could be opened: " + m_session.m_strDatabasePath);
    else if (exitCode == kExitNoSource)
        FindSource(); // names why
    return exitCode;
}

// --- install, remove, update --------------------------------------------------------------

std::size_t CCliApp::Tally(const std::vector<HelpFileResult>& results, FileOp op)
{
    std::size_t done = 0;
    for (const HelpFileResult& result : results) {
        if (result.ok) {
            ++done;
            if (op == FileOp::Delete)
                Line("Removed " + CHelpListing::Printable(result.path));
        } else if (result.error == EINTR && m_interrupt) {
            // Stopped, not failed: the interrupt is reported once, by the caller.
        } else {
            Failure(
                FileName(result.path), op == FileOp::Copy ? CopyFailureReason(result) : DeleteFailureReason(result));
        }
    }
    return done;
}

void CCliApp::NoHelpFilesIn(const std::string& folder)
{
    Line(CHelpListing::Printable(m_session.Texts().GetCommonText(kTextNoHelpFiles)) + ": " + folder);
}

int CCliApp::CopyRun(FolderCopy copy, const std::string& source, const std::string& installed,
    const std::string& folder, const std::string& verb)
{
    // As a download's line: on the terminal of the messages, not in a log, not when quiet.
    CCopyProgress line(m_err, m_bTerminal && !m_options.m_bQuiet, [] { return platform::TickCount(); });
    line.SetWidth(m_nWidth);
    std::vector<std::string> listing;
    const std::vector<HelpFileResult> results = copy(
        source, installed,
        [&](const std::string& path) {
            line.MakeWay();
            ShowCopyProgress(path);
        },
        &m_interrupt, &listing, [&line](const CopyRunFigures& figures) { line.Show(figures); });
    line.End();
    const std::size_t done = Tally(results, FileOp::Copy);
    if (m_interrupt)
        return Interrupted(StoppedText(done, listing.size()));
    if (results.empty())
        NoHelpFilesIn(folder);
    return Finish(done, results.size(), verb);
}

int CCliApp::RunOnItems(const std::vector<HelpItem>& items, FileOp op)
{
    const bool copy = op == FileOp::Copy;
    const std::string source = copy ? m_session.m_source.folder : std::string();
    const std::string installed = m_session.GetInstalledFolder();
    // An entry stands for the variants present where the command takes them from.
    const std::string& from = copy ? source : installed;
    const auto progress = [this](const std::string& path) { ShowCopyProgress(path); };
    const CHelpCatalogue& catalogue = m_session.Catalogue();

    std::size_t done = 0;
    std::size_t total = 0;
    std::set<int> seen;
    for (const HelpItem& item : items) {
        std::vector<int> variants;
        for (const int v : item.variants) {
            if (!item.bEntry || catalogue.HelpFileExists(item.nEntry, from, v))
                variants.push_back(v);
        }
        if (variants.empty()) {
            ++total;
            Failure(item.strText,
                std::string(copy ? "not installed" : "not removed") + ": no file of entry "
                    + std::to_string(item.nEntry) + " (" + catalogue.GetHelpEntryName(item.nEntry) + ") "
                    + (copy ? "is in the source" : "is installed"));
            continue;
        }
        for (const int v : variants) {
            const int key = MakeHelpKey(item.nEntry, v);
            if (!seen.insert(key).second)
                continue;
            ++total;
            if (m_interrupt)
                return Interrupted("stopped before " + catalogue.GetHelpFileName(item.nEntry, v)
                    + (copy ? "; the files not yet copied are as they were" : ""));
            done += Tally(copy ? ::CopyHelpFiles(catalogue, key, source, installed, progress, &m_interrupt)
                               : ::DeleteHelpFiles(catalogue, key, installed),
                op);
            if (copy && m_interrupt)
                return Interrupted(Plural(done, "file") + " copied; the files not yet copied are as they were");
        }
    }
    return Finish(done, total, copy ? "Installed" : "Removed");
}

int CCliApp::Install()
{
    if (!OpenDatabase())
        return kExitNoDatabase;
    std::vector<HelpItem> items;
    if (const int exitCode = ResolveItems(items); exitCode != kExitOk)
        return exitCode;
    if (!FindSource())
        return kExitNoSource;
    const std::string source = m_session.m_source.folder;
    const std::string installed = m_session.GetInstalledFolder();
    platform::MakeDirectory(installed);
    if (!m_options.m_bAll)
        return RunOnItems(items, FileOp::Copy);

    // One call, as Copy all: every .chm file of the source, catalogue or not.
    return CopyRun(::CopyAllFromSource, source, installed, source, "Installed");
}

int CCliApp::Remove()
{
    if (!OpenDatabase())
        return kExitNoDatabase;
    std::vector<HelpItem> items;
    if (const int exitCode = ResolveItems(items); exitCode != kExitOk)
        return exitCode;
    if (!m_options.m_bAll)
        return RunOnItems(items, FileOp::Delete);

    if (m_interrupt)
        return Interrupted("nothing was removed");
    // As the context menu: every .chm file, stopping at the first that stays.
    const std::string installed = m_session.GetInstalledFolder();
    std::vector<std::string> names;
    const std::vector<HelpFileResult> results = ::DeleteMatchingFiles(installed, kHelpFilePattern, true, &names);
    const std::size_t done = Tally(results, FileOp::Delete);
    for (std::size_t i = results.size(); i < names.size(); ++i)
        Failure(names[i], "not removed: left in place after the failure before it");
    const std::size_t total = std::max(names.size(), results.size());
    if (total == 0)
        NoHelpFilesIn(installed);
    return Finish(done, total, "Removed");
}

int CCliApp::Update()
{
    if (!OpenDatabase())
        return kExitNoDatabase;
    if (!FindSource())
        return kExitNoSource;
    const std::string installed = m_session.GetInstalledFolder();
    // As the context menu's update: only what is installed is copied again.
    return CopyRun(::UpdateInstalledFromSource, m_session.m_source.folder, installed, installed, "Updated");
}

// --- download ----------------------------------------------------------------------------

int CCliApp::Download()
{
    if (!OpenDatabase())
        return kExitNoDatabase;
    std::vector<HelpItem> items;
    if (const int exitCode = ResolveItems(items); exitCode != kExitOk)
        return exitCode;
    const std::string installed = m_session.GetInstalledFolder();
    platform::MakeDirectory(installed);

    std::vector<int> keys;
    std::set<int> seen;
    for (const HelpItem& item : items) {
        for (const int v : item.variants) {
            const int key = MakeHelpKey(item.nEntry, v);
            if (seen.insert(key).second)
                keys.push_back(key);
        }
    }

    const CTerminalProgress::Mode mode = m_options.m_bQuiet ? CTerminalProgress::Mode::Quiet
        : m_bTerminal                                       ? CTerminalProgress::Mode::Terminal
                                                            : CTerminalProgress::Mode::Lines;
    CTerminalProgress display(m_err, mode);
    display.SetWidth(m_nWidth);
    DownloadSettings settings;
    settings.strAgent = kProgram;
    // Nobody can answer a login question in a script: a 401 or 407 is a failure.
    settings.bAskServerLogin = false;
    settings.bAskProxyLogin = false;
    CDownloadJob job(settings);
    std::size_t done = 0;
    bool interrupted = false;
    // Each transfer is reported as it ends, so that a long run shows its failures at once.
    const auto transfer = [&](const HelpDownloadStep& step) {
        display.Begin(CHelpListing::Printable(step.request.strCaption));
        const TransferOutcome outcome = job.Run(step.request, display, m_interrupt);
        display.End();
        const std::string name = CHelpListing::Printable(step.strName);
        std::string error = CHelpListing::Printable(job.GetError());
        if (!job.GetCause().empty())
            error = CHelpListing::Printable(job.GetCause()) + " (" + error + ")";
        if (outcome == TransferOutcome::Failed && job.GetFileError() == EACCES
            && platform::IsReadOnly(job.GetTargetPath()))
            error = "read-only target (" + error + ")";
        if (outcome == TransferOutcome::Aborted) {
            interrupted = true;
            std::string what = (step.bIndex ? "the index file " : "") + name + " was not downloaded; "
                + (step.bIndex ? "no help file was fetched" : "the installed file is as it was");
            const std::string side = CDownloadFile::SidePathFor(job.GetTargetPath());
            if (platform::PathExists(side))
                what += "; the bytes received are kept in " + CHelpListing::Printable(side);
            Interrupted(what);
        } else if (step.bIndex) {
            if (outcome == TransferOutcome::Failed)
                Warning("the index file " + name + " could not be fetched (" + error
                    + "); the help files come from the fallback address");
        } else if (outcome == TransferOutcome::Done) {
            ++done;
            Line("Downloaded " + CHelpListing::Printable(job.GetTargetPath()));
        } else {
            Failure(name, "not downloaded: " + error);
        }
        return outcome;
    };
    const std::vector<HelpDownloadStep> steps = ::DownloadHelpFiles(m_session.Texts(), keys, installed, transfer);
    if (interrupted)
        return kExitInterrupted;

    // Names from the database that would lead out of the installed folder were not fetched.
    for (const HelpDownloadStep& step : steps) {
        if (!step.bRefused)
            continue;
        const std::string name = CHelpListing::Printable(step.strName);
        if (step.bIndex)
            Warning("the index file's name from the database would leave the folder ('" + name
                + "'); the help files come from the fallback address");
        else
            Failure(name, "not downloaded: the name from the database would leave the folder");
    }
    return Finish(done, keys.size(), "Downloaded");
}

// --- search and open ----------------------------------------------------------------------

int CCliApp::Search()
{
    m_session.FindDataFolder(m_options);
    const std::string installed = m_session.GetInstalledFolder();
    if (!platform::IsFolder(installed)) {
        Error("no help files are installed: " + CHelpListing::Printable(installed) + " is not a folder");
        return kExitFailed;
    }

    // The index belongs to the folder; a damaged one is rebuilt by Open or by the refresh below.
    const std::string indexPath = DefaultIndexPath(installed);
    CSearchIndex index;
    std::string error;
    if (!index.Open(indexPath, installed, error)) {
        Error("the search index could not be opened: " + CHelpListing::Printable(error) + " ("
            + CHelpListing::Printable(indexPath) + ")");
        return kExitFailed;
    }

    // Brought up to date first, with a line that counts on a terminal; a script sees the
    // hits alone.
    CTerminalProgress display(
        m_err, m_bTerminal && !m_options.m_bQuiet ? CTerminalProgress::Mode::Terminal : CTerminalProgress::Mode::Quiet);
    display.SetWidth(m_nWidth);
    bool shown = false;
    const RefreshResult refresh = index.Refresh(
        [&](const RefreshProgress& progress) {
            if (progress.nFilesToIndex == 0)
                return;
            if (!shown)
                display.Begin("Indexing help files");
            shown = true;
            std::string text = std::to_string(progress.nFilesDone) + " of " + std::to_string(progress.nFilesToIndex);
            if (!progress.strCurrentFile.empty())
                text += ": " + CHelpListing::Printable(progress.strCurrentFile);
            display.ShowStatusText(text);
        },
        &m_interrupt);
    display.End();
    if (refresh.bCancelled || m_interrupt)
        return Interrupted("the index keeps the help files indexed so far; nothing was searched");
    if (!refresh.bSucceeded) {
        Error("the search index could not be brought up to date: " + CHelpListing::Printable(refresh.strError));
        return kExitFailed;
    }
    if (refresh.nFilesSkipped > 0)
        Warning(Plural(static_cast<std::size_t>(refresh.nFilesSkipped), "help file")
            + " could not be read (damaged, or not a help file) and " + (refresh.nFilesSkipped == 1 ? "is" : "are")
            + " left out of the search");

    std::string query;
    for (const std::string& word : m_options.m_items)
        query += (query.empty() ? "" : " ") + word;
    std::vector<SearchHit> hits;
    if (!index.Search(query, m_options.m_nLimit, hits, error)) {
        Error("the search failed: " + CHelpListing::Printable(error));
        return kExitFailed;
    }
    if (m_options.m_bJson) {
        CJsonWriter json;
        WriteSearchHitsJson(json, hits);
        m_out << json.GetText();
    } else if (hits.empty()) {
        Line("No help topic matches " + CHelpListing::Printable(query));
    } else {
        WriteSearchHits(m_out, hits, m_bOutTerminal ? HitMarks::Bold : HitMarks::Quotes);
    }
    return kExitOk;
}

int CCliApp::Open()
{
    // FILE or FILE::/topic; the topic goes to the viewer as it is.
    const std::string& item = m_options.m_items.front();
    const std::size_t seam = item.find("::");
    const std::string file = item.substr(0, seam);
    std::string topic = seam == std::string::npos ? std::string() : item.substr(seam + 2);
    if (!topic.empty() && topic[0] != '/')
        topic.insert(0, "/");
    if (file.empty()) {
        Failure(item, "not opened: no help file named");
        return kExitFailed;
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
            installed.empty()
                ? "not opened: no such file"
                : "not opened: not installed in " + CHelpListing::Printable(installed) + ", and no such file here");
        return kExitFailed;
    }
    const std::string full = FullPath(path);
    if (!IsHelpFile(full)) {
        const bool folder = platform::IsFolder(full);
        Failure(
            file, "not opened: " + CHelpListing::Printable(full) + (folder ? " is a folder" : " is not a help file"));
        return kExitFailed;
    }
    const std::string viewer = FindHelpViewer();
    if (viewer.empty()) {
        Failure(file,
            std::string("not opened: the help viewer ") + kHelpViewerName + " was not found (it is installed beside "
                + kProgram + ")");
        return kExitFailed;
    }
    const std::string argument = full + (topic.empty() ? std::string() : "::" + topic);
    std::string error;
    if (!StartHelpViewer({ argument }, error, viewer)) {
        Failure(file, "not opened: " + CHelpListing::Printable(error));
        return kExitFailed;
    }
    Line("Opened " + CHelpListing::Printable(argument) + " in " + kHelpViewerName);
    return kExitOk;
}
