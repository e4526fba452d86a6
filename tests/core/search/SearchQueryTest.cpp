/*
 * Checks how a typed query becomes an FTS5 MATCH expression. ParseSearchQuery splits the text into
 * terms, and BuildMatchExpression quotes each one and joins them with blanks, so that nothing the
 * user types acts as FTS5 syntax. The table test feeds the terms of the first step into the
 * second; the other tests cover quote doubling and the limit on terms.
 */
#include "core/search/SearchQuery.h"

#include <gtest/gtest.h>

namespace {

// A term is its text, then whether it was a quoted phrase, then whether it is a prefix. Rows that
// give the text alone expect both flags to be false.
struct QueryCase
{
    const char* query;
    std::vector<SearchTerm> terms;
    const char* expression;
};

TEST(SearchQuery, ReadsWordsPhrasesAndPrefixes)
{
    const QueryCase cases[] = {
        { "", {}, "" },
        { "   \t ", {}, "" },
        { "install", { { "install", false, false } }, R"("install")" },
        { "install help", { { "install", false, false }, { "help", false, false } }, R"("install" "help")" },
        { R"("help file")", { { "help file", true, false } }, R"("help file")" },
        { "inst*", { { "inst", false, true } }, R"("inst"*)" },
        { "inst**", { { "inst", false, true } }, R"("inst"*)" },
        { R"("help fi"*)", { { "help fi", true, true } }, R"("help fi"*)" },
        { R"(a "b c" d*)", { { "a", false, false }, { "b c", true, false }, { "d", false, true } },
            R"("a" "b c" "d"*)" },
        // Operators and column filters are only words.
        { "NEAR AND OR NOT", { { "NEAR" }, { "AND" }, { "OR" }, { "NOT" } }, R"("NEAR" "AND" "OR" "NOT")" },
        { "title:x", { { "title:x" } }, R"("title:x")" },
        { "a+b^c", { { "a+b^c" } }, R"("a+b^c")" },
        { "(x)", { { "(x)" } }, "\"(x)\"" },
        // A quote without its partner is dropped; quotes inside a word end it.
        { R"("open)", { { "open" } }, R"("open")" },
        { R"(a" b)", { { "a" }, { "b" } }, R"("a" "b")" },
        { R"(")", {}, "" },
        { R"("")", {}, "" },
        { R"("   ")", {}, "" },
        { "*", {}, "" },
        { "***  **", {}, "" },
        // Blanks: controls, no-break space, ideographic space.
        { "a\xC2\xA0"
          "b",
            { { "a" }, { "b" } }, R"("a" "b")" },
        { "\xE6\x97\xA5\xE3\x80\x80\xE6\x9C\xAC", { { "\xE6\x97\xA5" }, { "\xE6\x9C\xAC" } },
            "\"\xE6\x97\xA5\" \"\xE6\x9C\xAC\"" },
        { "x\ny\x01z", { { "x" }, { "y" }, { "z" } }, R"("x" "y" "z")" },
        { "\"a\x01"
          "b\"",
            { { "a b", true, false } }, R"("a b")" },
    };
    for (const QueryCase& c : cases) {
        SCOPED_TRACE(c.query);
        const std::vector<SearchTerm> terms = ParseSearchQuery(c.query);
        EXPECT_EQ(terms, c.terms);
        EXPECT_EQ(BuildMatchExpression(terms), c.expression);
    }
}

TEST(SearchQuery, DoublesQuotesInsideTerms)
{
    // Inside an FTS5 string a quote is written twice, so the inner "hi" gets doubled quotes and
    // the last three are one doubled quote and the closing one.
    EXPECT_EQ(BuildMatchExpression({ { "say \"hi\"", true, false } }), R"("say ""hi""")");
    // The star has to follow the closing quote; inside the quotes it would be part of the text.
    EXPECT_EQ(BuildMatchExpression({ { "x\"", false, true } }), R"("x"""*)");
}

TEST(SearchQuery, KeepsAtMostThirtyTwoTerms)
{
    std::string query;
    for (int i = 0; i < 100; ++i)
        query += "w" + std::to_string(i) + " ";
    // The query holds w0 to w99. The first 32 are kept and the rest dropped without an error, so
    // the last one is w31.
    const std::vector<SearchTerm> terms = ParseSearchQuery(query);
    ASSERT_EQ(terms.size(), 32u);
    EXPECT_EQ(terms.back().strText, "w31");
}

} // namespace
