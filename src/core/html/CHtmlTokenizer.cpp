/*
 * Splits HTML into text, start tags and end tags, one token per Next() call, over a view of the
 * caller's bytes, which must outlive the tokenizer and the views it returns. Next() looks for a
 * '<' that can start markup, and ReadMarkup() consumes it and moves m_nPos past it. A tag's
 * attributes are scanned once to find where the tag ends and again, only on request, to decode
 * them. RawTextUntilEndTag() and Rest() move the same m_nPos, so they must be called before the
 * next Next().
 */
#include "core/html/CHtmlTokenizer.h"

#include "core/html/HtmlChars.h"
#include "core/html/HtmlEntities.h"
#include "core/text/Ascii.h"

#include <algorithm>
#include <cstring>

using html::IsBlank;
using html::IsLetter;

CHtmlTokenizer::CHtmlTokenizer(std::string_view html)
    : m_html(html)
{
}

std::size_t CHtmlTokenizer::SkipTo(std::size_t pos, char c) const
{
    // Without this check the length given to memchr would wrap around for a pos past the end.
    if (pos >= m_html.size())
        return std::string_view::npos;
    const void* hit = std::memchr(m_html.data() + pos, c, m_html.size() - pos);
    return hit ? static_cast<std::size_t>(static_cast<const char*>(hit) - m_html.data()) : std::string_view::npos;
}

// A true result also guarantees that ReadMarkup() can read m_html[lt + 1], and m_html[lt + 2]
// after a '/', without checking the size.
bool CHtmlTokenizer::StartsMarkup(std::size_t lt) const
{
    if (lt + 1 >= m_html.size())
        return false;
    const char c = m_html[lt + 1];
    if (c == '/')
        return lt + 2 < m_html.size(); // "</" at the end is text
    return IsLetter(c) || c == '!' || c == '?';
}

CHtmlTokenizer::Token CHtmlTokenizer::Next()
{
    for (;;) {
        const std::size_t start = m_nPos;
        if (start >= m_html.size())
            return Token::End;
        std::size_t pos = start;
        std::size_t markup = std::string_view::npos;
        // A '<' that starts no markup is stepped over and stays in the text: "a < b<i>" gives the
        // single text "a < b", then the tag. Text around a comment is not joined: "a<!--x-->b"
        // gives two Text tokens.
        for (std::size_t lt; (lt = SkipTo(pos, '<')) != std::string_view::npos; pos = lt + 1) {
            if (StartsMarkup(lt)) {
                markup = lt;
                break;
            }
        }
        if (markup != start) {
            // Text first; the markup (if any) is the next token.
            m_nPos = markup == std::string_view::npos ? m_html.size() : markup;
            m_text = m_html.substr(start, m_nPos - start);
            return Token::Text;
        }
        Token token = Token::End;
        if (ReadMarkup(markup, token))
            return token;
        // A comment, bogus markup or a dropped tag: go on after it.
    }
}

// Only a blank, '/' or '>' ends a name, so "<a<b>" is one tag named "a<b".
std::size_t CHtmlTokenizer::TagNameEnd(std::size_t pos) const
{
    while (pos < m_html.size() && !IsBlank(m_html[pos]) && m_html[pos] != '/' && m_html[pos] != '>')
        ++pos;
    return pos;
}

bool CHtmlTokenizer::ReadMarkup(std::size_t lt, Token& token)
{
    const std::size_t size = m_html.size();
    const char c = m_html[lt + 1];
    const bool bEndTag = c == '/' && IsLetter(m_html[lt + 2]);
    if (IsLetter(c) || bEndTag) {
        const std::size_t nameStart = lt + (bEndTag ? 2 : 1);
        const std::size_t nameEnd = TagNameEnd(nameStart);
        // The next '>' is not always the tag's end, as in <a title="x>y">, so the attributes are
        // scanned by the same code that later collects them.
        const std::size_t end = nameEnd < size ? ScanAttributes(nameEnd, nullptr) : std::string_view::npos;
        if (end == std::string_view::npos) {
            m_nPos = size; // cut off by the end of the input: dropped
            return false;
        }
        m_strTag.assign(m_html.data() + nameStart, nameEnd - nameStart);
        for (char& ch : m_strTag)
            ch = ascii::Lower(ch);
        // Only the offset is kept. The old attributes must be cleared here, or Attributes() would
        // return those of the previous tag.
        m_nAttributesStart = nameEnd;
        m_bAttributesRead = false;
        m_attributes.clear();
        m_nPos = end;
        token = bEndTag ? Token::EndTag : Token::StartTag;
        return true;
    }
    if (c == '/' && m_html[lt + 2] == '>') {
        m_nPos = lt + 3; // "</>" is nothing
        return false;
    }
    if (m_html.compare(lt, 4, "<!--") == 0) {
        m_nPos = CommentEnd(lt + 4);
        return false;
    }
    // "<!DOCTYPE", "<?xml", "<![CDATA[", "</ x": bogus comments up to the next '>'.
    const std::size_t gt = SkipTo(lt + 2, '>');
    m_nPos = gt == std::string_view::npos ? size : gt + 1;
    return false;
}

std::size_t CHtmlTokenizer::CommentEnd(std::size_t body) const
{
    // "<!-->" and "<!--->" are empty comments.
    if (body < m_html.size() && m_html[body] == '>')
        return body + 1;
    if (m_html.compare(body, 2, "->") == 0)
        return body + 2;
    for (std::size_t pos = body;;) {
        const std::size_t gt = SkipTo(pos, '>');
        if (gt == std::string_view::npos)
            return m_html.size();
        // With "<!--a-->" body is 4 and the '>' is at 7, so the result is 8. The lower bounds here
        // and below keep the dashes of the opening "<!--" from counting as the closing ones:
        // "<!--!>" does not end the comment.
        if (gt >= body + 2 && m_html[gt - 1] == '-' && m_html[gt - 2] == '-')
            return gt + 1;
        if (gt >= body + 3 && m_html[gt - 1] == '!' && m_html[gt - 2] == '-' && m_html[gt - 3] == '-')
            return gt + 1;
        pos = gt + 1;
    }
}

std::size_t CHtmlTokenizer::ScanAttributes(std::size_t pos, std::vector<HtmlAttribute>* pOut) const
{
    const std::size_t size = m_html.size();
    for (;;) {
        while (pos < size && (IsBlank(m_html[pos]) || m_html[pos] == '/'))
            ++pos;
        if (pos >= size)
            return std::string_view::npos;
        if (m_html[pos] == '>')
            return pos + 1;
        // A name may start with '='; it ends at a blank, '/', '>' or '='.
        const std::size_t nameStart = pos++;
        while (pos < size && !IsBlank(m_html[pos]) && m_html[pos] != '/' && m_html[pos] != '>' && m_html[pos] != '=')
            ++pos;
        const std::size_t nameEnd = pos;
        // Blanks may surround the '='. If none follows, the name has an empty value and pos is
        // already at the next name: "a b=1" gives a, then b.
        while (pos < size && IsBlank(m_html[pos]))
            ++pos;
        std::string_view value;
        if (pos < size && m_html[pos] == '=') {
            ++pos;
            while (pos < size && IsBlank(m_html[pos]))
                ++pos;
            if (pos >= size)
                return std::string_view::npos;
            const char quote = m_html[pos];
            if (quote == '"' || quote == '\'') {
                const std::size_t close = SkipTo(pos + 1, quote);
                if (close == std::string_view::npos)
                    return std::string_view::npos;
                value = m_html.substr(pos + 1, close - pos - 1);
                pos = close + 1;
            } else {
                const std::size_t valueStart = pos;
                // A '/' does not end an unquoted value: <a href=x/> has the value "x/".
                while (pos < size && !IsBlank(m_html[pos]) && m_html[pos] != '>')
                    ++pos;
                value = m_html.substr(valueStart, pos - valueStart);
            }
        }
        // The measuring pass needs only the end position, so it skips the copying and decoding.
        if (!pOut)
            continue;
        std::string name(m_html.data() + nameStart, nameEnd - nameStart);
        for (char& ch : name)
            ch = ascii::Lower(ch);
        bool bRepeated = false;
        for (const HtmlAttribute& attribute : *pOut)
            bRepeated = bRepeated || attribute.strName == name;
        if (bRepeated)
            continue;
        HtmlAttribute attribute;
        attribute.strName = std::move(name);
        AppendHtmlDecoded(value, true, attribute.strValue);
        pOut->push_back(std::move(attribute));
    }
}

// Valid only after a tag token. The reference, and the pointers Attribute() returns, hold until
// the next tag is read. The rescan's result can be ignored because ReadMarkup() already found the
// tag's end.
const std::vector<HtmlAttribute>& CHtmlTokenizer::Attributes()
{
    if (!m_bAttributesRead) {
        m_bAttributesRead = true;
        m_attributes.clear();
        ScanAttributes(m_nAttributesStart, &m_attributes);
    }
    return m_attributes;
}

// An attribute written without a value is still found, so nullptr means only that the name is
// absent.
const std::string* CHtmlTokenizer::Attribute(std::string_view name)
{
    for (const HtmlAttribute& attribute : Attributes()) {
        if (attribute.strName == name)
            return &attribute.strValue;
    }
    return nullptr;
}

std::string_view CHtmlTokenizer::RawTextUntilEndTag()
{
    const std::size_t start = m_nPos;
    const std::size_t nameLength = m_strTag.size();
    for (std::size_t pos = start, lt; (lt = SkipTo(pos, '<')) != std::string_view::npos; pos = lt + 1) {
        // The character after the name must exist and end it, so inside a title neither
        // "</titles>" nor a final "</title" matches.
        const std::size_t after = lt + 2 + nameLength;
        if (after < m_html.size() && m_html[lt + 1] == '/'
            && ascii::EqualsNoCase(m_html.substr(lt + 2, nameLength), m_strTag)
            && (IsBlank(m_html[after]) || m_html[after] == '/' || m_html[after] == '>')) {
            // Stops on the '<' rather than after the tag, so that Next() reports the end tag
            // itself.
            m_nPos = lt;
            return m_html.substr(start, lt - start);
        }
    }
    return Rest();
}

// Leaves m_nPos at the end, so a second call gives an empty view and Next() gives End.
std::string_view CHtmlTokenizer::Rest()
{
    const std::size_t start = std::min(m_nPos, m_html.size());
    m_nPos = m_html.size();
    return m_html.substr(start);
}
