#pragma once

// install: copies help files from the source into the installed folder, the items of the
// line or, with --all, every .chm file of the source as Copy all does.

#include "CHelpFileCommand.h"

class CInstallCommand final : public CHelpFileCommand
{
public:
    using CHelpFileCommand::CHelpFileCommand;

    static const CliCommandHelp kHelp;

    int Run() override;
};
