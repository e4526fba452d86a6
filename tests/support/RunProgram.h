#pragma once

// Runs another program without a shell and collects what it wrote to stdout.

#include <string>
#include <vector>

struct ProgramResult
{
    int exitCode = -1; // -1 when it did not exit normally (signal, exec failure: 127)
    std::string out;
};

ProgramResult RunProgram(const std::vector<std::string>& args);
// Its stdout when it exits with 0, else "(exit N)", so a failure shows in comparisons.
std::string ProgramOutput(const std::vector<std::string>& args);
