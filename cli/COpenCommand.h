#pragma once

// open: starts the help viewer t7helpview on an installed help file (by name, ignoring
// case) or a path, optionally on one of its topics, and returns while it runs.

#include "CCliCommand.h"

class COpenCommand final : public CCliCommand
{
public:
    using CCliCommand::CCliCommand;

    static const CliCommandHelp kHelp;

    int Run() override;
};
