#pragma once

// download: fetches help files from the suite's server as the download list does, the
// index file first, the server's list of checksums, and then each help file, with a
// progress line; the items of the line or, with --all, the whole catalogue. Nobody is asked
// for a login. A file its check refuses is named with the reason.

#include "CCliCommand.h"

class CDownloadCommand final : public CCliCommand
{
public:
    using CCliCommand::CCliCommand;

    static const CliCommandHelp kHelp;

    int Run() override;
};
