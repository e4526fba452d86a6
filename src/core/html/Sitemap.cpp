#include "core/html/Sitemap.h"

#include "core/html/CHtmlTokenizer.h"
#include "core/html/HtmlChars.h"
#include "core/text/Ascii.h"

// Read with the project's tokenizer, not a tree builder: HTML Help reads these files as a
// flat run of tags (an <OBJECT> left open ends at the next <LI>, <OBJECT> or list tag), while
// an HTML5 tree builder would nest everything after an unclosed <OBJECT> inside it. Lists are
// kept on an explicit stack, never by recursion, and nest at most kMaxDepth deep.

namespace {

using html::IsBlank;

constexpr std::size_t kMaxDepth = 64;

// Blanks and line breaks inside a value (editors wrap long ones) as single blanks.
std::string Collapsed(const std::string& value)
{
    std::string out;
    out.reserve(value.size());
    bool bBlank = false;
    for (const char c : value) {
        if (IsBlank(c)) {
            bBlank = !out.empty();
            continue;
        }
        if (bBlank)
            out += ' ';
        bBlank = false;
        out += c;
    }
    return out;
}

class SitemapReader
{
public:
    std::vector<SitemapItem> Read(std::string_view html)
    {
        CHtmlTokenizer tokenizer(html);
        for (CHtmlTokenizer::Token token; (token = tokenizer.Next()) != CHtmlTokenizer::Token::End;) {
            if (token == CHtmlTokenizer::Token::StartTag)
                StartTag(tokenizer);
            else if (token == CHtmlTokenizer::Token::EndTag)
                EndTag(tokenizer.TagName());
        }
        CloseItem(false);
        return std::move(m_root);
    }

private:
    enum class State { None, InObject, AfterObject, Ignored };

    std::vector<SitemapItem>& Level() { return *m_levels.back(); }

    void StartTag(CHtmlTokenizer& tokenizer)
    {
        const std::string& tag = tokenizer.TagName();
        if (tag == "ul" || tag == "ol") {
            // A list inside a list holds the children of the item before it; the first list
            // is the top level.
            CloseItem(true);
            if (m_levels.size() > kMaxDepth) {
                ++m_nFlattened;
                return;
            }
            std::vector<SitemapItem>& level = Level();
            m_levels.push_back(m_levels.size() == 1 || level.empty() ? &level : &level.back().children);
        } else if (tag == "li") {
            CloseItem(false);
        } else if (tag == "object") {
            CloseItem(false);
            const std::string* type = tokenizer.Attribute("type");
            if (type && ascii::EqualsNoCase(Collapsed(*type), "text/site properties")) {
                m_state = State::Ignored;
                return;
            }
            Level().emplace_back();
            m_state = State::InObject;
        } else if (tag == "param") {
            if (m_state == State::InObject || m_state == State::AfterObject) {
                const std::string* name = tokenizer.Attribute("name");
                const std::string* value = tokenizer.Attribute("value");
                if (name && value)
                    Param(Collapsed(*name), *value);
            }
        } else if (tag == "script" || tag == "style" || tag == "title" || tag == "textarea") {
            tokenizer.RawTextUntilEndTag();
        }
    }

    void EndTag(const std::string& tag)
    {
        if (tag == "object") {
            if (m_state == State::InObject)
                m_state = State::AfterObject;
            else if (m_state == State::Ignored)
                m_state = State::None;
        } else if (tag == "li") {
            CloseItem(false);
        } else if (tag == "ul" || tag == "ol") {
            CloseItem(false);
            if (m_nFlattened > 0)
                --m_nFlattened;
            else if (m_levels.size() > 1)
                m_levels.pop_back();
        }
    }

    // <param name=... value=...> of the open item. Index entries give a keyword's first
    // Name, then (Name, Local) pairs for its topics; contents entries one Name and Local.
    void Param(const std::string& name, const std::string& value)
    {
        SitemapItem& item = Level().back();
        if (ascii::EqualsNoCase(name, "Name")) {
            if (!m_bHaveName) {
                m_bHaveName = true;
                item.strName = Collapsed(value);
            } else {
                m_strTopicName = Collapsed(value);
                m_bHaveTopicName = true;
            }
        } else if (ascii::EqualsNoCase(name, "Local") || ascii::EqualsNoCase(name, "URL")) {
            // "URL" is what some tools write instead of "Local"; beside a Local it repeats it.
            std::vector<SitemapTopic>& topics = ascii::EqualsNoCase(name, "URL") ? m_urlTopics : item.topics;
            SitemapTopic topic;
            topic.strTitle = m_bHaveTopicName ? m_strTopicName : item.strName;
            topic.strLocal = Collapsed(value);
            if (!topic.strLocal.empty())
                topics.push_back(std::move(topic));
            if (&topics == &item.topics)
                m_bHaveTopicName = false;
        } else if (ascii::EqualsNoCase(name, "See Also")) {
            if (item.strSeeAlso.empty())
                item.strSeeAlso = Collapsed(value);
        } else if (ascii::EqualsNoCase(name, "ImageNumber")) {
            item.nImageNumber = ImageNumber(value);
        }
    }

    // The help window's image list has 42 images; anything else names none.
    static int ImageNumber(const std::string& value)
    {
        const std::string text = Collapsed(value);
        if (text.empty() || text.size() > 2)
            return 0;
        int nNumber = 0;
        for (const char c : text) {
            if (c < '0' || c > '9')
                return 0;
            nNumber = nNumber * 10 + (c - '0');
        }
        return nNumber >= 1 && nNumber <= 42 ? nNumber : 0;
    }

    // Ends the open item; one that says nothing is dropped unless a list of children follows.
    void CloseItem(bool bChildrenFollow)
    {
        if (m_state == State::InObject || m_state == State::AfterObject) {
            SitemapItem& item = Level().back();
            if (item.topics.empty())
                item.topics = std::move(m_urlTopics);
            if (!bChildrenFollow && item.strName.empty() && item.topics.empty() && item.strSeeAlso.empty()
                && item.children.empty())
                Level().pop_back();
        }
        m_state = State::None;
        m_bHaveName = false;
        m_bHaveTopicName = false;
        m_strTopicName.clear();
        m_urlTopics.clear();
    }

    std::vector<SitemapItem> m_root;
    std::vector<std::vector<SitemapItem>*> m_levels { &m_root };
    std::size_t m_nFlattened = 0; // lists opened below kMaxDepth, read into the deepest level
    State m_state = State::None;
    bool m_bHaveName = false;
    bool m_bHaveTopicName = false;
    std::string m_strTopicName;
    std::vector<SitemapTopic> m_urlTopics;
};

} // namespace

std::vector<SitemapItem> ParseSitemap(std::string_view utf8Html)
{
    return SitemapReader().Read(utf8Html);
}
