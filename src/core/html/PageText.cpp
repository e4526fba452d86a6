#include "core/html/PageText.h"

#include "core/html/CHtmlTokenizer.h"
#include "core/html/HtmlChars.h"
#include "core/html/HtmlEntities.h"

#include <algorithm>
#include <array>

// The page is read token by token rather than as a tree: what is visible text is decided by
// the tokenizer's rules (raw-text elements, comments, references), and a tree builder would
// cost most of the time the indexer has (gumbo reads about 15 MB/s here).

namespace {

enum class Role { Inline, Block, Hidden, Literal, Title, Plain, Template };

// Elements that are not inline; their start and end separate words.
constexpr std::string_view kBlocks[] = { "address", "article", "aside", "blockquote", "body", "br", "button", "caption",
    "center", "col", "colgroup", "dd", "details", "dialog", "dir", "div", "dl", "dt", "fieldset", "figcaption",
    "figure", "footer", "form", "frame", "frameset", "h1", "h2", "h3", "h4", "h5", "h6", "head", "header", "hgroup",
    "hr", "html", "legend", "li", "listing", "main", "menu", "nav", "object", "ol", "optgroup", "option", "p", "pre",
    "section", "select", "summary", "table", "tbody", "td", "tfoot", "th", "thead", "tr", "ul" };
static_assert(std::is_sorted(std::begin(kBlocks), std::end(kBlocks)));

Role RoleOf(const std::string& tag)
{
    switch (tag.size()) {
    case 5:
        if (tag == "style")
            return Role::Hidden;
        if (tag == "title")
            return Role::Title;
        break;
    case 6:
        if (tag == "script" || tag == "iframe")
            return Role::Hidden;
        break;
    case 8:
        if (tag == "noscript" || tag == "noframes") // scripts run in the viewer: noscript is not shown
            return Role::Hidden;
        if (tag == "template")
            return Role::Template;
        if (tag == "textarea")
            return Role::Literal;
        break;
    case 7:
        if (tag == "noembed")
            return Role::Hidden;
        break;
    case 3:
        if (tag == "xmp")
            return Role::Plain;
        break;
    case 9:
        if (tag == "plaintext")
            return Role::Plain;
        break;
    default:
        break;
    }
    return std::binary_search(std::begin(kBlocks), std::end(kBlocks), std::string_view(tag)) ? Role::Block
                                                                                             : Role::Inline;
}

// Text with blanks collapsed and no control characters (the index marks its hits with
// some), appended a piece at a time; with pBlockStarts, where each block after the first
// begins.
class TextSink
{
public:
    explicit TextSink(std::string& out, std::vector<std::size_t>* pBlockStarts = nullptr)
        : m_out(out)
        , m_pBlockStarts(pBlockStarts)
    {
    }

    void Blank() { m_bBlank = !m_out.empty(); }
    // A block ends or begins: the next text begins a block of its own.
    void Break()
    {
        Blank();
        m_bBreak = m_bBlank;
    }

    void Append(std::string_view text)
    {
        const auto* p = reinterpret_cast<const unsigned char*>(text.data());
        const std::size_t size = text.size();
        std::size_t i = 0;
        while (i < size) {
            // A run of bytes that are copied as they are.
            const std::size_t start = i;
            while (i < size && p[i] > 0x20 && p[i] != 0x7F && p[i] != 0xC2 && p[i] != 0xEF)
                ++i;
            if (i > start) {
                BeginText();
                m_out.append(text.data() + start, i - start);
            }
            if (i >= size)
                break;
            const unsigned char c = p[i];
            if (html::IsBlank(static_cast<char>(c))) {
                Blank();
                ++i;
            } else if (c == 0xC2 && i + 1 < size && p[i + 1] == 0xA0) {
                Blank(); // no-break space
                i += 2;
            } else if (c == 0xC2 && i + 1 < size && ((p[i + 1] >= 0x80 && p[i + 1] < 0xA0) || p[i + 1] == 0xAD)) {
                i += 2; // C1 controls and the soft hyphen, which would split a word
            } else if (c == 0xEF && i + 2 < size && p[i + 1] == 0xBB && p[i + 2] == 0xBF) {
                i += 3; // a zero-width no-break space (byte order mark)
            } else if (c < 0x20 || c == 0x7F) {
                ++i;
            } else {
                BeginText();
                m_out += static_cast<char>(c);
                ++i;
            }
        }
    }

    void AppendDecoded(std::string_view raw, std::string& scratch)
    {
        if (raw.find('&') == std::string_view::npos) {
            Append(raw);
            return;
        }
        scratch.clear();
        AppendHtmlDecoded(raw, false, scratch);
        Append(scratch);
    }

private:
    void BeginText()
    {
        if (!m_bBlank)
            return;
        m_out += ' ';
        m_bBlank = false;
        if (m_bBreak && m_pBlockStarts)
            m_pBlockStarts->push_back(m_out.size());
        m_bBreak = false;
    }

    std::string& m_out;
    std::vector<std::size_t>* m_pBlockStarts;
    bool m_bBlank = false;
    bool m_bBreak = false;
};

} // namespace

PageText ExtractPageText(std::string_view utf8Html)
{
    PageText page;
    page.strText.reserve(utf8Html.size() / 2);
    TextSink text(page.strText, &page.blockStarts);
    std::string scratch;
    bool bHaveTitle = false;
    int nTemplates = 0; // template content is never shown
    CHtmlTokenizer tokenizer(utf8Html);
    for (CHtmlTokenizer::Token token; (token = tokenizer.Next()) != CHtmlTokenizer::Token::End;) {
        if (token == CHtmlTokenizer::Token::Text) {
            if (nTemplates == 0)
                text.AppendDecoded(tokenizer.Text(), scratch);
            continue;
        }
        const Role role = RoleOf(tokenizer.TagName());
        if (token == CHtmlTokenizer::Token::EndTag) {
            if (role == Role::Block)
                text.Break();
            else if (role == Role::Template && nTemplates > 0)
                --nTemplates;
            continue;
        }
        switch (role) {
        case Role::Inline:
            break;
        case Role::Block:
            text.Break();
            break;
        case Role::Hidden:
            tokenizer.RawTextUntilEndTag();
            break;
        case Role::Template:
            ++nTemplates;
            break;
        case Role::Title: {
            // The first title names the page; later ones are not shown.
            const std::string_view raw = tokenizer.RawTextUntilEndTag();
            if (!bHaveTitle && nTemplates == 0) {
                bHaveTitle = true;
                TextSink title(page.strTitle);
                title.AppendDecoded(raw, scratch);
            }
            break;
        }
        case Role::Literal: // textarea: references decoded, no markup
            text.Break();
            if (const std::string_view raw = tokenizer.RawTextUntilEndTag(); nTemplates == 0)
                text.AppendDecoded(raw, scratch);
            text.Break();
            break;
        case Role::Plain: { // xmp up to its end, plaintext up to the end of the page: as written
            text.Break();
            const std::string_view raw
                = tokenizer.TagName() == "xmp" ? tokenizer.RawTextUntilEndTag() : tokenizer.Rest();
            if (nTemplates == 0)
                text.Append(raw);
            text.Break();
            break;
        }
        }
    }
    return page;
}
