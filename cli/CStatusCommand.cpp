#include "CStatusCommand.h"

#include "CHelpListing.h"
#include "CJsonWriter.h"
#include "CliStatus.h"
#include "TerminalText.h"
#include "core/catalogue/OutdatedHelpFiles.h"

#include <cstring>

namespace {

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

} // namespace

const CliCommandHelp CStatusCommand::kHelp = {
    R"(  status                 data folder, database, language, help-file source and how it was
                         found, counts of catalogue, source, installed and outdated files
)",
};

int CStatusCommand::Run()
{
    CliStatus status;
    if (const int code = GatherStatus(status); code != kExitOk)
        return code;
    if (m_options.m_bJson)
        PrintStatusJson(status);
    else
        PrintStatusText(status);
    if (!status.bDatabaseOpen) {
        NoDatabase();
        return kExitNoDatabase;
    }
    return kExitOk;
}

int CStatusCommand::GatherStatus(CliStatus& status)
{
    m_session.Open(m_options);
    SearchSource();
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
    if (status.bSourceUsable) {
        const auto comparisons
            = CompareInstalledWithSource(status.source.folder, status.strInstalledFolder, &m_interrupt);
        if (m_interrupt)
            return Interrupted("the files were not counted");
        status.nOutdatedFiles = OutdatedNames(comparisons).size();
    }
    return kExitOk;
}

void CStatusCommand::PrintStatusText(const CliStatus& status)
{
    auto row = [this](const char* name, const std::string& value) {
        m_out << name << std::string(18 - std::strlen(name), ' ') << TerminalSafe(value) << '\n';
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
    row("Outdated:", status.nOutdatedFiles ? Plural(*status.nOutdatedFiles, "file") : std::string("-"));
}

void CStatusCommand::PrintStatusJson(const CliStatus& status)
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
    json.Key("outdated");
    if (status.nOutdatedFiles)
        json.Number(static_cast<std::uint64_t>(*status.nOutdatedFiles));
    else
        json.Null();
    json.EndObject();
    m_out << json.GetText();
}
