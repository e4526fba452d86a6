#pragma once

// remove: deletes installed help files, the items of the line or, with --all, every
// installed .chm file as the context menu does, stopping at the first one that stays.

#include "CHelpFileCommand.h"

class CRemoveCommand final : public CHelpFileCommand
{
public:
    using CHelpFileCommand::CHelpFileCommand;

    static const CliCommandHelp kHelp;

    int Run() override;
};
