#pragma once

// download: fetches help files from the suite's server as the download list does, the
// index file first and then each help file, with a progress line; the items of the line
// or, with --all, the whole catalogue. Nobody is asked for a login.

#include "CCliCommand.h"

class CDownloadCommand final : public CCliCommand
{
public:
    using CCliCommand::CCliCommand;

    static const CliCommandHelp kHelp;

    int Run() override;
};
