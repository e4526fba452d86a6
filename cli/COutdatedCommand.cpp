#include "COutdatedCommand.h"

#include "CHelpListing.h"
#include "CJsonWriter.h"
#include "CliDownloads.h"
#include "TerminalText.h"
#include "core/catalogue/HelpDownload.h"
#include "core/catalogue/HelpKeys.h"
#include "core/download/CDownloadJob.h"
#include "core/download/DownloadValidators.h"
#include "platform/Platform.h"

const CliCommandHelp COutdatedCommand::kHelp = {
    R"(  outdated [--server] [--json]
                         the installed help files that the source holds in another size or
                         newer (exit code 5 when there are some, 0 when none); --server:
                         instead those whose copy on the suite's server differs (a HEAD
                         request each, after the index file)
)",
    R"(  --server         outdated: compare with the suite's server instead of the source
)",
};

namespace {

std::string Bytes(std::uint64_t size)
{
    return std::to_string(size) + (size == 1 ? " byte" : " bytes");
}

std::string Time(const FileFacts& facts)
{
    return CHelpListing::IsoTime(static_cast<std::time_t>(facts.modifiedSeconds));
}

const char* ReasonKey(OutdatedReason reason)
{
    switch (reason) {
    case OutdatedReason::OtherSize:
        return "size";
    case OutdatedReason::Newer:
        return "newer";
    case OutdatedReason::Changed:
        return "changed";
    case OutdatedReason::None:
    case OutdatedReason::Unknown:
        break;
    }
    return "";
}

void MemberOrNull(CJsonWriter& json, const std::string& name, const std::string& value)
{
    json.Key(name);
    if (value.empty())
        json.Null();
    else
        json.String(value);
}

} // namespace

int COutdatedCommand::Run()
{
    if (!OpenDatabase())
        return kExitNoDatabase;
    return m_options.m_bServer ? AgainstServer() : AgainstSource();
}

int COutdatedCommand::AgainstSource()
{
    if (!FindSource())
        return kExitNoSource;
    const std::vector<SourceComparison> comparisons
        = CompareInstalledWithSource(m_session.m_source.folder, m_session.GetInstalledFolder(), &m_interrupt);
    if (m_interrupt)
        return Interrupted("the installed help files were not all compared");
    std::vector<OutdatedFile> files;
    for (const SourceComparison& comparison : comparisons) {
        if (!IsOutdated(comparison.reason))
            continue;
        OutdatedFile& file = files.emplace_back();
        file.strName = comparison.strName;
        file.strPath = comparison.strInstalledPath;
        file.reason = comparison.reason;
        file.installed = comparison.installed;
        file.strSourcePath = comparison.strSourcePath;
        file.source = *comparison.source;
    }
    return Report(files, comparisons.size());
}

std::optional<std::string> COutdatedCommand::FetchServerFolder(CTerminalProgress& display, CDownloadJob& job)
{
    bool interrupted = false;
    // The index file alone, as a download fetches it first.
    const auto fetch = [&](const HelpDownloadStep& step) {
        display.Begin(step.request.strCaption);
        const TransferOutcome outcome = job.Run(step.request, display, m_interrupt);
        display.End();
        interrupted = outcome == TransferOutcome::Aborted;
        if (outcome == TransferOutcome::Failed)
            Warning("the index file " + step.strName + " could not be fetched (" + DescribeDownloadFailure(job, outcome)
                + "); the help files are compared at the fallback address");
        return outcome;
    };
    const std::string installed = m_session.GetInstalledFolder();
    const HelpDownloadStep index = ::DownloadHelpFiles(m_session.Texts(), {}, installed, fetch).front();
    if (interrupted)
        return std::nullopt;
    if (index.bRefused)
        Warning("the index file's name from the database would leave the folder ('" + index.strName
            + "'); the help files are compared at the fallback address");
    return ReadDownloadBase(index.bRefused ? std::string() : index.request.strTargetPath, m_session.Texts());
}

int COutdatedCommand::AgainstServer()
{
    const std::string installed = m_session.GetInstalledFolder();
    const std::vector<std::string> names = platform::ListMatching(installed, kHelpFilePattern);
    if (names.empty())
        return Report({}, 0);
    CTerminalProgress display(m_err, ProgressMode(m_options.m_bQuiet, m_bTerminal));
    display.SetWidth(m_nWidth);
    CDownloadJob job(ScriptDownloadSettings());
    const std::optional<std::string> base = FetchServerFolder(display, job);
    if (!base)
        return Interrupted("the index file was not fetched; nothing was compared");

    std::vector<OutdatedFile> files;
    std::size_t compared = 0;
    for (const std::string& name : names) {
        OutdatedFile file;
        file.strName = name;
        file.strPath = JoinPath(installed, name);
        const auto status = platform::StatusOf(file.strPath);
        if (!status)
            continue; // gone since the listing
        file.installed = FileFacts::Of(*status);
        // The address a download of the file asks for.
        file.strUrl = HelpFileAddress(*base, name);
        file.strKept = FindKeptValidator(file.strPath);
        ServerAnswer answer;
        display.Begin("Check " + name + " ..");
        const TransferOutcome outcome = job.Ask(file.strUrl, file.strKept, display, m_interrupt, answer);
        display.End();
        if (outcome == TransferOutcome::Aborted)
            return Interrupted(Plural(compared, "help file") + " of " + std::to_string(names.size()) + " compared");
        ++compared;
        if (outcome == TransferOutcome::Failed) {
            Failure(name, "not compared: " + DescribeDownloadFailure(job, outcome));
            continue;
        }
        file.reason = CompareWithServer(file.installed, file.strKept, answer);
        if (file.reason == OutdatedReason::Unknown)
            Warning(name + ": the server tells neither a validator, its size nor its date; not compared");
        if (!IsOutdated(file.reason))
            continue;
        file.server = std::move(answer);
        files.push_back(std::move(file));
    }
    return Report(files, names.size());
}

std::string COutdatedCommand::ReasonText(const OutdatedFile& file)
{
    const bool server = file.server.has_value();
    switch (file.reason) {
    case OutdatedReason::OtherSize:
        return std::string(server ? "another size on the server: " : "another size in the source: ")
            + Bytes(server ? file.server->length.value_or(0) : file.source.size) + ", installed "
            + Bytes(file.installed.size);
    case OutdatedReason::Newer:
        return server ? "newer on the server: " + file.server->strLastModified + ", installed " + Time(file.installed)
                      : "newer in the source: " + Time(file.source) + ", installed " + Time(file.installed);
    case OutdatedReason::Changed: {
        const std::string now = file.server->strETag.empty() ? file.server->strLastModified : file.server->strETag;
        return "changed on the server since it was downloaded: " + now + ", downloaded " + file.strKept;
    }
    case OutdatedReason::None:
    case OutdatedReason::Unknown:
        break;
    }
    return {};
}

int COutdatedCommand::Report(const std::vector<OutdatedFile>& files, std::size_t total)
{
    if (m_options.m_bJson) {
        WriteJson(files);
    } else {
        for (const OutdatedFile& file : files)
            m_out << TerminalSafe(file.strName + "  " + ReasonText(file)) << '\n';
    }
    if (total == 0)
        NoHelpFilesIn(m_session.GetInstalledFolder());
    else if (!m_options.m_bJson)
        Line(std::to_string(files.size()) + " of " + Plural(total, "installed help file") + " outdated");
    if (ExitCode() != kExitOk)
        return ExitCode();
    return files.empty() ? kExitOk : kExitOutdated;
}

void COutdatedCommand::WriteJson(const std::vector<OutdatedFile>& files) const
{
    CJsonWriter json;
    json.BeginArray();
    for (const OutdatedFile& file : files) {
        json.BeginObject();
        json.Member("file", file.strName);
        json.Member("path", file.strPath);
        json.Member("reason", ReasonKey(file.reason));
        json.Key("installed");
        json.BeginObject();
        json.Member("size", file.installed.size);
        json.Member("modified", Time(file.installed));
        json.EndObject();
        if (file.server) {
            json.Key("server");
            json.BeginObject();
            json.Member("url", file.strUrl);
            json.Member("status", static_cast<std::int64_t>(file.server->nStatus));
            MemberOrNull(json, "etag", file.server->strETag);
            MemberOrNull(json, "lastModified", file.server->strLastModified);
            json.Key("size");
            if (file.server->length)
                json.Number(*file.server->length);
            else
                json.Null();
            json.EndObject();
            MemberOrNull(json, "downloadValidator", file.strKept);
        } else {
            json.Key("source");
            json.BeginObject();
            json.Member("path", file.strSourcePath);
            json.Member("size", file.source.size);
            json.Member("modified", Time(file.source));
            json.EndObject();
        }
        json.EndObject();
    }
    json.EndArray();
    m_out << json.GetText();
}
