#include "core/search/RepeatedBlocks.h"

#include <string_view>
#include <unordered_map>

namespace {

// The blocks of a topic's text, as views into it; starts that are out of order or outside the
// text are left out.
std::vector<std::string_view> BlocksOf(const HelpTopic& topic)
{
    std::vector<std::string_view> blocks;
    const std::string_view text(topic.strText);
    std::size_t start = 0;
    for (const std::size_t next : topic.blockStarts) {
        if (next <= start || next > text.size())
            continue;
        // The blank before the next block belongs to neither.
        const std::size_t end = text[next - 1] == ' ' ? next - 1 : next;
        if (end > start)
            blocks.push_back(text.substr(start, end - start));
        start = next;
    }
    if (start < text.size())
        blocks.push_back(text.substr(start));
    return blocks;
}

struct PageCount
{
    std::size_t nPages = 0;
    std::size_t nLastTopic = 0; // a block twice on one page counts once
};

void Append(std::string& text, std::string_view block, std::vector<std::size_t>* pStarts)
{
    if (!text.empty()) {
        text += ' ';
        if (pStarts)
            pStarts->push_back(text.size());
    }
    text.append(block);
}

} // namespace

std::vector<std::string> TakeRepeatedBlocks(std::vector<HelpTopic>& topics)
{
    std::vector<std::string> repeated(topics.size());
    if (topics.size() < kRepeatedBlockMinPages)
        return repeated;

    std::vector<std::vector<std::string_view>> blocks;
    blocks.reserve(topics.size());
    std::unordered_map<std::string_view, PageCount> counts;
    for (std::size_t i = 0; i < topics.size(); ++i) {
        blocks.push_back(BlocksOf(topics[i]));
        for (const std::string_view block : blocks.back()) {
            PageCount& count = counts[block];
            if (count.nPages == 0 || count.nLastTopic != i) {
                ++count.nPages;
                count.nLastTopic = i;
            }
        }
    }
    const auto isRepeated = [&](std::string_view block) {
        const std::size_t nPages = counts.find(block)->second.nPages;
        return nPages >= kRepeatedBlockMinPages && nPages * 2 >= topics.size();
    };

    // Which blocks go is decided for every topic before any text changes: the counts look at
    // the texts.
    std::vector<std::vector<bool>> taken(topics.size());
    bool bAny = false;
    for (std::size_t i = 0; i < topics.size(); ++i) {
        for (const std::string_view block : blocks[i]) {
            taken[i].push_back(isRepeated(block));
            bAny = bAny || taken[i].back();
        }
    }
    counts.clear();
    if (!bAny)
        return repeated;

    for (std::size_t i = 0; i < topics.size(); ++i) {
        HelpTopic& topic = topics[i];
        std::string own;
        std::vector<std::size_t> ownStarts;
        for (std::size_t b = 0; b < blocks[i].size(); ++b) {
            if (taken[i][b])
                Append(repeated[i], blocks[i][b], nullptr);
            else
                Append(own, blocks[i][b], &ownStarts);
        }
        topic.strText = std::move(own);
        topic.blockStarts = std::move(ownStarts);
    }
    return repeated;
}
