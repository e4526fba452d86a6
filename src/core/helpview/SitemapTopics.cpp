/*
 * Turns the Local values of contents and index entries into targets within help files. The other
 * functions all go through SitemapLinkTarget, so a link that ParseHelpLink does not accept yields
 * no target anywhere.
 */
#include "core/helpview/SitemapTopics.h"

#include "core/help/ChmHost.h"
#include "core/html/HelpLink.h"

std::optional<SitemapTarget> SitemapLinkTarget(std::string_view strLocal)
{
    const HelpLink link = ParseHelpLink(strLocal);
    if (!link.bValid)
        return std::nullopt;
    return SitemapTarget { link.strFile, NormaliseChmPath(link.strPath), link.strFragment };
}

std::optional<SitemapTarget> ContentsTarget(const SitemapItem& item)
{
    if (item.topics.empty() || item.topics.front().strLocal.empty())
        return std::nullopt;
    return SitemapLinkTarget(item.topics.front().strLocal);
}

std::optional<SitemapTarget> ContentsFirstPage(const SitemapItem& item, int nDepth)
{
    if (std::optional<SitemapTarget> own = ContentsTarget(item))
        return own;
    // An entry at the limit still gives its own topic above, but its children are not searched;
    // this also bounds the recursion.
    if (nDepth >= kContentsShownDepth)
        return std::nullopt;
    for (const SitemapItem& child : item.children) {
        if (std::optional<SitemapTarget> below = ContentsFirstPage(child, nDepth + 1))
            return below;
    }
    return std::nullopt;
}

std::vector<IndexTopic> IndexTopics(const SitemapItem& keyword)
{
    std::vector<IndexTopic> topics;
    for (const SitemapTopic& topic : keyword.topics) {
        std::optional<SitemapTarget> target = SitemapLinkTarget(topic.strLocal);
        // Topics without a target are left out, so the result can be shorter than the keyword's
        // list, or empty.
        if (target)
            topics.push_back({ topic.strTitle.empty() ? keyword.strName : topic.strTitle, std::move(*target) });
    }
    return topics;
}
