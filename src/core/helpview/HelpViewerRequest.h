#pragma once

// What a caller asks of the help viewer, as the help host on Windows is asked: a topic, a
// context id, keywords of the index, the index, the search, or to close. One request comes
// from t7helpview's command line or from another program, and is handed to the running
// viewer (or to the viewer that starts) in the same form.
//
//   t7helpview FILE.chm[::/topic.htm[#anchor]]
//   t7helpview --mapid N FILE.chm           (also -mapid, as hh.exe spells it)
//   t7helpview --keyword "K1;K2" FILE.chm
//   t7helpview --index [TEXT] FILE.chm
//   t7helpview --search "words" [FILE.chm]
//   t7helpview --close-all

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

enum class HelpRequestKind {
    Start, // no help file: the list of installed files and the search
    Topic,
    Context,
    Keyword,
    Index,
    Search,
    CloseAll,
};

struct HelpRequest
{
    HelpRequestKind kind = HelpRequestKind::Start;
    std::string strFile; // the help file as given; empty for Start, CloseAll and a search alone
    std::string strTopic; // Topic: "/page.htm#anchor", empty for the file's own choice
    std::uint32_t nContextId = 0;
    std::string strText; // the keywords, the index text or the search words
};

struct HelpViewerArguments
{
    HelpRequest request;
    std::string strFolder; // --folder: the installed help files
    bool bNewWindow = false; // a viewer of its own, not handed over
    bool bQuitAfterFirstPage = false; // for measuring the start
    bool bReportPages = false; // for measuring: each page drawn is printed with the time
    bool bShowVersion = false; // --version: the program prints its version
};

enum class HelpArgumentsOutcome {
    Run,
    Done, // --help (strMessage goes to standard output) or --version
    UsageError, // strMessage says why, with the usage
};

HelpArgumentsOutcome ParseHelpViewerArguments(
    const std::vector<std::string>& args, HelpViewerArguments& parsed, std::string& strMessage);

// The same for a program's own arguments (argv[0] is the program): --help and --version
// (with pszVersion) are printed on standard output, a usage error on standard error, and the
// exit code is returned; nothing when the program goes on with args.
std::optional<int> ReadHelpViewerArguments(int argc, char* argv[], const char* pszVersion, HelpViewerArguments& args);

// The viewer's arguments that make the same request, for programs that start it.
std::vector<std::string> HelpViewerArgumentsFor(const HelpRequest& request);

// "FILE.chm::/topic.htm#a" (read as ParseHelpTarget reads it) -> "FILE.chm" and
// "/topic.htm#a"; and back.
void SplitHelpTarget(const std::string& strTarget, std::string& strFile, std::string& strTopic);
std::string JoinHelpTarget(const std::string& strFile, const std::string& strTopic);

// "20", "0x14": a context id as help projects write them. False for anything else or a
// number beyond 32 bits.
bool ParseContextId(const std::string& strText, std::uint32_t& nId);
