/*
 * Pins down how a connection string is split into keys and values, and that a path quoted for such
 * a string comes back unchanged when it is parsed. Keys are stored in lower case, so the lookups
 * use that form.
 */
#include "core/data/ConnectionString.h"

#include <gtest/gtest.h>

namespace {

TEST(ConnectionStringTest, KeysIgnoreCaseAndBlanksValuesMayBeQuoted)
{
    std::map<std::string, std::string> values;
    ASSERT_TRUE(ParseConnectionString(
        "Provider=Microsoft.Jet.OLEDB.4.0;Data Source = /data/TRVT_T7MGR.mdb ; MODE = Read;;junk", values));
    EXPECT_EQ(values["provider"], "Microsoft.Jet.OLEDB.4.0");
    EXPECT_EQ(values["data source"], "/data/TRVT_T7MGR.mdb");
    EXPECT_EQ(values["mode"], "Read");
    EXPECT_EQ(values.count("junk"), 0u);

    // Inside quotes a semicolon is plain text and a doubled quote stands for one, so 'x''y' yields
    // x'y.
    ASSERT_TRUE(ParseConnectionString("Data Source=\"/a;b/\"\"c\"\".mdb\" ;Provider='x''y'", values));
    EXPECT_EQ(values["data source"], "/a;b/\"c\".mdb");
    EXPECT_EQ(values["provider"], "x'y");

    ASSERT_TRUE(ParseConnectionString("Data Source=a;data source=b", values));
    EXPECT_EQ(values["data source"], "b");

    // A quoted value must be closed, and text straight after the closing quote fails the whole
    // parse.
    EXPECT_FALSE(ParseConnectionString("Data Source=\"unclosed", values));
    EXPECT_FALSE(ParseConnectionString("Data Source=\"a\"b", values));
}

TEST(ConnectionStringTest, QuotingKeepsPlainPathsAndRoundTripsTheOthers)
{
    const char* plain[] = { "/home/user/DB/TRVT_T7MGR.mdb", "C:\\Suite\\DB\\TRVT_T7MGR.mdb", "", "/a b/c.mdb" };
    for (const char* path : plain)
        EXPECT_EQ(QuoteConnectionValue(path), path);

    const char* awkward[] = { "/a;b/c.mdb", " /leading", "/trailing ", "\"quoted\".mdb", "'single.mdb" };
    for (const char* path : awkward) {
        SCOPED_TRACE(path);
        std::map<std::string, std::string> values;
        ASSERT_TRUE(ParseConnectionString("Provider=P;Data Source = " + QuoteConnectionValue(path), values));
        EXPECT_EQ(values["data source"], path);
        EXPECT_EQ(values["provider"], "P");
    }
}

} // namespace
