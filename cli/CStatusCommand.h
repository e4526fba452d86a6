#pragma once

// status: the data folder and how it was found, the database, the configuration and its
// language, the help-file source and how it was found, and the counts of catalogue, source
// and installed files; as aligned text or as JSON.

#include "CCliCommand.h"

struct CliStatus;

class CStatusCommand final : public CCliCommand
{
public:
    using CCliCommand::CCliCommand;

    static const CliCommandHelp kHelp;

    int Run() override;

private:
    // The figures (kExitOk, else the exit code after the message), then one form.
    int GatherStatus(CliStatus& status);
    void PrintStatusText(const CliStatus& status);
    void PrintStatusJson(const CliStatus& status);
};
