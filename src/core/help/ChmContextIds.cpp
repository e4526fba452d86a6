/*
 * Turns the stored context id records into a list of numbers and names, looks a number up in that
 * list, and finds the help file object that a stored name means. ParseChmContextIds makes the list
 * that FindChmContextName searches, and the name found there can go to MatchChmTopicName with the
 * file's object list. Nothing is kept between calls.
 */
#include "core/help/ChmContextIds.h"

#include "core/text/Ascii.h"
#include "core/text/LittleEndian.h"

#include <map>

namespace {

constexpr std::size_t kPairSize = 8;

// Checks no bounds: the caller must know that four bytes are there at nAt.
std::uint32_t Read32(std::string_view bytes, std::size_t nAt)
{
    return le::Read32(reinterpret_cast<const unsigned char*>(bytes.data() + nAt));
}

std::string NameAt(std::string_view strings, std::uint32_t nOffset)
{
    if (nOffset >= strings.size())
        return {};
    const std::string_view rest = strings.substr(nOffset);
    // Without a NUL, find gives npos and the name runs to the end of the record.
    return std::string(rest.substr(0, rest.find('\0')));
}

// The steps of a name, whichever slash it uses; empty and "." steps say nothing.
std::vector<std::string_view> Steps(std::string_view name)
{
    std::vector<std::string_view> steps;
    while (!name.empty()) {
        const std::size_t nEnd = name.find_first_of("/\\");
        const std::string_view step = name.substr(0, nEnd);
        if (!step.empty() && step != ".")
            steps.push_back(step);
        if (nEnd == std::string_view::npos)
            break;
        name.remove_prefix(nEnd + 1);
    }
    return steps;
}

std::optional<std::string> LongestSuffix(std::string_view name, const std::map<std::string, std::string>& pathsByLower)
{
    // "C:\proj\Sub\Page.htm" is tried as "/c:/proj/sub/page.htm", then "/proj/sub/page.htm", then
    // "/sub/page.htm" and so on, so the first hit is the longest.
    const std::vector<std::string_view> steps = Steps(name);
    for (std::size_t nFirst = 0; nFirst < steps.size(); ++nFirst) {
        std::string candidate;
        for (std::size_t i = nFirst; i < steps.size(); ++i) {
            candidate += '/';
            candidate += steps[i];
        }
        if (const auto found = pathsByLower.find(ascii::Lower(candidate)); found != pathsByLower.end())
            return found->second;
    }
    return std::nullopt;
}

} // namespace

std::vector<ChmContextId> ParseChmContextIds(std::string_view ivb, std::string_view strings)
{
    std::vector<ChmContextId> ids;
    if (ivb.size() < 4)
        return ids;
    // The count may claim more than the record holds.
    std::size_t nBytes = Read32(ivb, 0);
    if (nBytes > ivb.size() - 4)
        nBytes = ivb.size() - 4;
    // A 24-byte record that claims 100 bytes is cut to 20, which gives two pairs; the odd four
    // bytes are dropped.
    const std::size_t nPairs = nBytes / kPairSize;
    ids.reserve(nPairs);
    for (std::size_t i = 0; i < nPairs; ++i) {
        const std::size_t nAt = 4 + i * kPairSize;
        ids.push_back(ChmContextId { Read32(ivb, nAt), NameAt(strings, Read32(ivb, nAt + 4)) });
    }
    return ids;
}

std::optional<std::string> FindChmContextName(const std::vector<ChmContextId>& ids, std::uint32_t nId)
{
    for (const ChmContextId& id : ids) {
        if (id.nId == nId)
            return id.strName;
    }
    return std::nullopt;
}

std::optional<ChmTopicMatch> MatchChmTopicName(std::string_view strName, const std::vector<ChmObject>& objects)
{
    std::map<std::string, std::string> pathsByLower;
    for (const ChmObject& object : objects) {
        // A trailing slash marks a folder, which is no topic. Of paths that differ only in case,
        // emplace keeps the first listed.
        if (!object.strPath.empty() && object.strPath.back() != '/')
            pathsByLower.emplace(ascii::Lower(object.strPath), object.strPath);
    }
    // A '#' may belong to the file's name; only when the whole does not match is it an anchor.
    if (auto path = LongestSuffix(strName, pathsByLower))
        return ChmTopicMatch { std::move(*path), {} };
    const std::size_t nHash = strName.find('#');
    if (nHash == std::string_view::npos)
        return std::nullopt;
    if (auto path = LongestSuffix(strName.substr(0, nHash), pathsByLower))
        return ChmTopicMatch { std::move(*path), std::string(strName.substr(nHash + 1)) };
    return std::nullopt;
}
