#pragma once

// The command line of t7helper-cli: one command, its items and the options, read without
// touching any file. A usage error leaves a message in the object.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

enum class CliCommand {
    None,
    Status,
    List,
    Install,
    Download,
    Remove,
    Update,
    Outdated,
    Search,
    Open,
    Contents,
    Keywords,
    Extract,
    Publish,
};

enum class ListView {
    Catalogue, // every entry and variant, present or not
    Source, // what the source offers
    Installed, // what is installed
};

class CCliOptions final
{
public:
    // args without the program name. False on a usage error (GetError says which).
    bool Parse(const std::vector<std::string>& args);
    const std::string& GetError() const { return m_strError; }

    static const char* CommandName(CliCommand command);

    CliCommand m_command = CliCommand::None;
    std::vector<std::string> m_items;
    bool m_bAll = false;
    ListView m_view = ListView::Catalogue;
    bool m_bJson = false;
    bool m_bQuiet = false;
    bool m_bHelp = false;
    bool m_bVersion = false;
    std::optional<std::string> m_strDataDir;
    std::optional<std::string> m_strSourceDir;
    std::optional<int> m_nLanguage;
    std::optional<std::string> m_strBaseUrl; // publish: the address of the published folder
    int m_nLimit = kDefaultLimit; // search: at most this many hits
    std::optional<std::uint32_t> m_nMapId; // open: the topic of a context id
    std::optional<std::string> m_strKeyword; // open: the topics of index keywords ("K1;K2")
    std::optional<std::string> m_strSearchIn; // search --in: the one help file, as open takes it
    bool m_bServer = false; // outdated: against the server's copies
    bool m_bOutdated = false; // update: only the outdated files

    static constexpr int kDefaultLimit = 20;

private:
    // What the options said that only the whole line can judge.
    struct ParseState
    {
        int nViewFlags = 0;
        bool bSourceView = false;
        bool bLimitGiven = false;
    };

    // True when --help or --version (before any "--") ends the parse.
    bool FindHelpOrVersion(const std::vector<std::string>& args);
    // The command, or one of its items.
    bool ParseWord(const std::string& arg);
    // The option at args[i]; i moves past a value given as the next argument.
    bool ParseOption(const std::vector<std::string>& args, std::size_t& i, ParseState& state);
    // The views and --limit against the command.
    bool CheckViews(const ParseState& state);
    bool Fail(const std::string& message);
    bool Check();

    std::string m_strError;
};
