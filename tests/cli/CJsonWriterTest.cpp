/*
 * Compares the writer's output byte for byte, first the quoting of single strings, then whole
 * documents built by calls in document order. The writer itself supplies commas, line breaks and
 * an indentation of two spaces a level, and ends the document with a newline. Callers only open
 * and close containers and give each member's key before its value.
 */
#include "CJsonWriter.h"

#include <gtest/gtest.h>

#include <limits>

TEST(CJsonWriterTest, QuotesEveryStringAsValidJson)
{
    const struct
    {
        // The row with a NUL needs its length: 3 + 1 + 4 + 1 + 3 + 1 = 13 bytes. Literals are
        // split after some \x escapes because a following letter such as the "b" of "ber" would be
        // read as another hex digit.
        std::string text;
        const char* quoted;
    } cases[] = {
        { "plain", "\"plain\"" },
        { "say \"hi\" \\ there", "\"say \\\"hi\\\" \\\\ there\"" },
        { "tab\there\nline\r", "\"tab\\there\\nline\\r\"" },
        { std::string("nul\0bell\x07"
                      "del\x7f",
              13),
            "\"nul\\u0000bell\\u0007del\\u007f\"" },
        { "\xC3\x9C"
          "ber \xE2\x82\xAC \xF0\x9F\x93\x96",
            "\"\xC3\x9C"
            "ber \xE2\x82\xAC \xF0\x9F\x93\x96\"" },
        // C1 and the bidirectional overrides and isolates escaped: the same string to a
        // reader, nothing to obey for a terminal that shows the document.
        { "\xC2\x9B"
          "2J \xE2\x80\xAE"
          "x\xE2\x81\xA6"
          "y \xC2\xA0",
            "\"\\u009b2J \\u202ex\\u2066y \xC2\xA0\"" },
        // Bytes that are no UTF-8: a lone continuation, a Latin-1 letter, a cut sequence,
        // an overlong form and a surrogate.
        { "\x80", "\"\\ufffd\"" },
        { "caf\xE9", "\"caf\\ufffd\"" },
        { "\xE2\x82", "\"\\ufffd\\ufffd\"" },
        { "\xC0\xAF", "\"\\ufffd\\ufffd\"" },
        { "\xED\xA0\x80", "\"\\ufffd\\ufffd\\ufffd\"" },
        { "", "\"\"" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(CJsonWriter::Quote(c.text), c.quoted) << c.quoted;
}

TEST(CJsonWriterTest, NestsObjectsAndArraysWithCommasAndIndentation)
{
    CJsonWriter json;
    json.BeginObject();
    json.Key("name");
    json.String("x");
    json.Key("list");
    json.BeginArray();
    json.Number(1);
    // 2^64 - 1 must come out digit for digit; passing through a double would round it.
    json.Number(std::uint64_t { 18446744073709551615u });
    json.BeginObject();
    // An empty container stays on one line.
    json.EndObject();
    json.EndArray();
    json.Key("empty");
    json.BeginArray();
    json.EndArray();
    json.Key("flag");
    json.Bool(false);
    json.Key("none");
    json.Null();
    json.EndObject();
    EXPECT_EQ(json.GetText(),
        "{\n"
        "  \"name\": \"x\",\n"
        "  \"list\": [\n"
        "    1,\n"
        "    18446744073709551615,\n"
        "    {}\n"
        "  ],\n"
        "  \"empty\": [],\n"
        "  \"flag\": false,\n"
        "  \"none\": null\n"
        "}\n");
}

TEST(CJsonWriterTest, MembersWriteKeyAndValueOfTheirOwnType)
{
    CJsonWriter json;
    json.BeginObject();
    // Without an overload for C strings, C++ would prefer the built-in conversion from pointer to
    // bool over the one to std::string and write true.
    json.Member("text", "a C string"); // not taken for a bool
    json.Member("name", std::string("x"));
    json.Member("flag", true);
    json.Member("small", -3);
    // This is -(2^53 + 1), the first size at which a double can no longer hold every integer.
    json.Member("signed", std::int64_t { -9007199254740993 });
    json.Member("unsigned", std::uint64_t { 18446744073709551615u });
    json.EndObject();
    EXPECT_EQ(json.GetText(),
        "{\n"
        "  \"text\": \"a C string\",\n"
        "  \"name\": \"x\",\n"
        "  \"flag\": true,\n"
        "  \"small\": -3,\n"
        "  \"signed\": -9007199254740993,\n"
        "  \"unsigned\": 18446744073709551615\n"
        "}\n");
}

// Ranks are doubles: the shortest text that reads back the same, and null where JSON has
// no number.
TEST(CJsonWriterTest, WritesDoublesThatReadBackExactly)
{
    const struct
    {
        double value;
        // As many digits as the value needs: 0.1 stays "0.1", while the third row takes 17.
        const char* text;
    } cases[] = {
        { 0.0, "0" },
        { -1.5, "-1.5" },
        { -2.0047337278106513e-06, "-2.0047337278106513e-06" },
        { 0.1, "0.1" },
        { 1e300, "1e+300" },
        { std::numeric_limits<double>::infinity(), "null" },
        { -std::numeric_limits<double>::infinity(), "null" },
        { std::numeric_limits<double>::quiet_NaN(), "null" },
    };
    for (const auto& c : cases) {
        CJsonWriter json;
        // The array gives the number a container, hence the brackets and indentation around the
        // expected text.
        json.BeginArray();
        json.Number(c.value);
        json.EndArray();
        EXPECT_EQ(json.GetText(), std::string("[\n  ") + c.text + "\n]\n") << c.text;
    }
}
