#pragma once

// extract: every file of a help file (its pages, pictures, style sheets, contents and index;
// not the records that only the reader uses) written below a folder with its path, as
// hh -decompile does. A name that would leave the folder is refused and named, and the
// rest is still written.

#include "CCliCommand.h"

class CExtractCommand final : public CCliCommand
{
public:
    using CCliCommand::CCliCommand;

    static const CliCommandHelp kHelp;

    int Run() override;
};
