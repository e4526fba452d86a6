#include "CCliOptions.h"

#include <gtest/gtest.h>

TEST(CCliOptionsTest, ReadsCommandsItemsAndOptionsAnywhere)
{
    const struct
    {
        std::vector<std::string> args;
        CliCommand command;
        std::vector<std::string> items;
        ListView view;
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
    };
    for (const auto& c : cases) {
        CCliOptions options;
        ASSERT_TRUE(options.Parse(c.args)) << c.args.front() << ": " << options.GetError();
        EXPECT_EQ(options.m_command, c.command);
        EXPECT_EQ(options.m_items, c.items);
        EXPECT_EQ(options.m_view, c.view);
        EXPECT_EQ(options.m_strSourceDir.value_or(""), c.source);
    }

    CCliOptions options;
    ASSERT_TRUE(options.Parse({ "download", "--all", "--lang=2", "-q" }));
    EXPECT_TRUE(options.m_bAll);
    EXPECT_TRUE(options.m_bQuiet);
    EXPECT_EQ(options.m_nLanguage, 2);
    // Help and version win over everything else.
    ASSERT_TRUE(options.Parse({ "frobnicate", "--bogus", "--help" }));
    EXPECT_TRUE(options.m_bHelp);
    ASSERT_TRUE(options.Parse({ "install", "--version" }));
    EXPECT_TRUE(options.m_bVersion);
    EXPECT_FALSE(options.m_bHelp);
}

TEST(CCliOptionsTest, UsageErrorsSayWhat)
{
    const struct
    {
        std::vector<std::string> args;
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
        { { "remove", "11", "--json" }, "--json belongs to status and list" },
    };
    for (const auto& c : cases) {
        CCliOptions options;
        EXPECT_FALSE(options.Parse(c.args)) << c.error;
        EXPECT_EQ(options.GetError(), c.error);
    }
}
