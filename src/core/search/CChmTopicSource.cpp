#include "core/search/CChmTopicSource.h"

#include "core/help/ChmHost.h"
#include "core/html/CodePage.h"
#include "core/html/HelpLink.h"
#include "core/html/PageText.h"
#include "core/html/Sitemap.h"
#include "core/text/Ascii.h"

#include <unordered_map>

namespace {

bool EndsWith(const std::string& text, std::string_view suffix)
{
    return text.size() >= suffix.size() && ascii::EqualsNoCase(std::string_view(text).substr(text.size() - suffix.size()), suffix);
}

bool IsPage(const std::string& strPath)
{
    return EndsWith(strPath, ".htm") || EndsWith(strPath, ".html");
}

std::string Decode(const std::string& bytes, const std::string& strCodePage)
{
    const std::string strDeclared = DeclaredCharset(bytes);
    return DecodeToUtf8(bytes, strDeclared.empty() ? strCodePage : strDeclared);
}

// Key of a page path: help files match names ignoring case.
using TitleMap = std::unordered_map<std::string, std::string>;

void CollectTitles(const std::vector<SitemapItem>& items, TitleMap& titles)
{
    for (const SitemapItem& item : items) {
        for (const SitemapTopic& topic : item.topics) {
            const HelpLink link = ParseHelpLink(topic.strLocal);
            // Entries that point into another help file name no page of this one.
            if (!link.bValid || !link.strFile.empty() || link.strPath.empty())
                continue;
            const std::string strTitle = topic.strTitle.empty() ? item.strName : topic.strTitle;
            if (!strTitle.empty())
                titles.emplace(ascii::Lower(NormaliseChmPath(link.strPath)), strTitle);
        }
        CollectTitles(item.children, titles);
    }
}

bool IsCancelled(const std::atomic<bool>* pCancel)
{
    return pCancel && pCancel->load();
}

// Only these statuses mean the file itself is bad; the rest is remembered the same way,
// since the helper already retried it.
TopicReadStatus Failure(ChmStatus status)
{
    return status == ChmStatus::Ok ? TopicReadStatus::Ok : TopicReadStatus::Skip;
}

} // namespace

CChmTopicSource::CChmTopicSource() = default;
CChmTopicSource::~CChmTopicSource() = default;

TopicReadStatus CChmTopicSource::ReadTopics(const std::string& strHelpFile, std::vector<HelpTopic>& topics,
    std::string& strError, const std::atomic<bool>* pCancel)
{
    topics.clear();
    if (!m_pHost) {
        // Without the helper every file would look damaged and be remembered as such.
        if (FindChmHost().empty()) {
            strError = std::string("the help-file reader ") + CChmHost::kHostName + " is missing";
            return TopicReadStatus::Fail;
        }
        m_pHost = std::make_unique<CChmHost>();
    }
    int nHandle = -1;
    if (const ChmStatus status = m_pHost->Open(strHelpFile, nHandle, strError); status != ChmStatus::Ok)
        return Failure(status);
    struct Closer
    {
        CChmHost& host;
        int nHandle;
        ~Closer() { host.Close(nHandle); }
    } closer { *m_pHost, nHandle };

    ChmSystemInfo info;
    ChmStatus status = m_pHost->ReadSystemInfo(nHandle, info, strError);
    if (status == ChmStatus::Damaged || status == ChmStatus::Failed)
        return Failure(status);
    std::vector<ChmObject> objects;
    if (status = m_pHost->ListObjects(nHandle, objects, strError); status != ChmStatus::Ok)
        return Failure(status);
    const std::string strCodePage = CodePageForLcid(info.dwLcid);

    std::string strContents = info.strContentsFile;
    if (strContents.empty()) {
        for (const ChmObject& object : objects) {
            if (EndsWith(object.strPath, ".hhc")) {
                strContents = object.strPath;
                break;
            }
        }
    }
    TitleMap titles;
    std::string bytes;
    if (!strContents.empty()) {
        status = m_pHost->ReadObject(nHandle, strContents, bytes, strError);
        if (status == ChmStatus::Damaged || status == ChmStatus::Failed)
            return Failure(status);
        // Contents files are written in the language's code page.
        if (status == ChmStatus::Ok)
            CollectTitles(ParseSitemap(DecodeToUtf8(bytes, strCodePage)), titles);
    }

    for (const ChmObject& object : objects) {
        if (!IsPage(object.strPath))
            continue;
        if (IsCancelled(pCancel))
            return TopicReadStatus::Cancelled;
        status = m_pHost->ReadObject(nHandle, object.strPath, bytes, strError);
        if (status == ChmStatus::NotFound)
            continue;
        if (status != ChmStatus::Ok)
            return Failure(status);
        PageText page = ExtractPageText(Decode(bytes, strCodePage));
        HelpTopic topic;
        topic.strPath = object.strPath;
        topic.strTitle = std::move(page.strTitle);
        if (topic.strTitle.empty()) {
            const auto it = titles.find(ascii::Lower(NormaliseChmPath(object.strPath)));
            topic.strTitle = it != titles.end() ? it->second : object.strPath;
        }
        topic.strText = std::move(page.strText);
        topics.push_back(std::move(topic));
    }
    strError.clear();
    return TopicReadStatus::Ok;
}
