#pragma once

// outdated: the installed help files that are older than a copy elsewhere. Against the
// source (the default): each that the source holds in another size or newer, which update
// --outdated copies again. With --server, instead: each whose copy on the suite's server
// differs, asked with a HEAD request per file (conditional on the validator its download
// kept; no body is fetched), after the index file that names the server's folder, as a
// download fetches it. A line per outdated file with the reason, or JSON; exit code 5 when
// some file is outdated, 0 when none is.

#include "CCliCommand.h"
#include "core/catalogue/OutdatedHelpFiles.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

class CDownloadJob;
class CTerminalProgress;

class COutdatedCommand final : public CCliCommand
{
public:
    using CCliCommand::CCliCommand;

    static const CliCommandHelp kHelp;

    int Run() override;

private:
    // One outdated file and what its other copy is like.
    struct OutdatedFile
    {
        std::string strName;
        std::string strPath;
        OutdatedReason reason = OutdatedReason::None;
        FileFacts installed;
        // Against the source.
        std::string strSourcePath;
        FileFacts source;
        // Against the server.
        std::string strUrl;
        std::optional<ServerAnswer> server;
        std::string strKept; // the validator its download kept
    };

    int AgainstSource();
    int AgainstServer();
    // The base address of the help files on the server, from the index file fetched first;
    // nullopt after an interrupt.
    std::optional<std::string> FetchServerFolder(CTerminalProgress& display, CDownloadJob& job);
    // The lines or the JSON of the outdated files among total; the exit code.
    int Report(const std::vector<OutdatedFile>& files, std::size_t total);
    static std::string ReasonText(const OutdatedFile& file);
    void WriteJson(const std::vector<OutdatedFile>& files) const;
};
