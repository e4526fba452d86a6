#include "core/download/ParseURL.h"

#include <gtest/gtest.h>

TEST(ParseURLTest, SplitsSchemeServerObjectAndPort)
{
    const struct
    {
        const char* url;
        std::uint32_t service;
        const char* server;
        const char* object;
        std::uint16_t port;
    } cases[] = {
        { "http://example.com/help/t7.chm", kInetServiceHttp, "example.com", "/help/t7.chm", 80 },
        { "HTTPS://Example.com", kInetServiceHttps, "Example.com", "/", 443 },
        { "http://127.0.0.1:8787/index.txt?x=1&y=2", kInetServiceHttp, "127.0.0.1", "/index.txt?x=1&y=2", 8787 },
        { "http://host?q", kInetServiceHttp, "host", "/?q", 80 },
        { "ftp://files.example.com/a.chm", kInetServiceFtp, "files.example.com", "/a.chm", 21 },
        { "http://user:secret@host:81/x", kInetServiceHttp, "host", "/x", 81 },
        { "http://[::1]:8080/a", kInetServiceHttp, "[::1]", "/a", 8080 },
        { "http://host/dir/", kInetServiceHttp, "host", "/dir/", 80 },
    };
    for (const auto& c : cases) {
        ParsedUrl parsed;
        ASSERT_TRUE(ParseURL(c.url, parsed)) << c.url;
        EXPECT_EQ(parsed.dwServiceType, c.service) << c.url;
        EXPECT_EQ(parsed.strServer, c.server) << c.url;
        EXPECT_EQ(parsed.strObject, c.object) << c.url;
        EXPECT_EQ(parsed.nPort, c.port) << c.url;
    }
}

TEST(ParseURLTest, RefusesWhatIsNoUrl)
{
    const char* const cases[] = {
        "",
        "example.com/help/t7.chm", // no scheme: the dialog retries with http://
        "127.0.0.1:8787/index.txt", // host and port are no scheme
        "http://", // no host
        "http:///path", // no host
        "http://host:/x", // empty port
        "http://host:0/x",
        "http://host:65536/x",
        "http://host:80a/x",
        "http://ho st/x",
        "http://[::1/x",
        "mailto://someone", // unknown scheme
        "http://http://host/x", // what the retry makes of "http://host/x" after a bad scheme
        "1http://host/x",
    };
    for (const char* url : cases) {
        ParsedUrl parsed;
        EXPECT_FALSE(ParseURL(url, parsed)) << url;
    }
}

TEST(ParseURLTest, RequestUrlIsHttpUnlessHttpsAndEscapesUnsafeBytes)
{
    ParsedUrl parsed;
    ASSERT_TRUE(ParseURL("ftp://files.example.com/a b\x01\xC3\xA4.chm#part", parsed));
    EXPECT_EQ(BuildRequestUrl(parsed), "http://files.example.com:21/a%20b%01%C3%A4.chm");
    ASSERT_TRUE(ParseURL("https://secure.example.com/x?y=1", parsed));
    EXPECT_EQ(BuildRequestUrl(parsed), "https://secure.example.com:443/x?y=1");
}

TEST(ParseURLTest, RedactsOnlyThePassword)
{
    EXPECT_EQ(RedactUrlPassword("http://user:secret@host/x"), "http://user:***@host/x");
    EXPECT_EQ(RedactUrlPassword("user:secret@host/x"), "user:***@host/x");
    EXPECT_EQ(RedactUrlPassword("http://user@host/x"), "http://user@host/x");
    EXPECT_EQ(RedactUrlPassword("http://host:81/a@b:c"), "http://host:81/a@b:c");
    EXPECT_EQ(RedactUrlPassword("http://host/x"), "http://host/x");
}

TEST(ParseURLTest, DownloadAddressWithoutSchemeIsReadAsHttp)
{
    const struct
    {
        const char* url;
        bool parses;
        const char* after;
        const char* server;
    } cases[] = {
        { "https://host/a.chm", true, "https://host/a.chm", "host" },
        { "127.0.0.1:8787/index.txt", true, "http://127.0.0.1:8787/index.txt", "127.0.0.1" },
        { "example.com/help", true, "http://example.com/help", "example.com" },
        { "", false, "http://", "" },
        { "bad host/x", false, "http://bad host/x", "" },
    };
    for (const auto& c : cases) {
        std::string url = c.url;
        ParsedUrl parsed;
        EXPECT_EQ(ParseDownloadURL(url, parsed), c.parses) << c.url;
        EXPECT_EQ(url, c.after) << c.url;
        if (c.parses) {
            EXPECT_EQ(parsed.strServer, c.server) << c.url;
        }
    }
}
