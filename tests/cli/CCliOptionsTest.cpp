/*
 * Hands argument lists to CCliOptions::Parse and checks what it leaves behind: the command, items
 * and option fields after a success, the exact text of GetError after a failure. Both tests walk a
 * table with one argument list a row, and the first goes on with single calls for the options its
 * table has no column for. The rows name files and folders such as GS.chm and /s without creating
 * them. A new option usually touches both tests: its accepted spellings in the first, its misuse
 * in the second.
 */
#include "CCliOptions.h"

#include <gtest/gtest.h>

// Options may stand before the command, between the items or after them, and an option's value is
// not an item. In the second row "/d" goes to --data-dir, so the items are "11" and "key:1101", in
// the order given.
TEST(CCliOptionsTest, ReadsCommandsItemsAndOptionsAnywhere)
{
    const struct
    {
        std::vector<std::string> args;
        CliCommand command;
        std::vector<std::string> items;
        // Rows whose arguments choose no view expect Catalogue, which is thus the default, for
        // commands other than list too.
        ListView view;
        // An unset source and an empty one look the same here, because the check below reads the
        // field with value_or("").
        const char* source; // "" for none
    } cases[] = {
        { { "status" }, CliCommand::Status, {}, ListView::Catalogue, "" },
        { { "--quiet", "install", "11", "--data-dir", "/d", "key:1101" }, CliCommand::Install, { "11", "key:1101" },
            ListView::Catalogue, "" },
        { { "install", "--source=/s", "T7I10T10.chm" }, CliCommand::Install, { "T7I10T10.chm" }, ListView::Catalogue,
            "/s" },
        { { "list", "--source" }, CliCommand::List, {}, ListView::Source, "" },
        { { "list", "--source", "--json" }, CliCommand::List, {}, ListView::Source, "" },
        // A folder after --source is the source; list then shows what it offers.
        { { "list", "--source", "/s" }, CliCommand::List, {}, ListView::Source, "/s" },
        { { "list", "--source", "/s", "--catalogue" }, CliCommand::List, {}, ListView::Catalogue, "/s" },
        { { "list", "--installed" }, CliCommand::List, {}, ListView::Installed, "" },
        // After "--", anything is an item.
        { { "remove", "--", "--odd-name.chm" }, CliCommand::Remove, { "--odd-name.chm" }, ListView::Catalogue, "" },
        // The words of a search, quotes and stars as they come; the one file of open.
        { { "search", "pump", "\"check valve\"", "flo*" }, CliCommand::Search, { "pump", "\"check valve\"", "flo*" },
            ListView::Catalogue, "" },
        { { "search", "--", "-x" }, CliCommand::Search, { "-x" }, ListView::Catalogue, "" },
        { { "open", "GS.chm::/a b.htm#c" }, CliCommand::Open, { "GS.chm::/a b.htm#c" }, ListView::Catalogue, "" },
        { { "contents", "--json", "GS.chm" }, CliCommand::Contents, { "GS.chm" }, ListView::Catalogue, "" },
        { { "keywords", "/x/GS.chm", "-q" }, CliCommand::Keywords, { "/x/GS.chm" }, ListView::Catalogue, "" },
        { { "extract", "GS.chm", "--", "-out" }, CliCommand::Extract, { "GS.chm", "-out" }, ListView::Catalogue, "" },
    };
    // Each row gets its own CCliOptions, so no row can pass on what an earlier one left in the
    // fields.
    for (const auto& c : cases) {
        CCliOptions options;
        // Stops the test at the first refused row, since the fields mean nothing after a failed
        // Parse. Reading args.front() for the message needs a row with at least one argument,
        // which holds for this table.
        ASSERT_TRUE(options.Parse(c.args)) << c.args.front() << ": " << options.GetError();
        EXPECT_EQ(options.m_command, c.command);
        EXPECT_EQ(options.m_items, c.items);
        EXPECT_EQ(options.m_view, c.view);
        EXPECT_EQ(options.m_strSourceDir.value_or(""), c.source);
    }

    // From here one object is parsed again and again, so the checks also show that Parse resets
    // what an earlier call set.
    CCliOptions options;
    // A value may be joined with "=" as here, or be the next argument as with "--limit 3" below.
    ASSERT_TRUE(options.Parse({ "download", "--all", "--lang=2", "-q" }));
    EXPECT_TRUE(options.m_bAll);
    EXPECT_TRUE(options.m_bQuiet);
    EXPECT_EQ(options.m_nLanguage, 2);
    // No --limit was given, so the default applies.
    EXPECT_EQ(options.m_nLimit, CCliOptions::kDefaultLimit);
    ASSERT_TRUE(options.Parse({ "search", "--limit", "3", "pump", "--json" }));
    EXPECT_EQ(options.m_nLimit, 3);
    EXPECT_TRUE(options.m_bJson);
    // 1 is the smallest limit taken; the error table below has 0 refused.
    ASSERT_TRUE(options.Parse({ "search", "--limit=1", "pump" }));
    EXPECT_EQ(options.m_nLimit, 1);
    // The viewer's ways to a topic, as t7helpview takes them.
    ASSERT_TRUE(options.Parse({ "open", "--mapid", "0x14", "GS.chm" }));
    // Hexadecimal is read by its 0x prefix: 0x14 is 1 * 16 + 4 = 20.
    EXPECT_EQ(options.m_nMapId, 20u);
    EXPECT_FALSE(options.m_strKeyword);
    // The option also works with a single dash and after the file. The value is 2^32 - 1, the
    // largest that 32 unsigned bits hold; one more is refused in the error table.
    ASSERT_TRUE(options.Parse({ "open", "GS.chm", "-mapid", "4294967295" }));
    EXPECT_EQ(options.m_nMapId, 4294967295u);
    ASSERT_TRUE(options.Parse({ "open", "--keyword=flow;pump", "GS.chm" }));
    // The keywords stay one string with the semicolon in it; Parse does not split them.
    EXPECT_EQ(options.m_strKeyword, "flow;pump");
    // The map id of the call before is gone. Were it kept, it would clash with --keyword, as open
    // takes only one of the two.
    EXPECT_FALSE(options.m_nMapId);
    EXPECT_FALSE(options.m_strSearchIn);
    ASSERT_TRUE(options.Parse({ "search", "--in", "GS_eng.chm", "pump", "curve" }));
    EXPECT_EQ(options.m_strSearchIn.value_or(""), "GS_eng.chm");
    // The file after --in went to m_strSearchIn, so only the search words are left as items.
    EXPECT_EQ(options.m_items, (std::vector<std::string> { "pump", "curve" }));
    ASSERT_TRUE(options.Parse({ "search", "pump", "--in=/tmp/a b.chm" }));
    EXPECT_EQ(options.m_strSearchIn.value_or(""), "/tmp/a b.chm");
    ASSERT_TRUE(options.Parse({ "outdated", "--server", "--json" }));
    EXPECT_EQ(options.m_command, CliCommand::Outdated);
    EXPECT_TRUE(options.m_bServer);
    EXPECT_TRUE(options.m_bJson);
    ASSERT_TRUE(options.Parse({ "update", "--outdated" }));
    EXPECT_TRUE(options.m_bOutdated);
    // The --server of the call before does not carry over.
    EXPECT_FALSE(options.m_bServer);
    // Help and version win over everything else.
    ASSERT_TRUE(options.Parse({ "frobnicate", "--bogus", "--help" }));
    // "frobnicate" and "--bogus" would each be an error on their own, yet Parse succeeds once
    // --help is among the arguments, even as the last one.
    EXPECT_TRUE(options.m_bHelp);
    ASSERT_TRUE(options.Parse({ "install", "--version" }));
    // install without items is refused otherwise; --version lifts that check as well.
    EXPECT_TRUE(options.m_bVersion);
    EXPECT_FALSE(options.m_bHelp);
}

// Messages are compared whole, so rewording one in the parser means changing its rows here.
TEST(CCliOptionsTest, UsageErrorsSayWhat)
{
    // Where a row holds two faults, it fixes which one is reported. "search --all" has no words
    // either, but the misplaced --all is named; "install --source" has no items either, but the
    // view is named. "search --in a.chm" lacks words because a.chm is taken as the value of --in.
    const struct
    {
        // An empty value counts as a missing one, as in "--data-dir=". "--lang -1" takes "-1" as
        // the value and refuses it as a number, instead of calling it an unknown option.
        std::vector<std::string> args;
        // The option is named as the user typed it: "-mapid 4294967296" is answered with "option
        // -mapid", "--mapid twenty" with "option --mapid".
        const char* error;
    } cases[] = {
        { {}, "no command given" },
        { { "--quiet" }, "no command given" },
        { { "instal" }, "unknown command 'instal'" },
        { { "status", "-x" }, "unknown option '-x'" },
        { { "status", "11" }, "'status' takes no items, but '11' was given" },
        { { "update", "--all" }, "--all belongs to install, download and remove" },
        { { "install" }, "install needs items (entry, key or name) or --all" },
        { { "download", "--all", "11" }, "download takes items or --all, not both" },
        { { "list", "--installed", "--catalogue" }, "list shows one of --source, --installed and --catalogue" },
        { { "status", "--installed" }, "--source without a folder, --installed and --catalogue belong to list" },
        { { "install", "--source" }, "--source without a folder, --installed and --catalogue belong to list" },
        { { "list", "--json=yes" }, "option --json takes no value" },
        { { "status", "--data-dir" }, "option --data-dir needs a folder" },
        { { "status", "--data-dir=" }, "option --data-dir needs a folder" },
        { { "status", "--lang", "-1" }, "option --lang needs a language number (0, 1, 2, ...)" },
        { { "status", "--lang", "99999999999" }, "option --lang needs a language number (0, 1, 2, ...)" },
        { { "remove", "11", "--json" }, "--json belongs to status, list, search, contents, keywords and outdated" },
        { { "open", "GS.chm", "--json" }, "--json belongs to status, list, search, contents, keywords and outdated" },
        { { "search" }, "search needs words to look for" },
        { { "search", "--json" }, "search needs words to look for" },
        { { "search", "--all" }, "--all belongs to install, download and remove" },
        { { "search", "pump", "--limit" }, "option --limit needs a number of hits (1, 2, ...)" },
        { { "search", "pump", "--limit", "0" }, "option --limit needs a number of hits (1, 2, ...)" },
        { { "search", "pump", "--limit=-3" }, "option --limit needs a number of hits (1, 2, ...)" },
        { { "search", "pump", "--limit", "x" }, "option --limit needs a number of hits (1, 2, ...)" },
        { { "list", "--limit", "3" }, "--limit belongs to search" },
        { { "search", "pump", "--in" }, "option --in needs a help file" },
        { { "search", "pump", "--in=" }, "option --in needs a help file" },
        { { "search", "--in", "a.chm" }, "search needs words to look for" },
        { { "contents", "a.chm", "--in", "b.chm" }, "--in belongs to search" },
        { { "open" }, "open takes one help file: FILE or FILE::/topic" },
        { { "open", "a.chm", "b.chm" }, "open takes one help file: FILE or FILE::/topic" },
        { { "open", "--all" }, "--all belongs to install, download and remove" },
        { { "open", "GS.chm", "--mapid" }, "option --mapid needs a context id (20, 0x14, ...)" },
        { { "open", "GS.chm", "--mapid", "twenty" }, "option --mapid needs a context id (20, 0x14, ...)" },
        { { "open", "GS.chm", "-mapid", "4294967296" }, "option -mapid needs a context id (20, 0x14, ...)" },
        { { "open", "GS.chm", "--keyword=" }, "option --keyword needs keywords (K or \"K1;K2\")" },
        { { "open", "GS.chm", "--mapid", "1", "--keyword", "k" }, "open takes --mapid or --keyword, not both" },
        { { "open", "GS.chm::/a.htm", "--mapid", "1" }, "open takes a topic or --mapid, not both" },
        { { "open", "GS.chm::#top", "--keyword", "k" }, "open takes a topic or --keyword, not both" },
        { { "contents", "GS.chm", "--mapid", "1" }, "--mapid belongs to open" },
        { { "search", "pump", "--keyword", "k" }, "--keyword belongs to open" },
        { { "contents" }, "contents takes one help file: FILE" },
        { { "keywords", "a.chm", "b.chm" }, "keywords takes one help file: FILE" },
        { { "extract", "a.chm" }, "extract takes a help file and a folder: FILE DIR" },
        { { "extract", "a.chm", "out", "more" }, "extract takes a help file and a folder: FILE DIR" },
        { { "extract", "a.chm", "out", "--json" },
            "--json belongs to status, list, search, contents, keywords and outdated" },
        { { "contents", "a.chm", "--all" }, "--all belongs to install, download and remove" },
        { { "keywords", "a.chm", "--limit", "2" }, "--limit belongs to search" },
        { { "update", "--server" }, "--server belongs to outdated" },
        { { "outdated", "--outdated" }, "--outdated belongs to update" },
        { { "outdated", "GS.chm" }, "'outdated' takes no items, but 'GS.chm' was given" },
        { { "outdated", "--server=yes" }, "option --server takes no value" },
        { { "update", "--outdated", "--json" },
            "--json belongs to status, list, search, contents, keywords and outdated" },
    };
    for (const auto& c : cases) {
        CCliOptions options;
        // The row is identified by its expected message, not by its first argument as above,
        // because the first row has no arguments at all.
        EXPECT_FALSE(options.Parse(c.args)) << c.error;
        EXPECT_EQ(options.GetError(), c.error);
    }
}
