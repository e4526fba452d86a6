#include "core/search/CChmTopicSource.h"

#include "core/help/ChmHost.h"
#include "core/help/ChmObjects.h"
#include "core/html/ChmNames.h"
#include "core/html/CodePage.h"
#include "core/html/HelpLink.h"
#include "core/html/MhtArchive.h"
#include "core/html/PageText.h"
#include "core/html/Sitemap.h"
#include "core/text/Ascii.h"

#include <unordered_map>

namespace {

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

// A page as UTF-8, read as the viewer shows it: a web archive by its page, in the charset
// its part names, else as a page that declares none. Empty when an archive holds no page.
std::string PageAsUtf8(const std::string& strPath, std::string& page, const std::string& strCodePage)
{
    std::string strCharset;
    if (IsMhtPath(strPath) && !TakeMhtPage(page, strCharset))
        return {};
    if (strCharset.empty() || CharsetForLabel(strCharset).empty())
        return DecodeHelpText(page, strCodePage);
    return DecodeToUtf8(page, strCharset);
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
    std::string& strFileTitle, std::string& strError, const std::atomic<bool>* pCancel)
{
    topics.clear();
    strFileTitle.clear();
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
    if (!info.strTitle.empty())
        strFileTitle = DecodeHelpName(info.strTitle, strCodePage);

    const std::string strContents = info.strContentsFile.empty()
        ? FindChmObject(objects, ".hhc")
        : MatchChmObjectName(objects, info.strContentsFile, strCodePage, ".hhc");
    TitleMap titles;
    std::string bytes;
    if (!strContents.empty()) {
        status = m_pHost->ReadObject(nHandle, strContents, bytes, strError);
        if (status == ChmStatus::Damaged || status == ChmStatus::Failed)
            return Failure(status);
        // Read as the viewer's contents panel reads it, so that titles match.
        if (status == ChmStatus::Ok)
            CollectTitles(ParseSitemap(DecodeHelpText(bytes, strCodePage)), titles);
    }

    // The pages are asked for in one go: the helper reads the next ones while this thread
    // extracts the text of the last.
    std::vector<std::string> pages;
    for (const ChmObject& object : objects) {
        if (IsChmPage(object.strPath) || IsMhtPath(object.strPath))
            pages.push_back(object.strPath);
    }
    ChmStatus failed = ChmStatus::Ok;
    bool bCancelled = false;
    status = m_pHost->ReadObjects(
        nHandle, pages,
        [&](std::size_t nIndex, ChmStatus answer, std::string& page) {
            if (answer == ChmStatus::NotFound)
                return true;
            if (answer != ChmStatus::Ok) {
                failed = answer;
                strError = std::move(page);
                return false;
            }
            if (IsCancelled(pCancel)) {
                bCancelled = true;
                return false;
            }
            PageText text = ExtractPageText(PageAsUtf8(pages[nIndex], page, strCodePage));
            HelpTopic topic;
            topic.strPath = pages[nIndex];
            topic.strTitle = std::move(text.strTitle);
            if (topic.strTitle.empty()) {
                const auto it = titles.find(ascii::Lower(NormaliseChmPath(topic.strPath)));
                topic.strTitle = it != titles.end() ? it->second : topic.strPath;
            }
            topic.strText = std::move(text.strText);
            topic.dwLcid = info.dwLcid;
            topic.blockStarts = std::move(text.blockStarts);
            topics.push_back(std::move(topic));
            return true;
        },
        strError);
    if (status != ChmStatus::Ok)
        return Failure(status);
    if (failed != ChmStatus::Ok)
        return Failure(failed);
    if (bCancelled)
        return TopicReadStatus::Cancelled;
    strError.clear();
    return TopicReadStatus::Ok;
}
