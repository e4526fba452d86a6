/*
 * Turns the arguments into one command, its items and its options. The loop in Parse takes the
 * arguments in order and stores what they say, while CheckViews and Check judge the combination
 * afterwards, because an option may stand before the command it belongs to. The first error ends
 * the parse and leaves its message for GetError. A request for help or version skips all of this.
 * A new command needs a row in the name table and a decision in the small predicates below it,
 * which both the reading and the checking consult.
 */
#include "CCliOptions.h"

#include "core/helpview/HelpViewerRequest.h"
#include "core/html/HelpTarget.h"

#include <climits>

namespace {

struct CommandName
{
    const char* name;
    CliCommand command;
};

// ParseWord goes from name to command and CommandName from command to name through this one table.
// None has no row, so CommandName gives an empty string for it.
constexpr CommandName kCommands[] = {
    { "status", CliCommand::Status },
    { "list", CliCommand::List },
    { "install", CliCommand::Install },
    { "download", CliCommand::Download },
    { "remove", CliCommand::Remove },
    { "update", CliCommand::Update },
    { "outdated", CliCommand::Outdated },
    { "search", CliCommand::Search },
    { "open", CliCommand::Open },
    { "contents", CliCommand::Contents },
    { "keywords", CliCommand::Keywords },
    { "extract", CliCommand::Extract },
    { "publish", CliCommand::Publish },
};

// A plain decimal number without sign, within int.
bool ParseNonNegative(const std::string& text, int& value)
{
    // Ten digits hold any 32-bit int and cannot overflow the long long: the largest, 9999999999,
    // is refused after the loop. Leading zeros count too, so "00000000020" with its 11 characters
    // is refused.
    if (text.empty() || text.size() > 10)
        return false;
    long long number = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return false;
        number = number * 10 + (c - '0');
    }
    if (number > INT_MAX)
        return false;
    // The result is written only on success, so a refused number leaves the caller's variable as
    // it was.
    value = static_cast<int>(number);
    return true;
}

bool ReadsOneHelpFile(CliCommand command)
{
    return command == CliCommand::Contents || command == CliCommand::Keywords;
}

// The commands left out here are status, list, update and outdated; for them ParseWord refuses
// every word after the command.
bool TakesItems(CliCommand command)
{
    // For search the items are its words, for open, contents and keywords the help file, for
    // extract the help file and the folder, for publish the source and the folder.
    return command == CliCommand::Install || command == CliCommand::Download || command == CliCommand::Remove
        || command == CliCommand::Search || command == CliCommand::Open || ReadsOneHelpFile(command)
        || command == CliCommand::Extract || command == CliCommand::Publish;
}

// Check also uses this set to demand either items or --all.
bool TakesAll(CliCommand command)
{
    return command == CliCommand::Install || command == CliCommand::Download || command == CliCommand::Remove;
}

} // namespace

const char* CCliOptions::CommandName(CliCommand command)
{
    for (const auto& entry : kCommands) {
        if (entry.command == command)
            return entry.name;
    }
    return "";
}

// The result is always false, so a caller can store the message and give up in one return
// statement.
bool CCliOptions::Fail(const std::string& message)
{
    m_strError = message;
    return false;
}

// The object is reset first, so a second call inherits no items, options or error from the one
// before.
bool CCliOptions::Parse(const std::vector<std::string>& args)
{
    *this = CCliOptions();
    if (FindHelpOrVersion(args))
        return true;
    ParseState state;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // A lone "-" and an empty argument count as words, and so does everything after the first
        // "--": "remove -- -x" gives the item "-x".
        const bool isOption = !optionsEnded && arg.size() > 1 && arg[0] == '-';
        if (!isOption) {
            if (!ParseWord(arg))
                return false;
        } else if (arg == "--") {
            optionsEnded = true;
        } else if (!ParseOption(args, i, state)) {
            // The index is passed by reference: when an option takes the next argument as its
            // value, the loop must not read that argument again.
            return false;
        }
    }
    // CheckViews must run first, because it refuses a line without a command and Check relies on
    // there being one.
    return CheckViews(state) && Check();
}

bool CCliOptions::FindHelpOrVersion(const std::vector<std::string>& args)
{
    // Help and version win over anything else on the line, mistakes included.
    for (const std::string& arg : args) {
        if (arg == "--")
            break;
        if (arg == "--help" || arg == "-h") {
            m_bHelp = true;
            return true;
        }
        // The scan goes on after --version, so "--version --help" sets both flags, while "--help
        // --version" returns at once with only m_bHelp set.
        if (arg == "--version")
            m_bVersion = true;
    }
    return m_bVersion;
}

bool CCliOptions::ParseWord(const std::string& arg)
{
    // The first word is the command even when options stand before it; the words after it are its
    // items.
    if (m_command == CliCommand::None) {
        for (const auto& entry : kCommands) {
            if (arg == entry.name)
                m_command = entry.command;
        }
        if (m_command == CliCommand::None)
            return Fail("unknown command '" + arg + "'");
    } else if (TakesItems(m_command)) {
        m_items.push_back(arg);
    } else {
        return Fail("'" + std::string(CommandName(m_command)) + "' takes no items, but '" + arg + "' was given");
    }
    return true;
}

bool CCliOptions::ParseOption(const std::vector<std::string>& args, std::size_t& i, ParseState& state)
{
    const std::string& arg = args[i];
    // "--name=value" or "--name value".
    std::string name = arg;
    std::optional<std::string> value;
    // The split is at the first "=", so "--keyword=a=b" has the value "a=b". Names with a single
    // dash are not split, which makes "-mapid=20" an unknown option, while "-mapid 20" is read.
    if (const std::size_t eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
        name = arg.substr(0, eq);
        value = arg.substr(eq + 1);
    }
    auto takeValue = [&](bool optional) -> bool {
        if (value)
            return true;
        // A next argument of two or more characters that begins with "-" is left alone as an
        // option, so a folder called "-x" has to be written "--data-dir=-x". An empty next
        // argument is taken, and the callers that need text refuse it.
        if (i + 1 < args.size() && !(args[i + 1].size() > 1 && args[i + 1][0] == '-')) {
            value = args[++i];
            return true;
        }
        return optional;
    };
    // This catches only a value joined with "=", such as "--json=1". A word that follows the
    // option is not touched and is read later as the command or an item.
    auto noValue = [&]() { return value ? Fail("option " + name + " takes no value") : true; };

    if (name == "--quiet" || name == "-q") {
        if (!noValue())
            return false;
        m_bQuiet = true;
    } else if (name == "--json") {
        if (!noValue())
            return false;
        m_bJson = true;
    } else if (name == "--all") {
        if (!noValue())
            return false;
        m_bAll = true;
    } else if (name == "--server" || name == "--outdated") {
        if (!noValue())
            return false;
        (name == "--server" ? m_bServer : m_bOutdated) = true;
    } else if (name == "--installed" || name == "--catalogue") {
        if (!noValue())
            return false;
        m_view = name == "--installed" ? ListView::Installed : ListView::Catalogue;
        // Occurrences are counted, not distinct views, so "list --installed --installed" is
        // refused as well.
        ++state.nViewFlags;
    } else if (name == "--data-dir") {
        // takeValue has to come first: once it returns true the optional is filled and may be
        // dereferenced.
        if (!takeValue(false) || value->empty())
            return Fail("option --data-dir needs a folder");
        m_strDataDir = *value;
    } else if (name == "--lang") {
        int language = 0;
        if (!takeValue(false) || !ParseNonNegative(*value, language))
            return Fail("option --lang needs a language number (0, 1, 2, ...)");
        m_nLanguage = language;
    } else if (name == "--base-url") {
        if (!takeValue(false) || value->empty())
            return Fail("option --base-url needs the address of the published folder");
        m_strBaseUrl = *value;
    } else if (name == "--limit") {
        // Zero passes ParseNonNegative, so the lower bound of 1 needs its own test.
        if (!takeValue(false) || !ParseNonNegative(*value, m_nLimit) || m_nLimit < 1)
            return Fail("option --limit needs a number of hits (1, 2, ...)");
        // m_nLimit has a default, so an explicit "--limit 20" would look the same as no option;
        // the flag lets CheckViews tell them apart.
        state.bLimitGiven = true;
    } else if (name == "--mapid" || name == "-mapid") {
        std::uint32_t nId = 0;
        if (!takeValue(false) || !ParseContextId(*value, nId))
            return Fail("option " + name + " needs a context id (20, 0x14, ...)");
        m_nMapId = nId;
    } else if (name == "--keyword") {
        if (!takeValue(false) || value->empty())
            return Fail("option --keyword needs keywords (K or \"K1;K2\")");
        m_strKeyword = *value;
    } else if (name == "--in") {
        if (!takeValue(false) || value->empty())
            return Fail("option --in needs a help file");
        m_strSearchIn = *value;
    } else if (name == "--source") {
        // With a folder: the source to use. Alone: the source view of list.
        takeValue(true);
        // "list --source --json" takes no value and asks for the source view. A plain word is
        // always taken as the folder, so "--source list" makes list the folder and leaves the line
        // without a command.
        if (value) {
            if (value->empty())
                return Fail("option --source needs a folder");
            m_strSourceDir = *value;
        } else {
            state.bSourceView = true;
            ++state.nViewFlags;
        }
    } else {
        return Fail("unknown option '" + arg + "'");
    }
    return true;
}

bool CCliOptions::CheckViews(const ParseState& state)
{
    if (m_command == CliCommand::None)
        return Fail("no command given");
    // "--source DIR" does not raise the count, so it passes here with other commands too.
    if (state.nViewFlags > 0 && m_command != CliCommand::List)
        return Fail("--source without a folder, --installed and --catalogue belong to list");
    if (state.nViewFlags > 1)
        return Fail("list shows one of --source, --installed and --catalogue");
    if (state.bLimitGiven && m_command != CliCommand::Search)
        return Fail("--limit belongs to search");
    if (m_strSearchIn && m_command != CliCommand::Search)
        return Fail("--in belongs to search");
    // A bare --source reaches m_view here, after the count has shown that it is the one view asked
    // for. In "list --installed --source DIR" the count is 1 from --installed, so that view stays
    // and DIR is just the source to use.
    if (state.bSourceView)
        m_view = ListView::Source;
    else if (state.nViewFlags == 0 && m_strSourceDir && m_command == CliCommand::List)
        m_view = ListView::Source; // "list --source DIR": what DIR offers
    return true;
}

// Tests first that the options belong to the command, then the number of items. Status, list,
// update and outdated need no test of items, since ParseWord has already refused theirs.
bool CCliOptions::Check()
{
    const std::string command = CommandName(m_command);
    if (m_bJson && m_command != CliCommand::Status && m_command != CliCommand::List && m_command != CliCommand::Search
        && !ReadsOneHelpFile(m_command) && m_command != CliCommand::Outdated)
        return Fail("--json belongs to status, list, search, contents, keywords and outdated");
    if (m_strBaseUrl && m_command != CliCommand::Publish)
        return Fail("--base-url belongs to publish");
    if (m_bServer && m_command != CliCommand::Outdated)
        return Fail("--server belongs to outdated");
    if (m_bOutdated && m_command != CliCommand::Update)
        return Fail("--outdated belongs to update");
    if (m_bAll && !TakesAll(m_command))
        return Fail("--all belongs to install, download and remove");
    // These tests ask whether the options were given, not what they hold, so an id of 0 would
    // still count as given.
    if ((m_nMapId || m_strKeyword) && m_command != CliCommand::Open)
        return Fail(std::string(m_nMapId ? "--mapid" : "--keyword") + " belongs to open");
    if (m_command == CliCommand::Search) {
        if (m_items.empty())
            return Fail("search needs words to look for");
    } else if (m_command == CliCommand::Open) {
        if (m_items.size() != 1)
            return Fail("open takes one help file: FILE or FILE::/topic");
        if (m_nMapId && m_strKeyword)
            return Fail("open takes --mapid or --keyword, not both");
        // The topic may already be part of the item, as in "FILE::/topic", and would then compete
        // with the option. Taking front() relies on the count tested above.
        if ((m_nMapId || m_strKeyword) && !HelpTargetTopicLink(ParseHelpTarget(m_items.front())).empty())
            return Fail(std::string("open takes a topic or ") + (m_nMapId ? "--mapid" : "--keyword") + ", not both");
    } else if (ReadsOneHelpFile(m_command)) {
        if (m_items.size() != 1)
            return Fail(command + " takes one help file: FILE");
    } else if (m_command == CliCommand::Extract) {
        if (m_items.size() != 2)
            return Fail("extract takes a help file and a folder: FILE DIR");
    } else if (m_command == CliCommand::Publish) {
        if (m_items.size() != 2 || !m_strBaseUrl)
            return Fail("publish takes a source folder, a folder to publish in and --base-url URL");
    } else if (TakesAll(m_command)) {
        // Exactly one of the two must be given: "install --all X" fails here and a bare "install"
        // fails in the next test.
        if (m_bAll && !m_items.empty())
            return Fail(command + " takes items or --all, not both");
        if (!m_bAll && m_items.empty())
            return Fail(command + " needs items (entry, key or name) or --all");
    }
    return true;
}
