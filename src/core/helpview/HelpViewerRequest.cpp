/*
 * Turns command-line words into a HelpRequest and a HelpRequest back into such words, so a program
 * that starts the viewer and the viewer itself share one form. Parsing makes one pass over the
 * words: options take effect at once, while plain words are collected and get their meaning after
 * the loop, when the kind of request is known. A thin wrapper for a program's main prints the
 * message and turns the outcome into an exit code. Targets such as FILE::/topic are split and
 * joined through the functions of HelpTarget.h.
 */
#include "core/helpview/HelpViewerRequest.h"

#include "core/html/HelpTarget.h"
#include "core/text/Ascii.h"

#include <cstdio>

namespace {

const char kUsage[] = "Usage: t7helpview [--folder DIR] [--new-window] FILE.chm[::/topic.htm[#anchor]]\n"
                      "       t7helpview [--folder DIR] [--new-window] --mapid N FILE.chm\n"
                      "       t7helpview [--folder DIR] [--new-window] --keyword \"K1;K2\" FILE.chm\n"
                      "       t7helpview [--folder DIR] [--new-window] --index [TEXT] FILE.chm\n"
                      "       t7helpview [--folder DIR] [--new-window] --search \"words\" [FILE.chm]\n"
                      "       t7helpview --close-all\n"
                      "       t7helpview --version | --help\n"
                      "       t7helpview --quit-after-first-page ...   (ends once the first page is drawn)\n"
                      "       t7helpview --report-pages ...   (prints the monotonic clock's milliseconds and the\n"
                      "                                        address of each page drawn)\n"
                      "Shows help files in the viewer of this session: a viewer that runs already takes the\n"
                      "request and this command ends; --new-window starts a viewer of its own. The search\n"
                      "covers every help file of the installed folder (DIR, else the CHM folder of the suite's\n"
                      "data folder). A context id (N, decimal or 0x hex) or keyword that the file does not have\n"
                      "is shown as an error page, and the exit code is 1.\n";

// Fills the message and returns the outcome together, so that a caller can report an error and
// leave in one return statement.
HelpArgumentsOutcome Usage(const std::string& strWhy, std::string& strMessage)
{
    strMessage = "t7helpview: " + strWhy + "\n" + kUsage;
    return HelpArgumentsOutcome::UsageError;
}

} // namespace

// Reads the digits into 64 bits and checks the range at the end: "0x14" becomes base 16 with the
// digits 1 and 4, so 20. nId is written on success only.
bool ParseContextId(const std::string& strText, std::uint32_t& nId)
{
    std::string_view digits = strText;
    int nBase = 10;
    if (ascii::StartsWithNoCase(digits, "0x")) {
        digits.remove_prefix(2);
        nBase = 16;
    }
    // Ten digits are enough for 4294967295, the largest id in decimal. The limit also keeps value
    // from overflowing, since ten hex digits fill 40 bits. A bare "0x" ends here as empty.
    if (digits.empty() || digits.size() > 10)
        return false;
    std::uint64_t value = 0;
    for (const char c : digits) {
        // Stays -1 for a character that is no digit of the base, so "1f" without its 0x is
        // refused.
        int nDigit = -1;
        if (c >= '0' && c <= '9')
            nDigit = c - '0';
        else if (nBase == 16 && ascii::Lower(c) >= 'a' && ascii::Lower(c) <= 'f')
            nDigit = ascii::Lower(c) - 'a' + 10;
        if (nDigit < 0)
            return false;
        value = value * static_cast<std::uint64_t>(nBase) + static_cast<std::uint64_t>(nDigit);
    }
    // "4294967296" passes the length check and is refused here.
    if (value > 0xFFFFFFFFu)
        return false;
    nId = static_cast<std::uint32_t>(value);
    return true;
}

void SplitHelpTarget(const std::string& strTarget, std::string& strFile, std::string& strTopic)
{
    const HelpTarget target = ParseHelpTarget(strTarget);
    strFile = target.strFile;
    strTopic = HelpTargetTopicLink(target);
}

std::string JoinHelpTarget(const std::string& strFile, const std::string& strTopic)
{
    HelpTarget target;
    target.strFile = strFile;
    // The first '#' separates: "/a.htm#b#c" gives "/a.htm" and "b#c". Without one, substr(0, npos)
    // takes the whole text and the fragment stays empty.
    const std::size_t nHash = strTopic.find('#');
    target.strTopic = strTopic.substr(0, nHash);
    if (nHash != std::string::npos)
        target.strFragment = strTopic.substr(nHash + 1);
    return FormatHelpTarget(target);
}

HelpArgumentsOutcome ParseHelpViewerArguments(
    const std::vector<std::string>& args, HelpViewerArguments& parsed, std::string& strMessage)
{
    // Nothing of an earlier call survives. After a usage error, parsed may hold the options read
    // up to that point.
    parsed = {};
    strMessage.clear();
    HelpRequest& request = parsed.request;
    std::vector<std::string> positionals;
    bool bHaveKind = false;
    // "--index TEXT FILE" and "--index FILE": the word after --index is TEXT only when a file follows.
    std::size_t nIndexTextAt = std::string::npos;
    // Accepts one request option per command line; a second one is an error even when it repeats
    // the first. Without any, the kind stays Start.
    const auto setKind = [&](HelpRequestKind kind, const std::string& strOption) {
        if (bHaveKind)
            return Usage(strOption + " cannot be combined with another request", strMessage);
        bHaveKind = true;
        request.kind = kind;
        return HelpArgumentsOutcome::Run;
    };
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // A value is the next word whatever it looks like: in "--keyword --index a.chm" the
        // keyword is "--index".
        const bool bHasValue = i + 1 < args.size();
        // Ends the parsing at once, so words after --help are not checked, while an error before
        // it has already been returned.
        if (arg == "--help" || arg == "-h") {
            strMessage = kUsage;
            return HelpArgumentsOutcome::Done;
        }
        if (arg == "--version") {
            parsed.bShowVersion = true;
            return HelpArgumentsOutcome::Done;
        }
        HelpArgumentsOutcome outcome = HelpArgumentsOutcome::Run;
        if (arg == "--quit-after-first-page") {
            parsed.bQuitAfterFirstPage = true;
        } else if (arg == "--report-pages") {
            parsed.bReportPages = true;
        } else if (arg == "--new-window") {
            parsed.bNewWindow = true;
        } else if (arg == "--close-all") {
            outcome = setKind(HelpRequestKind::CloseAll, arg);
        } else if (arg == "--folder" && bHasValue) {
            parsed.strFolder = args[++i];
        } else if ((arg == "--mapid" || arg == "-mapid") && bHasValue) {
            outcome = setKind(HelpRequestKind::Context, arg);
            // The index moves on only when the kind was accepted, and args[i] in the message is
            // then the rejected value itself.
            if (outcome == HelpArgumentsOutcome::Run && !ParseContextId(args[++i], request.nContextId))
                return Usage("not a context id: " + args[i], strMessage);
        } else if (arg == "--keyword" && bHasValue) {
            outcome = setKind(HelpRequestKind::Keyword, arg);
            request.strText = args[++i];
        } else if (arg == "--search" && bHasValue) {
            outcome = setKind(HelpRequestKind::Search, arg);
            request.strText = args[++i];
        } else if (arg == "--index") {
            outcome = setKind(HelpRequestKind::Index, arg);
            // Remembers how many plain words came before --index; 0 means that any text and file
            // both follow it.
            nIndexTextAt = positionals.size();
        } else if (!arg.empty() && arg[0] == '-') {
            // An option that takes a value gets here only as the last word, because the branches
            // above ask for bHasValue; hence the different message.
            const bool bNeedsValue
                = arg == "--folder" || arg == "--mapid" || arg == "-mapid" || arg == "--keyword" || arg == "--search";
            return Usage((bNeedsValue ? "a value is missing after " : "unknown option ") + arg, strMessage);
        } else {
            positionals.push_back(arg);
        }
        if (outcome != HelpArgumentsOutcome::Run)
            return outcome;
    }
    // "--index foo a.chm" has two plain words after the option: "foo" becomes the text and "a.chm"
    // stays as the file. In "a.chm --index foo" the count is 1, so the words are left alone and
    // refused below as two files.
    if (request.kind == HelpRequestKind::Index && positionals.size() == 2 && nIndexTextAt == 0) {
        request.strText = positionals.front();
        positionals.erase(positionals.begin());
    }
    if (positionals.size() > 1)
        return Usage("one help file at a time", strMessage);
    const std::string target = positionals.empty() ? std::string() : positionals.front();
    switch (request.kind) {
    case HelpRequestKind::Start:
        if (!target.empty()) {
            request.kind = HelpRequestKind::Topic;
            SplitHelpTarget(target, request.strFile, request.strTopic);
        }
        break;
    case HelpRequestKind::Context:
    case HelpRequestKind::Keyword:
    case HelpRequestKind::Index: {
        if (target.empty())
            return Usage("a help file is needed", strMessage);
        // A topic in the target is dropped for these kinds: "--mapid 20 a.chm::/b.htm" keeps
        // a.chm, as the id decides the page.
        std::string strTopic;
        SplitHelpTarget(target, request.strFile, strTopic);
        break;
    }
    // A file is optional for a search, so an empty target passes without an error.
    case HelpRequestKind::Search:
        SplitHelpTarget(target, request.strFile, request.strTopic);
        break;
    case HelpRequestKind::CloseAll:
        if (!target.empty())
            return Usage("--close-all takes no help file", strMessage);
        break;
    // No option sets this kind; it arises in the Start case above, so the label just completes the
    // enumeration.
    case HelpRequestKind::Topic:
        break;
    }
    return HelpArgumentsOutcome::Run;
}

std::optional<int> ReadHelpViewerArguments(int argc, char* argv[], const char* pszVersion, HelpViewerArguments& args)
{
    std::string strMessage;
    // With argc 0 there is no program name to skip, and the range is empty instead of running
    // backwards.
    const std::vector<std::string> words(argv + (argc > 0 ? 1 : 0), argv + argc);
    switch (ParseHelpViewerArguments(words, args, strMessage)) {
    case HelpArgumentsOutcome::Done:
        if (args.bShowVersion)
            std::printf("t7helpview %s\n", pszVersion);
        else
            std::fputs(strMessage.c_str(), stdout);
        return 0;
    case HelpArgumentsOutcome::UsageError:
        std::fputs(strMessage.c_str(), stderr);
        // Differs from the exit code 1 that the usage text gives for an unknown id or keyword.
        return 2;
    case HelpArgumentsOutcome::Run:
        break;
    }
    return std::nullopt;
}

// The words stand in the order the parser needs, the index text before the file. The folder and
// window options are no part of a HelpRequest, so a caller that wants them adds them itself.
std::vector<std::string> HelpViewerArgumentsFor(const HelpRequest& request)
{
    const std::string target = JoinHelpTarget(request.strFile, request.strTopic);
    switch (request.kind) {
    case HelpRequestKind::Start:
        return {};
    case HelpRequestKind::Topic:
        return { target };
    case HelpRequestKind::Context:
        return { "--mapid", std::to_string(request.nContextId), request.strFile };
    case HelpRequestKind::Keyword:
        return { "--keyword", request.strText, request.strFile };
    case HelpRequestKind::Index:
        // An empty TEXT would read as no TEXT; a text is only given when there is one.
        if (request.strText.empty())
            return { "--index", request.strFile };
        return { "--index", request.strText, request.strFile };
    case HelpRequestKind::Search:
        if (request.strFile.empty())
            return { "--search", request.strText };
        return { "--search", request.strText, target };
    case HelpRequestKind::CloseAll:
        return { "--close-all" };
    }
    return {};
}
