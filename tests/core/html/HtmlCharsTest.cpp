#include "core/html/HtmlChars.h"

#include "core/text/Ascii.h"

#include <gtest/gtest.h>

// HTML and C disagree on one blank: a vertical tab is text in a page, white space in a
// profile or connection string.
TEST(HtmlChars, TrimTakesHtmlBlanksAndAsciiTrimCSpace)
{
    struct Case
    {
        std::string_view text;
        std::string_view html;
        std::string_view c;
    };
    const Case cases[] = {
        { " \t\r\n\fword \t\r\n\f", "word", "word" }, { "\vword\v", "\vword\v", "word" },
        { " \v a b \v ", "\v a b \v", "a b" }, { "", "", "" }, { " \n ", "", "" },
        { "\xA0x\xA0", "\xA0x\xA0", "\xA0x\xA0" }, // no byte beyond ASCII is a blank
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text));
        EXPECT_EQ(html::Trim(c.text), c.html);
        EXPECT_EQ(ascii::Trim(c.text), c.c);
    }
}
