#pragma once

// t7helper-cli's shared plumbing: it reads the command line, looks the command up and runs
// it, and holds what every command works with: the options, the installation's session,
// the output streams with what they are (terminals or not), the interrupt flag and the
// exit codes. Each command is a class of its own on CCliCommand.

#include "CCliOptions.h"
#include "CCliSession.h"

#include <atomic>
#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

class CCliApp final
{
public:
    static constexpr int kExitOk = 0;
    static constexpr int kExitFailed = 1;
    static constexpr int kExitUsage = 2;
    static constexpr int kExitNoDatabase = 3;
    static constexpr int kExitNoSource = 4;
    static constexpr int kExitOutdated = 5; // outdated: some help files are
    static constexpr int kExitInterrupted = 130;

    static constexpr const char* kProgram = "t7helper-cli";

    // interrupt: set (by a signal) to stop at the next safe point.
    CCliApp(std::ostream& out, std::ostream& err, const std::atomic<bool>& interrupt);
    CCliApp(const CCliApp&) = delete;
    CCliApp& operator=(const CCliApp&) = delete;

    // Whether the error stream is a terminal (the progress line is then rewritten in
    // place), and its width.
    void SetTerminal(bool terminal, std::size_t width);
    // Whether the output stream is a terminal (search then shows its hits in bold).
    void SetOutputTerminal(bool terminal) { m_bOutTerminal = terminal; }

    // args without the program name.
    int Run(const std::vector<std::string>& args);

    static std::string HelpText();
    static std::string VersionText();

    // What the commands work with.
    const CCliOptions& Options() const { return m_options; }
    CCliSession& Session() { return m_session; }
    std::ostream& Out() { return m_out; }
    std::ostream& Err() { return m_err; }
    const std::atomic<bool>& Interrupt() const { return m_interrupt; }
    bool IsErrorTerminal() const { return m_bTerminal; }
    bool IsOutputTerminal() const { return m_bOutTerminal; }
    std::size_t GetWidth() const { return m_nWidth; }

    // "t7helper-cli: message" on err, made safe for a terminal.
    static void WriteMessage(std::ostream& err, const std::string& message);

private:
    // False (after the message) when --lang names a language the database has no texts in.
    bool IsLanguageHeld();

    std::ostream& m_out;
    std::ostream& m_err;
    const std::atomic<bool>& m_interrupt;
    bool m_bTerminal = false;
    bool m_bOutTerminal = false;
    std::size_t m_nWidth = 0;
    CCliOptions m_options;
    CCliSession m_session;
};
