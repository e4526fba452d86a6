/*
 * Splits a help target into file, topic and fragment, and joins them again. Parsing and formatting
 * share FindSeam, so the formatter can tell which file names would be split when read back.
 */
#include "core/html/HelpTarget.h"

#include "core/html/HelpLink.h"
#include "core/text/Ascii.h"

#include <algorithm>

namespace {

constexpr std::string_view kSeam = "::";
constexpr std::string_view kHelpExtension = ".chm";

// Where the seam between the file and its topic starts, or npos.
std::size_t FindSeam(std::string_view text)
{
    // The search moves on by one character, so a "::" that overlaps a rejected one is tried too.
    for (std::size_t seam = text.find(kSeam); seam != std::string_view::npos; seam = text.find(kSeam, seam + 1)) {
        if (ascii::EndsWithNoCase(text.substr(0, seam), kHelpExtension))
            return seam;
    }
    if (ascii::EndsWithNoCase(text, kHelpExtension))
        return std::string_view::npos;
    return text.rfind(kSeam);
}

} // namespace

HelpTarget ParseHelpTarget(std::string_view text)
{
    HelpTarget target;
    RemoveHelpFilePrefix(text);
    const std::size_t seam = FindSeam(text);
    target.strFile = std::string(text.substr(0, seam));
    if (seam == std::string_view::npos)
        return target;

    std::string topic(text.substr(seam + kSeam.size()));
    // Cut before the slashes are changed, so backslashes in the fragment stay.
    if (const std::size_t hash = topic.find('#'); hash != std::string::npos) {
        target.strFragment = topic.substr(hash + 1);
        topic.resize(hash);
    }
    std::replace(topic.begin(), topic.end(), '\\', '/');
    // An empty topic gets no slash: "a.chm::#x" has a fragment only.
    if (!topic.empty() && topic[0] != '/')
        topic.insert(0, 1, '/');
    target.strTopic = std::move(topic);
    return target;
}

std::string HelpTargetTopicLink(const HelpTarget& target)
{
    return target.strTopic + (target.strFragment.empty() ? std::string() : "#" + target.strFragment);
}

std::string FormatHelpTarget(const HelpTarget& target)
{
    const std::string link = HelpTargetTopicLink(target);
    // A seam of its own keeps a "::" of the file's name from being read as one.
    if (link.empty() && FindSeam(target.strFile) == std::string_view::npos)
        return target.strFile;
    // A file "a::b" without a topic becomes "a::b::", whose last "::" is the seam.
    return target.strFile + std::string(kSeam) + link;
}
