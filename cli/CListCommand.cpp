#include "CListCommand.h"

#include "CHelpListing.h"
#include "CJsonWriter.h"
#include "TerminalText.h"

#include <optional>

namespace {

// Texts of the database the window shows in the same places.
constexpr int kTextInstalledLabel = 19001;
constexpr int kTextSourceLabel = 19002;
constexpr int kTextNoSource = 19050;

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

} // namespace

const CliCommandHelp CListCommand::kHelp = {
    R"(  list [--catalogue | --source | --installed] [--json]
                         entries with their variants: key, file name, presence, size and
                         date. --catalogue (the default): every entry, present or not;
                         --source: what the source offers; --installed: what is installed
)",
};

int CListCommand::Run()
{
    m_session.Open(m_options);
    const bool database = m_session.IsDatabaseOpen();
    const ListView view = m_options.m_view;
    // The installed view needs no source, so it runs no search (which may write keys).
    if (view != ListView::Installed)
        SearchSource();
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
            m_out << TerminalSafe(source ? texts.GetCommonText(kTextSourceLabel) + ": " + sourceFolder
                                         : texts.GetCommonText(kTextNoSource))
                  << '\n';
        }
        if (view != ListView::Source)
            m_out << TerminalSafe(texts.GetCommonText(kTextInstalledLabel) + ": " + installed) << '\n';
        if (listing) {
            if (listing->GetEntryCount() == 0)
                m_out << TerminalSafe(texts.GetCommonText(kTextNoHelpFiles)) << '\n';
            listing->WriteText(m_out);
        }
    } else {
        m_out << "Data folder:      " << TerminalSafe(m_session.m_strDataDir) << '\n';
        m_out << "Installed folder: " << TerminalSafe(installed) << '\n';
    }

    if (exitCode == kExitNoDatabase)
        NoDatabase();
    else if (exitCode == kExitNoSource)
        FindSource(); // names why
    return exitCode;
}
