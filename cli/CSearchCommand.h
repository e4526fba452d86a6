#pragma once

// search: brings the search index of the installed folder up to date (with --in, the index
// of the one help file, installed or not), then prints the best hits of the words, as text
// blocks or as JSON.

#include "CCliCommand.h"

class CSearchCommand final : public CCliCommand
{
public:
    using CCliCommand::CCliCommand;

    static const CliCommandHelp kHelp;

    int Run() override;
};
