/*
 * Checks how a help viewer's command line becomes a request, and how a request becomes a command
 * line again. A table of good command lines is parsed and compared field by field, then written
 * out by HelpViewerArgumentsFor and parsed a second time, so the parser and the writer have to
 * agree. The other tests cover options that belong to the viewer and not to the request, the
 * wording of usage errors, and the number forms that ParseContextId takes.
 */
#include "core/helpview/HelpViewerRequest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Args = std::vector<std::string>;

// One command line and the request it must give. Fields that a request does not use are expected
// empty or 0, so a value left behind by the parser fails the row as well.
struct Good
{
    const char* pszName;
    Args args;
    HelpRequestKind kind;
    std::string strFile;
    std::string strTopic;
    std::uint32_t nId;
    std::string strText;
};

// 0x14 is 1 * 16 + 4 = 20, the same id as in the decimal row, and 4294967295 is the largest value
// of 32 bits. After --index a single argument is the file; with two, the first is the text. A
// context id drops the topic from a.chm::/p.htm, while a search keeps it.
const Good kGood[] = {
    { "nothing: the start page", {}, HelpRequestKind::Start, "", "", 0, "" },
    { "a file", { "a.chm" }, HelpRequestKind::Topic, "a.chm", "", 0, "" },
    { "a topic", { "/h/A.CHM::/t/p.htm#x" }, HelpRequestKind::Topic, "/h/A.CHM", "/t/p.htm#x", 0, "" },
    { "a context id", { "--mapid", "20", "a.chm" }, HelpRequestKind::Context, "a.chm", "", 20, "" },
    { "hh's spelling", { "-mapid", "0x14", "a.chm" }, HelpRequestKind::Context, "a.chm", "", 20, "" },
    { "the file first", { "a.chm", "--mapid", "4294967295" }, HelpRequestKind::Context, "a.chm", "", 0xFFFFFFFF, "" },
    { "an id ignores a topic", { "--mapid", "7", "a.chm::/p.htm" }, HelpRequestKind::Context, "a.chm", "", 7, "" },
    { "keywords", { "--keyword", "pump;valve", "a.chm" }, HelpRequestKind::Keyword, "a.chm", "", 0, "pump;valve" },
    { "the index", { "--index", "a.chm" }, HelpRequestKind::Index, "a.chm", "", 0, "" },
    { "the index at a text", { "--index", "pu", "a.chm" }, HelpRequestKind::Index, "a.chm", "", 0, "pu" },
    { "a search", { "--search", "flange gasket" }, HelpRequestKind::Search, "", "", 0, "flange gasket" },
    { "a search beside a file", { "--search", "w", "a.chm::/p.htm" }, HelpRequestKind::Search, "a.chm", "/p.htm", 0,
        "w" },
    { "close all", { "--close-all" }, HelpRequestKind::CloseAll, "", "", 0, "" },
};

} // namespace

TEST(HelpViewerRequestTest, ArgumentsBecomeRequests)
{
    for (const auto& c : kGood) {
        SCOPED_TRACE(c.pszName);
        HelpViewerArguments parsed;
        std::string strMessage;
        // A failed ASSERT leaves the whole test, so the rows after a bad one are not run; the
        // trace above names the row that stopped it.
        ASSERT_EQ(ParseHelpViewerArguments(c.args, parsed, strMessage), HelpArgumentsOutcome::Run) << strMessage;
        EXPECT_EQ(parsed.request.kind, c.kind);
        EXPECT_EQ(parsed.request.strFile, c.strFile);
        EXPECT_EQ(parsed.request.strTopic, c.strTopic);
        EXPECT_EQ(parsed.request.nContextId, c.nId);
        EXPECT_EQ(parsed.request.strText, c.strText);
        EXPECT_FALSE(parsed.bNewWindow);

        // What a program passes on means the same.
        HelpViewerArguments again;
        // The second result is held against the table, not against the first spelling: -mapid 0x14
        // may be written out in another form as long as it still means id 20 in a.chm. A fresh
        // object keeps values of the first parse from hiding a loss.
        ASSERT_EQ(ParseHelpViewerArguments(HelpViewerArgumentsFor(parsed.request), again, strMessage),
            HelpArgumentsOutcome::Run)
            << strMessage;
        EXPECT_EQ(again.request.kind, c.kind);
        EXPECT_EQ(again.request.strFile, c.strFile);
        EXPECT_EQ(again.request.strTopic, c.strTopic);
        EXPECT_EQ(again.request.nContextId, c.nId);
        EXPECT_EQ(again.request.strText, c.strText);
    }
}

TEST(HelpViewerRequestTest, OptionsOfTheViewer)
{
    HelpViewerArguments parsed;
    std::string strMessage;
    // --folder takes the argument after it as its value, so /d must not be counted as the help
    // file; a.chm at the end is.
    ASSERT_EQ(ParseHelpViewerArguments(
                  { "--new-window", "--folder", "/d", "--quit-after-first-page", "--report-pages", "a.chm" }, parsed,
                  strMessage),
        HelpArgumentsOutcome::Run);
    EXPECT_TRUE(parsed.bNewWindow);
    EXPECT_TRUE(parsed.bReportPages);
    EXPECT_TRUE(parsed.bQuitAfterFirstPage);
    EXPECT_EQ(parsed.strFolder, "/d");
    EXPECT_EQ(parsed.request.strFile, "a.chm");

    // Done tells the caller that there is no request to run. Only one fragment of the help text is
    // compared, so the rest can be reworded freely.
    EXPECT_EQ(ParseHelpViewerArguments({ "--help" }, parsed, strMessage), HelpArgumentsOutcome::Done);
    EXPECT_NE(strMessage.find("--mapid N FILE.chm"), std::string::npos);
    // The option counts even after a file name has been read.
    EXPECT_EQ(ParseHelpViewerArguments({ "a.chm", "--version" }, parsed, strMessage), HelpArgumentsOutcome::Done);
    EXPECT_TRUE(parsed.bShowVersion);
}

TEST(HelpViewerRequestTest, UsageErrorsSayWhy)
{
    // 4294967296 is one more than 32 bits can hold, and 0x has no digits after the prefix. In the
    // row with -1 the argument is taken as the value of --mapid, so the error is about the id and
    // not about an unknown option. When two requests meet, the message names the second one.
    const std::pair<Args, const char*> cases[] = {
        { { "--mapid", "x1", "a.chm" }, "not a context id: x1" },
        { { "--mapid", "4294967296", "a.chm" }, "not a context id: 4294967296" },
        { { "--mapid", "0x", "a.chm" }, "not a context id: 0x" },
        { { "--mapid", "-1", "a.chm" }, "not a context id: -1" },
        { { "--mapid", "20" }, "a help file is needed" },
        { { "--keyword", "k" }, "a help file is needed" },
        { { "--index" }, "a help file is needed" },
        { { "--mapid" }, "a value is missing after --mapid" },
        { { "a.chm", "--search" }, "a value is missing after --search" },
        { { "--bogus", "a.chm" }, "unknown option --bogus" },
        { { "a.chm", "b.chm" }, "one help file at a time" },
        { { "--index", "t", "a.chm", "b.chm" }, "one help file at a time" },
        { { "--mapid", "1", "--keyword", "k", "a.chm" }, "--keyword cannot be combined with another request" },
        { { "--close-all", "a.chm" }, "--close-all takes no help file" },
    };
    for (const auto& [args, pszWhy] : cases) {
        HelpViewerArguments parsed;
        std::string strMessage;
        EXPECT_EQ(ParseHelpViewerArguments(args, parsed, strMessage), HelpArgumentsOutcome::UsageError) << pszWhy;
        // rfind with position 0 can only match at the very start, so this is a prefix test: it
        // gives 0 when the message begins with the reason followed by the usage text.
        EXPECT_EQ(strMessage.rfind(std::string("t7helpview: ") + pszWhy + "\nUsage:", 0), 0u) << strMessage;
    }
}

TEST(HelpViewerRequestTest, ContextIdsAreDecimalOrHex)
{
    const std::pair<const char*, std::uint32_t> good[] = {
        { "0", 0 },
        { "20", 20 },
        { "0x14", 20 },
        { "0XfF", 255 },
        { "4294967295", 0xFFFFFFFF },
        { "0xFFFFFFFF", 0xFFFFFFFF },
        { "0000000042", 42 },
    };
    for (const auto& [text, nExpected] : good) {
        // Since nId starts at 0, the row for "0" is proved by the return value alone.
        std::uint32_t nId = 0;
        EXPECT_TRUE(ParseContextId(text, nId)) << text;
        EXPECT_EQ(nId, nExpected) << text;
    }
    // The whole string has to be the number: blanks, a sign or an exponent spoil it. Hex digits
    // need the 0x prefix, so "ab" fails, and 0x100000000 is 2 to the power of 32, one past the
    // largest id.
    for (const char* bad : { "", " 1", "1 ", "+1", "1e3", "0x100000000", "12345678901", "0x", "ab" }) {
        std::uint32_t nId = 0;
        EXPECT_FALSE(ParseContextId(bad, nId)) << bad;
    }
}
