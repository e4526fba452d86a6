#pragma once

// update: copies every installed help file again from the source, as the context menu's
// update does; with --outdated only those the source holds in another size or newer.

#include "CHelpFileCommand.h"

class CUpdateCommand final : public CHelpFileCommand
{
public:
    using CHelpFileCommand::CHelpFileCommand;

    static const CliCommandHelp kHelp;

    int Run() override;
};
