/*
 * Tests the splitting of HTML into tokens and the decoding of character references. The first test
 * runs the tokenizer to its end and writes the tokens as one string, so that a row compares a
 * whole sequence at once. The second calls the decoder directly, because its rules differ between
 * text and attribute values.
 */
#include "core/html/CHtmlTokenizer.h"
#include "core/html/HtmlEntities.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The tokens as text: "T(text)", "<name a=v ...>", "</name>".
std::string Tokens(const std::string& html)
{
    CHtmlTokenizer tokenizer(html);
    std::string out;
    // The accessors describe the current token, so they are read before Next() is called again.
    for (CHtmlTokenizer::Token token; (token = tokenizer.Next()) != CHtmlTokenizer::Token::End;) {
        if (token == CHtmlTokenizer::Token::Text) {
            out += "T(" + std::string(tokenizer.Text()) + ")";
        } else if (token == CHtmlTokenizer::Token::EndTag) {
            out += "</" + tokenizer.TagName() + ">";
        } else {
            out += "<" + tokenizer.TagName();
            for (const HtmlAttribute& attribute : tokenizer.Attributes())
                out += " " + attribute.strName + "=" + attribute.strValue;
            out += ">";
            // The raw text has to be fetched right after the start tag. Otherwise the next call
            // would split the script's body as markup; after it, the next token is the end tag.
            if (tokenizer.TagName() == "script")
                out += "R(" + std::string(tokenizer.RawTextUntilEndTag()) + ")";
        }
    }
    return out;
}

TEST(CHtmlTokenizerTest, SplitsAsBrowsersDo)
{
    // An attribute without a value prints as "d=", and a stray "=" starts a name, so "=h" prints
    // as "=h=". The comments "<!-->" and "<!--->" end at once, and "</>" yields no token.
    const struct
    {
        const char* name;
        const char* html;
        const char* tokens;
    } cases[] = {
        { "tags and text", "a<B>b</B >c", "T(a)<b>T(b)</b>T(c)" },
        { "attributes in every form", "<p A=1 b='2' c=\"3\" d e = 5 f=x\"y g=\"a>b\" =h/>",
            "<p a=1 b=2 c=3 d= e=5 f=x\"y g=a>b =h=>" },
        { "repeated attribute keeps the first", "<p a=1 A=2>", "<p a=1>" },
        { "attribute references", "<p a=\"&amp;&lt;&auml;&notit;&copy=x\" b=&amp>", "<p a=&<ä&notit;&copy=x b=&>" },
        { "self-closing and no blank", "<br/><img/src=x>", "<br><img src=x>" },
        { "comments", "a<!-- x -->b<!---->c<!-->d<!--->e<!--x--!>f", "T(a)T(b)T(c)T(d)T(e)T(f)" },
        { "unterminated comment", "a<!-- b", "T(a)" },
        { "bogus markup", "a<!DOCTYPE html>b<?xml?>c</ x>d</>e", "T(a)T(b)T(c)T(d)T(e)" },
        { "'<' that is text", "a < b <3 <", "T(a < b <3 <)" },
        { "'</' at the end is text", "a</", "T(a</)" },
        { "cut-off tags dropped", "a<p b=\"c", "T(a)" },
        { "cut-off tag name dropped", "a<p", "T(a)" },
        { "raw text up to its end tag", "<script>a</b>'</scripts>'</SCRIPT>x",
            "<script>R(a</b>'</scripts>')</script>T(x)" },
        { "raw text without end", "<script>a<b>", "<script>R(a<b>)" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Tokens(c.html), c.tokens);
    }
}

TEST(CHtmlTokenizerTest, CharacterReferences)
{
    // Numbers 128 to 159 are read as Windows-1252, so 128 is the euro sign, while 129 has no
    // character there and stays U+0081. Zero, surrogates and values above 0x10FFFF become U+FFFD.
    // "&notit;" starts with "&not", which needs no semicolon, so text gives "¬it;"; in an
    // attribute the letter that follows keeps it as written. "&thetasym" does need its semicolon.
    const struct
    {
        const char* text;
        bool bInAttribute;
        const char* decoded;
    } cases[] = {
        { "&amp;&lt;&gt;&quot;&apos;", false, "&<>\"'" },
        { "&Auml;&ouml;&szlig;&euro;&hellip;&mdash;&trade;&alpha;&Omega;", false, "Äöß€…—™αΩ" },
        { "&#65;&#x42;&#X43;&#0067", false, "ABCC" },
        { "&#128;&#150;&#x9F;&#129;", false, "€–Ÿ\xC2\x81" },
        { "&#0;&#xD800;&#x110000;&#99999999999999;", false, "\uFFFD\uFFFD\uFFFD\uFFFD" },
        { "&auml &amp x &notit; &copy2", false, "ä & x ¬it; ©2" },
        { "&notit; &copy2 &copy=", true, "&notit; &copy2 &copy=" },
        { "&unknown; & &; &# &#x; &", false, "&unknown; & &; &# &#x; &" },
        { "&thetasym;&thetasymx;", false, "ϑ&thetasymx;" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // The decoder appends, so each row starts with an empty string.
        std::string out;
        AppendHtmlDecoded(c.text, c.bInAttribute, out);
        EXPECT_EQ(out, c.decoded);
    }
}

} // namespace
