#include "core/app/CIniFile.h"

#include "core/text/Ascii.h"
#include "platform/Platform.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <string_view>
#include <utility>

namespace {

// GetPrivateProfileString fills a buffer of 255 characters, one of them the terminator.
constexpr std::size_t kValueLimit = 254;

// The owner's write permission: without it the file is read-only, as Windows has it.
constexpr unsigned kOwnerWrite = 0200;

// New files get the line end the Windows profile functions write.
constexpr std::string_view kDefaultLineEnd = "\r\n";

// The arguments reach the Windows functions as C strings: they end at the first NUL.
std::string_view AsCString(const std::string& text)
{
    return std::string_view(text.c_str());
}

// Cuts text to what the 255-character buffer holds. A cut inside a UTF-8 sequence would
// leave half a character, so the partial sequence goes too.
std::string CutToBuffer(std::string_view text)
{
    text = text.substr(0, text.find('\0'));
    if (text.size() <= kValueLimit)
        return std::string(text);
    std::size_t size = kValueLimit;
    std::size_t lead = size;
    while (lead > 0 && size - lead < 3 && (static_cast<unsigned char>(text[lead - 1]) & 0xC0) == 0x80)
        --lead;
    if (lead > 0) {
        const auto c = static_cast<unsigned char>(text[lead - 1]);
        const std::size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        if (length > size - lead + 1)
            size = lead - 1;
    }
    return std::string(text.substr(0, size));
}

std::string StripQuotes(std::string_view value)
{
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    return std::string(value);
}

// atoi as the Windows C library has it: blanks, a sign, digits; out of range gives
// INT_MAX or INT_MIN.
int Atoi(const std::string& text)
{
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r')))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    std::int64_t magnitude = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        magnitude = magnitude * 10 + (text[i] - '0');
        if (magnitude > std::int64_t(INT_MAX) + 1)
            break;
    }
    const std::int64_t value = negative ? -magnitude : magnitude;
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}

// One line of the file as byte offsets: [begin, end) is its text, [end, next) its line end
// (LF or CR LF; empty on a last line without one).
struct IniLine
{
    std::size_t begin = 0;
    std::size_t end = 0;
    std::size_t next = 0;
};

// Where a key is, or where it would go.
struct IniLocation
{
    bool sectionFound = false;
    bool keyFound = false;
    IniLine keyLine;
    // The section's header or its last line that is not blank or a comment.
    IniLine lastLine;
    // Offset of the key line's value text, after '=' and the blanks that follow it.
    std::size_t valueBegin = 0;
    // Offset just after the key line's '='.
    std::size_t afterEquals = 0;
};

IniLocation Locate(std::string_view text, std::string_view section, std::string_view key)
{
    IniLocation location;
    if (section.empty() || key.empty())
        return location;

    // Files saved by some editors start with a UTF-8 byte order mark.
    const std::size_t start = text.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;
    for (std::size_t pos = start; pos < text.size();) {
        IniLine line;
        line.begin = pos;
        const std::size_t lineFeed = text.find('\n', pos);
        line.end = lineFeed == std::string_view::npos ? text.size() : lineFeed;
        line.next = lineFeed == std::string_view::npos ? text.size() : lineFeed + 1;
        if (lineFeed != std::string_view::npos && line.end > line.begin && text[line.end - 1] == '\r')
            --line.end;
        pos = line.next;

        const std::string_view content = ascii::Trim(text.substr(line.begin, line.end - line.begin));
        if (content.empty() || content.front() == ';')
            continue;
        const std::size_t close = content.find(']');
        if (content.front() == '[' && close != std::string_view::npos) {
            if (location.sectionFound)
                break; // only the first section of the name counts
            if (ascii::EqualsNoCase(ascii::Trim(content.substr(1, close - 1)), section)) {
                location.sectionFound = true;
                location.lastLine = line;
            }
            continue;
        }
        if (!location.sectionFound)
            continue;
        location.lastLine = line;
        const std::size_t equals = content.find('=');
        if (equals != std::string_view::npos && ascii::EqualsNoCase(ascii::Trim(content.substr(0, equals)), key)) {
            location.keyFound = true;
            location.keyLine = line;
            std::size_t value = text.find('=', line.begin) + 1;
            location.afterEquals = value;
            while (value < line.end && (text[value] == ' ' || text[value] == '\t'))
                ++value;
            location.valueBegin = value;
            break;
        }
    }
    return location;
}

std::string_view ValueOf(std::string_view text, const IniLocation& location)
{
    return ascii::Trim(text.substr(location.valueBegin, location.keyLine.end - location.valueBegin));
}

// The file a write goes to: its name matched ignoring case like every file of the suite, a
// missing file created in its (case-matched) folder; empty when there is none. link tells
// whether the name is a symbolic link, whose file is read but never written.
std::string WriteTarget(const std::string& fileName, bool& link)
{
    link = false;
    if (fileName.empty())
        return {};
    std::string path = platform::ResolvePath(fileName);
    const auto status = platform::LinkStatusOf(path);
    if (!status) {
        const std::size_t slash = path.rfind('/');
        if (slash != std::string::npos && slash > 0)
            path = platform::ResolvePath(path.substr(0, slash)) + path.substr(slash);
        return path;
    }
    link = status->kind == platform::FileStatus::Kind::Link;
    return path;
}

bool HasLineBreak(std::string_view text)
{
    return text.find_first_of("\r\n") != std::string_view::npos;
}

// No line of the file holds a line feed, so a name with one names nothing there.
bool HasLineFeed(std::string_view name)
{
    return name.find('\n') != std::string_view::npos;
}

// Names and values from outside must not add or hide lines of the file.
bool CanWrite(std::string_view section, std::string_view key, std::string_view value)
{
    if (section.empty() || key.empty())
        return false;
    if (HasLineBreak(section) || HasLineBreak(key) || HasLineBreak(value))
        return false;
    if (section.find(']') != std::string_view::npos)
        return false;
    // "a=b" as a key would be read back as key "a"; ";" makes a comment and "[" a section.
    return key.find('=') == std::string_view::npos && key.front() != ';' && key.front() != '[';
}

// The line end of the file's first line, else the default.
std::string_view LineEndOf(std::string_view text)
{
    const std::size_t lineFeed = text.find('\n');
    if (lineFeed == std::string_view::npos)
        return kDefaultLineEnd;
    return (lineFeed > 0 && text[lineFeed - 1] == '\r') ? std::string_view("\r\n") : std::string_view("\n");
}

} // namespace

int CIniFile::ReadInt(const std::string& section, const std::string& key, int nDefault)
{
    m_strDefault = std::to_string(nDefault);
    return Atoi(ReadString(section, key, m_strDefault));
}

std::string CIniFile::ReadString(const std::string& section, const std::string& key, const std::string& strDefault)
{
    const std::string_view strSection = AsCString(section);
    const std::string_view strKey = AsCString(key);
    std::string text;
    if (!HasLineFeed(strSection) && !HasLineFeed(strKey)
        && platform::ReadFile(platform::ResolvePath(m_strFileName), text)) {
        const IniLocation location = Locate(text, ascii::Trim(strSection), ascii::Trim(strKey));
        if (location.keyFound)
            return CutToBuffer(StripQuotes(ValueOf(text, location)));
    }
    // The Windows functions drop the default's trailing blanks.
    std::string value = CutToBuffer(AsCString(strDefault));
    value.erase(value.find_last_not_of(' ') + 1);
    return value;
}

std::vector<std::string> CIniFile::TakeWritesRefusedAtLink()
{
    return std::exchange(m_refusedAtLink, {});
}

void CIniFile::WriteString(const std::string& section, const std::string& key, const std::string& value)
{
    const std::string_view strSection = ascii::Trim(AsCString(section));
    const std::string_view strKey = ascii::Trim(AsCString(key));
    const std::string_view strValue = AsCString(value);
    if (HasLineFeed(AsCString(section)) || HasLineFeed(AsCString(key)) || !CanWrite(strSection, strKey, strValue))
        return;

    bool link = false;
    const std::string target = WriteTarget(m_strFileName, link);
    if (target.empty())
        return;
    const auto status = platform::StatusOf(target);
    const bool exists = status.has_value();
    // Root may write anything, so the read-only attribute is checked here, not left to open().
    if (exists && (status->kind != platform::FileStatus::Kind::Regular || (status->permissions & kOwnerWrite) == 0))
        return;
    std::string text;
    if (exists && !platform::ReadFile(target, text))
        return; // what cannot be read must not be replaced

    const IniLocation location = Locate(text, strSection, strKey);
    const std::string_view lineEnd = LineEndOf(text);
    std::string updated;
    if (location.keyFound) {
        // Keep the line's own spelling and spacing up to the value. A value that brings
        // its own leading blanks replaces that spacing: else the old value's blanks would
        // count as spacing, and every write of the same value would add them again.
        const bool bOwnBlanks = !strValue.empty() && (strValue.front() == ' ' || strValue.front() == '\t');
        updated.append(text, 0, bOwnBlanks ? location.afterEquals : location.valueBegin);
        updated.append(strValue);
        updated.append(text, location.keyLine.end);
    } else if (location.sectionFound) {
        const IniLine& last = location.lastLine;
        updated.append(text, 0, last.next);
        if (last.next == last.end)
            updated.append(lineEnd);
        updated.append(strKey).append("=").append(strValue).append(lineEnd);
        updated.append(text, last.next);
    } else {
        updated = text;
        if (!updated.empty() && updated.back() != '\n')
            updated.append(lineEnd);
        updated.append("[").append(strSection).append("]").append(lineEnd);
        updated.append(strKey).append("=").append(strValue).append(lineEnd);
    }
    if (exists && updated == text)
        return;
    if (link) {
        std::string name = std::string(strSection) + "/" + std::string(strKey);
        if (std::find(m_refusedAtLink.begin(), m_refusedAtLink.end(), name) == m_refusedAtLink.end())
            m_refusedAtLink.push_back(std::move(name));
        return;
    }
    std::string error;
    platform::WriteFileReplacing(target, updated, error);
}
