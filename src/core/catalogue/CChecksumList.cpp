/*
 * Turns the text of a checksum list into entries of name and digest, and entries back into text.
 * Parse cuts the text into lines, tells the tagged form from the plain one, undoes escapes and
 * keeps one lower-case digest for each name. The first bad line goes through Fail, which empties
 * the entries, so a list is taken whole or not at all. ParseFile bounds the size before it hands
 * over to Parse. DigestOf, Set and Text work on the same entries, whether they were parsed or set.
 */
#include "core/catalogue/CChecksumList.h"

#include "core/download/CSha256.h"
#include "core/text/Ascii.h"
#include "platform/Platform.h"

#include <algorithm>
#include <cstring>

namespace {

// sha256sum's escapes of a name: a backslash, a line feed, a carriage return.
bool Unescape(std::string_view escaped, std::string& name)
{
    name.clear();
    for (std::size_t i = 0; i < escaped.size(); ++i) {
        if (escaped[i] != '\\') {
            name += escaped[i];
            continue;
        }
        // Steps onto the character after the backslash; a backslash that ends the name has no
        // partner and fails.
        if (++i == escaped.size())
            return false;
        switch (escaped[i]) {
        case '\\':
            name += '\\';
            break;
        case 'n':
            name += '\n';
            break;
        case 'r':
            name += '\r';
            break;
        default:
            return false;
        }
    }
    return true;
}

// The same three characters that Escape replaces. The carriage return matters as much as the line
// feed: Parse drops one at the end of a line, so a name ending in it would come back shorter.
bool NeedsEscape(const std::string& name)
{
    return name.find_first_of("\\\n\r") != std::string::npos;
}

std::string Escape(const std::string& name)
{
    std::string escaped;
    for (const char c : name) {
        if (c == '\\')
            escaped += "\\\\";
        else if (c == '\n')
            escaped += "\\n";
        else if (c == '\r')
            escaped += "\\r";
        else
            escaped += c;
    }
    return escaped;
}

// A name as sha256sum writes it when run in the folder ("./a.chm") is the same name.
std::string_view WithoutDotSlash(std::string_view name)
{
    // Repeated prefixes go too: "././a.chm" becomes "a.chm". A bare "./" becomes empty, which
    // Parse refuses.
    while (name.size() >= 2 && name.substr(0, 2) == "./")
        name.remove_prefix(2);
    return name;
}

} // namespace

// The result is always false, so that Parse can return it directly. Entries read before the bad
// line are dropped, so a later DigestOf cannot answer from half a list.
bool CChecksumList::Fail(std::size_t line, const std::string& what)
{
    m_entries.clear();
    m_strProblem = "line " + std::to_string(line) + " " + what;
    return false;
}

bool CChecksumList::Parse(std::string_view text)
{
    m_entries.clear();
    m_strProblem.clear();
    std::size_t number = 0;
    while (!text.empty()) {
        // Blank lines count as well, so the number in a problem matches the line in the file.
        ++number;
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        // Written on Windows, the list ends its lines with CR LF.
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (ascii::Trim(line).empty())
            continue;
        // The mark is taken off before the form is looked at, so both forms may carry it.
        const bool escaped = line.front() == '\\';
        if (escaped)
            line.remove_prefix(1);

        std::string_view digest;
        std::string_view rawName;
        if (line.substr(0, 8) == "SHA256 (") {
            // SHA256 (name) = digest
            const std::size_t close = line.rfind(") = ");
            // The last ") = " ends the name, so a name may hold one itself: "SHA256 (a) = b) =
            // digest" names "a) = b". The second test keeps close - 8 from wrapping.
            if (close == std::string_view::npos || close < 8)
                return Fail(number, "is no checksum line");
            rawName = line.substr(8, close - 8);
            digest = line.substr(close + 4);
        } else {
            // digest, a blank, a blank or '*', the name
            if (line.size() < CSha256::kHexLength + 3 || line[CSha256::kHexLength] != ' '
                || (line[CSha256::kHexLength + 1] != ' ' && line[CSha256::kHexLength + 1] != '*'))
                return Fail(number, "is no checksum line");
            // The length test above comes before the indexing and leaves at least one character
            // for the name.
            digest = line.substr(0, CSha256::kHexLength);
            rawName = line.substr(CSha256::kHexLength + 2);
        }
        if (!CSha256::IsHexDigest(digest))
            return Fail(number, "holds no SHA-256 checksum");
        std::string name(rawName);
        if (escaped && !Unescape(rawName, name))
            return Fail(number, "holds a name with an unknown escape");
        // The view points into name itself, so a new string is built before name is overwritten.
        name = std::string(WithoutDotSlash(name));
        if (name.empty())
            return Fail(number, "names no file");
        const std::string lower = ascii::Lower(std::string(digest));
        const auto known = std::find_if(
            m_entries.begin(), m_entries.end(), [&name](const Entry& entry) { return entry.strName == name; });
        // Names are compared with their case here, so "A.chm" and "a.chm" are two entries. A
        // repeated line with the same digest is passed over.
        if (known == m_entries.end())
            m_entries.push_back({ std::move(name), lower });
        else if (known->strDigest != lower)
            return Fail(number, "lists " + name + " a second time, with another checksum");
    }
    return true;
}

bool CChecksumList::ParseFile(const std::string& path)
{
    std::string text;
    // Asks for one byte more than allowed, so that a file of exactly kMaxSize passes and a longer
    // one shows itself without being read whole.
    if (!platform::ReadFile(path, text, kMaxSize + 1)) {
        m_entries.clear();
        m_strProblem = std::string("it cannot be read: ") + std::strerror(platform::LastError());
        return false;
    }
    if (text.size() > kMaxSize) {
        m_entries.clear();
        m_strProblem = "it is larger than any list of help files (more than " + std::to_string(kMaxSize) + " bytes)";
        return false;
    }
    return Parse(text);
}

std::optional<std::string> CChecksumList::DigestOf(const std::string& name) const
{
    std::optional<std::string> found;
    // The exact name is sought through the whole list first, so a line that differs in case never
    // wins over the name's own line.
    for (const Entry& entry : m_entries) {
        if (entry.strName == name)
            return entry.strDigest;
    }
    for (const Entry& entry : m_entries) {
        if (!ascii::EqualsNoCase(entry.strName, name))
            continue;
        // Names that differ only in case with different digests tell nothing of this one.
        if (found && *found != entry.strDigest)
            return std::nullopt;
        // The search goes on after a match, since a later line may disagree. With "A.chm" and
        // "a.chm" under different digests, "A.CHM" gets nullopt.
        found = entry.strDigest;
    }
    return found;
}

// The name is stored as given, without the "./" removal of Parse, and the digest is not checked
// here. A name that differs only in case gets an entry of its own.
void CChecksumList::Set(const std::string& name, const std::string& digest)
{
    const std::string lower = ascii::Lower(digest);
    for (Entry& entry : m_entries) {
        if (entry.strName == name) {
            entry.strDigest = lower;
            return;
        }
    }
    m_entries.push_back({ name, lower });
}

std::string CChecksumList::Text() const
{
    // Pointers are sorted instead of the entries, which keep their order in this const method.
    std::vector<const Entry*> sorted;
    sorted.reserve(m_entries.size());
    for (const Entry& entry : m_entries)
        sorted.push_back(&entry);
    std::sort(sorted.begin(), sorted.end(), [](const Entry* a, const Entry* b) { return a->strName < b->strName; });
    std::string text;
    for (const Entry* entry : sorted) {
        if (NeedsEscape(entry->strName))
            text += "\\" + entry->strDigest + "  " + Escape(entry->strName) + "\n";
        else
            text += entry->strDigest + "  " + entry->strName + "\n";
    }
    return text;
}
