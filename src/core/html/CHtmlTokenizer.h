#pragma once

// A pull tokenizer for HTML as browsers split it (the HTML5 tokenizer's rules for tags,
// attributes, comments and bogus markup), without building a tree: the contents and index
// files, the page text and the charset prescan need only the tokens, and a tree builder
// costs more than all of them together. Input that is not well-formed never fails: a '<'
// that starts no markup is text, an unterminated comment runs to the end, a tag cut off by
// the end of the input is dropped. Elements whose content is raw text (script, style,
// title...) are the caller's to skip or read, since only it knows what it is inside.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

struct HtmlAttribute
{
    std::string strName; // ASCII lower case
    std::string strValue; // references decoded
};

class CHtmlTokenizer final
{
public:
    enum class Token { Text, StartTag, EndTag, End };

    explicit CHtmlTokenizer(std::string_view html);

    Token Next();
    // Text: the characters as written (references not decoded).
    std::string_view Text() const { return m_text; }
    // Tags: the name in ASCII lower case.
    const std::string& TagName() const { return m_strTag; }
    // The current start tag's attributes, read on first use; a repeated name keeps its first value.
    const std::vector<HtmlAttribute>& Attributes();
    // The value of one attribute (lower-case name); nullptr when absent.
    const std::string* Attribute(std::string_view name);

    // After a start tag: the raw text up to the matching end tag, which comes next (or up to
    // the end of the input).
    std::string_view RawTextUntilEndTag();
    // The rest of the input, taken as text (after <plaintext>).
    std::string_view Rest();

private:
    // Scans a tag's attributes from pos; the position after its '>', or npos when the
    // input ends first. Collects them into pOut when given.
    std::size_t ScanAttributes(std::size_t pos, std::vector<HtmlAttribute>* pOut) const;
    // Markup at m_html[lt] == '<': consumes it; true when it was a tag (token set).
    bool ReadMarkup(std::size_t lt, Token& token);
    bool StartsMarkup(std::size_t lt) const;
    std::size_t TagNameEnd(std::size_t pos) const;
    std::size_t CommentEnd(std::size_t body) const;
    std::size_t SkipTo(std::size_t pos, char c) const;

    std::string_view m_html;
    std::size_t m_nPos = 0;
    std::string_view m_text;
    std::string m_strTag;
    std::size_t m_nAttributesStart = 0;
    bool m_bAttributesRead = false;
    std::vector<HtmlAttribute> m_attributes;
};
