#include "core/html/HelpLink.h"

#include "core/html/HtmlChars.h"
#include "core/text/Ascii.h"

namespace {

using html::HexValue;
using html::IsLetter;

// The prefixes that name another help file, longest first.
constexpr std::string_view kHelpPrefixes[] = { "mk:@msitstore:", "ms-its:", "its:" };

// "%20" and the like decoded; a '%' without two hex digits stays. Backslashes as slashes.
std::string Unescaped(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0) {
            out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
            i += 2;
        } else {
            out += c == '\\' ? '/' : c;
        }
    }
    return out;
}

// "scheme:" in front (two characters at least: "C:" is a drive), not followed by ':'.
bool HasOtherScheme(std::string_view link)
{
    if (link.empty() || !IsLetter(link[0]))
        return false;
    std::size_t i = 1;
    while (i < link.size()
        && (IsLetter(link[i]) || (link[i] >= '0' && link[i] <= '9') || link[i] == '+' || link[i] == '-'
            || link[i] == '.'))
        ++i;
    return i >= 2 && i < link.size() && link[i] == ':' && (i + 1 >= link.size() || link[i + 1] != ':');
}

} // namespace

bool RemoveHelpFilePrefix(std::string_view& text)
{
    for (const std::string_view prefix : kHelpPrefixes) {
        if (ascii::StartsWithNoCase(text, prefix)) {
            text.remove_prefix(prefix.size());
            return true;
        }
    }
    return false;
}

HelpLink ParseHelpLink(std::string_view link)
{
    HelpLink result;
    link = html::Trim(link);
    if (link.empty())
        return result;

    bool bOtherFile = RemoveHelpFilePrefix(link);
    const std::size_t separator = link.find("::");
    if (!bOtherFile) {
        if (HasOtherScheme(link))
            return result; // http:, mailto:, javascript:, file: ... are the browser's
        bOtherFile = separator != std::string_view::npos;
        // "//host/page": another server, not a page of this file.
        if (!bOtherFile && link.size() >= 2 && (link[0] == '/' || link[0] == '\\')
            && (link[1] == '/' || link[1] == '\\'))
            return result;
    }

    std::string_view target = link;
    if (bOtherFile) {
        const std::string_view file = link.substr(0, separator);
        target = separator == std::string_view::npos ? std::string_view() : link.substr(separator + 2);
        const std::string name = Unescaped(file);
        const std::size_t slash = name.find_last_of('/');
        result.strFile = slash == std::string::npos ? name : name.substr(slash + 1);
        // "C:" alone, as a drive without a path would leave.
        if (result.strFile.size() == 2 && result.strFile[1] == ':')
            result.strFile.clear();
    }

    const std::size_t hash = target.find('#');
    if (hash != std::string_view::npos) {
        result.strFragment = std::string(target.substr(hash + 1));
        target = target.substr(0, hash);
    }
    const std::size_t query = target.find('?');
    if (query != std::string_view::npos)
        target = target.substr(0, query);
    result.strPath = Unescaped(target);
    // After "::" the path is from the help file's root, whether or not it starts with '/'.
    if (bOtherFile && !result.strPath.empty() && result.strPath[0] != '/')
        result.strPath.insert(0, 1, '/');
    result.bValid = true;
    return result;
}
