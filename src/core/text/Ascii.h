#pragma once

// Case folding of names (tables, columns, connection-string keys, profile sections and
// keys) and trimming: ASCII only, so that the user's locale cannot change which names match.
// Header-only: the tools use it too.

#include <string>
#include <string_view>

namespace ascii {

inline char Lower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

inline std::string Lower(std::string s)
{
    for (auto& c : s)
        c = Lower(c);
    return s;
}

inline bool EqualsNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (Lower(a[i]) != Lower(b[i]))
            return false;
    }
    return true;
}

inline bool StartsWithNoCase(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() && EqualsNoCase(text.substr(0, prefix.size()), prefix);
}

inline bool EndsWithNoCase(std::string_view text, std::string_view suffix)
{
    return text.size() >= suffix.size() && EqualsNoCase(text.substr(text.size() - suffix.size()), suffix);
}

// Space, tab, CR, LF, VT and FF, as isspace() has them in the C locale.
inline bool IsSpace(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// Trims what isBlank names: formats that count other characters as blanks (HTML has no VT)
// pass their own class.
template <class IsBlank> std::string_view Trim(std::string_view text, IsBlank isBlank)
{
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

inline std::string_view Trim(std::string_view text)
{
    return Trim(text, [](char c) { return IsSpace(c); });
}

} // namespace ascii
