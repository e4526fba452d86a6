#pragma once

// list: the catalogue's entries with their variants (key, file name, presence, size and
// date) in one of three views, the catalogue, the source or the installed folder; as
// aligned text or as JSON. Without a database it says what it knows.

#include "CCliCommand.h"

class CListCommand final : public CCliCommand
{
public:
    using CCliCommand::CCliCommand;

    static const CliCommandHelp kHelp;

    int Run() override;
};
