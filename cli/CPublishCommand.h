#pragma once

// publish: writes a folder from which a web server, a mirror or a proxy cache serves the
// suite's help files to every workstation as the download list fetches them: the help files
// of a source that the catalogue names, the index file whose first line is the folder's
// address, and their SHA256SUMS, each put in place whole over an older publication.

#include "CCliCommand.h"

class CPublishCommand final : public CCliCommand
{
public:
    using CCliCommand::CCliCommand;

    static const CliCommandHelp kHelp;

    int Run() override;
};
