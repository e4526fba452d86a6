#include "CSearchCommand.h"

#include "CJsonWriter.h"
#include "CTerminalProgress.h"
#include "SearchOutput.h"
#include "core/search/CHelpSearchSource.h"
#include "core/search/CSearchIndex.h"
#include "platform/Platform.h"

const CliCommandHelp CSearchCommand::kHelp = {
    R"(  search <words>... [--in FILE] [--limit N] [--json]
                         search the text of every installed help file, or with --in of
                         FILE alone (installed or not, taken as open takes it); the index
                         is brought up to date first (a progress line on a terminal). Words
                         must all occur; "a phrase" (quotes included), prefix*. At most
                         N hits (default 20), best first: the help file and topic as
                         open takes them, the title and the help file's title, and a
                         snippet with the hits in bold on a terminal, between « and »
                         otherwise
)",
    R"(  --in FILE        search: FILE alone, an installed help file's name or a path
  --limit N        search: at most N hits (default 20)
)",
};

int CSearchCommand::Run()
{
    m_session.FindDataFolder(m_options);
    const std::string installed = m_session.GetInstalledFolder();
    // With --in, the one help file; an installed one is in the installed folder's index,
    // any other in the index of help files opened from elsewhere.
    std::string file;
    if (m_options.m_strSearchIn) {
        file = LocateHelpFile(*m_options.m_strSearchIn, "not searched");
        if (file.empty())
            return kExitFailed;
    } else if (!platform::IsFolder(installed)) {
        Error("no help files are installed: " + installed + " is not a folder");
        return kExitFailed;
    }
    const std::string folder = file.empty() || IsInstalledHelpFile(file, installed) ? installed : std::string();

    // The index belongs to the folder; a damaged one is rebuilt by Open or by the refresh below.
    const std::string indexPath = folder.empty() ? DefaultOpenedIndexPath() : DefaultIndexPath(folder);
    CSearchIndex index;
    std::string error;
    if (!index.Open(indexPath, folder, error)) {
        Error("the search index could not be opened: " + error + " (" + indexPath + ")");
        return kExitFailed;
    }

    // Brought up to date first, with a line that counts on a terminal; a script sees the
    // hits alone.
    CTerminalProgress display(
        m_err, m_bTerminal && !m_options.m_bQuiet ? CTerminalProgress::Mode::Terminal : CTerminalProgress::Mode::Quiet);
    display.SetWidth(m_nWidth);
    bool shown = false;
    const auto progress = [&](const RefreshProgress& step) {
        if (step.nFilesToIndex == 0)
            return;
        if (!shown)
            display.Begin("Indexing help files");
        shown = true;
        std::string text = std::to_string(step.nFilesDone) + " of " + std::to_string(step.nFilesToIndex);
        if (!step.strCurrentFile.empty())
            text += ": " + step.strCurrentFile;
        display.ShowStatusText(text);
    };
    const RefreshResult refresh
        = file.empty() ? index.Refresh(progress, &m_interrupt) : index.RefreshFiles({ file }, progress, &m_interrupt);
    // The hits, or what went wrong, take the line's place: a finished count says nothing more.
    display.Clear();
    if (refresh.bCancelled || m_interrupt)
        return Interrupted("the index keeps the help files indexed so far; nothing was searched");
    if (!refresh.bSucceeded) {
        Error("the search index could not be brought up to date: " + refresh.strError);
        return kExitFailed;
    }
    if (!file.empty() && refresh.nFilesSkipped > 0) {
        Failure(*m_options.m_strSearchIn, "not searched: " + file + " cannot be read (damaged, or not a help file)");
        return kExitFailed;
    }
    if (refresh.nFilesSkipped > 0)
        Warning(Plural(static_cast<std::size_t>(refresh.nFilesSkipped), "help file")
            + " could not be read (damaged, or not a help file) and " + (refresh.nFilesSkipped == 1 ? "is" : "are")
            + " left out of the search");

    std::string query;
    for (const std::string& word : m_options.m_items)
        query += (query.empty() ? "" : " ") + word;
    SearchResult result;
    if (!index.Search(query, m_options.m_nLimit, file.empty() ? SearchScope::Every() : SearchScope::Files({ file }),
            result, error, nullptr)) {
        Error("the search failed: " + error);
        return kExitFailed;
    }
    const std::vector<SearchHit>& hits = result.hits;
    if (m_options.m_bJson) {
        CJsonWriter json;
        WriteSearchHitsJson(json, hits);
        m_out << json.GetText();
    } else if (hits.empty()) {
        Line("No help topic matches " + query);
    } else {
        WriteSearchHits(m_out, hits, m_bOutTerminal ? HitMarks::Bold : HitMarks::Quotes);
    }
    return kExitOk;
}
