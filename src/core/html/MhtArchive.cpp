/*
 * Turns the bytes of a MIME message into a flat list of decoded parts and picks the one to show as
 * the page. Each entity is split into headers and body; a multipart body is cut at its boundary
 * lines and each piece is read the same way, one level deeper, while any other body is decoded and
 * appended to the archive. The pieces are views into the caller's bytes, and only finished parts
 * own copies. The page is chosen after all parts are read, since the start parameter may name any
 * of them.
 */
#include "core/html/MhtArchive.h"

#include "core/html/HtmlChars.h"
#include "core/text/Ascii.h"

namespace {

// Multiparts inside multiparts: archives use two levels (related, alternative).
constexpr int kMaxDepth = 4;

// Values as written, trimmed and unfolded but not yet parsed; a header that is missing leaves its
// string empty.
struct Headers
{
    std::string strContentType;
    std::string strEncoding;
    std::string strLocation;
    std::string strContentId;
};

std::string_view Trimmed(std::string_view text)
{
    return html::Trim(text);
}

// The line at pos without its line break; pos moves past the break.
std::string_view NextLine(std::string_view text, std::size_t& pos)
{
    const std::size_t start = pos;
    const std::size_t end = text.find('\n', pos);
    // A last line without a break moves pos to the end of the text, which is what ends the
    // callers' loops.
    pos = end == std::string_view::npos ? text.size() : end + 1;
    std::string_view line = text.substr(start, (end == std::string_view::npos ? text.size() : end) - start);
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    return line;
}

// The headers up to the first empty line (folded lines joined), and where the body starts.
Headers ReadHeaders(std::string_view entity, std::size_t& nBody)
{
    Headers headers;
    // The value a folded line continues. It is null after a header that is not kept, so that the
    // folded lines of a Subject, say, are not added to the header before it.
    std::string* pLast = nullptr;
    std::size_t pos = 0;
    while (pos < entity.size()) {
        const std::string_view line = NextLine(entity, pos);
        if (line.empty())
            break;
        if (html::IsBlank(line.front())) {
            if (pLast)
                *pLast += " " + std::string(Trimmed(line));
            continue;
        }
        pLast = nullptr;
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos)
            continue;
        const std::string_view name = Trimmed(line.substr(0, colon));
        if (ascii::EqualsNoCase(name, "content-type"))
            pLast = &headers.strContentType;
        else if (ascii::EqualsNoCase(name, "content-transfer-encoding"))
            pLast = &headers.strEncoding;
        else if (ascii::EqualsNoCase(name, "content-location"))
            pLast = &headers.strLocation;
        else if (ascii::EqualsNoCase(name, "content-id"))
            pLast = &headers.strContentId;
        // A header given twice keeps its later value.
        if (pLast)
            *pLast = std::string(Trimmed(line.substr(colon + 1)));
    }
    // Without an empty line this is the end of the entity, and the body is empty.
    nBody = pos;
    return headers;
}

// The media type of a Content-Type value, lower case.
std::string MediaType(std::string_view value)
{
    return ascii::Lower(std::string(Trimmed(value.substr(0, value.find(';')))));
}

// One parameter of a Content-Type value ("boundary", "charset", "start"), unquoted.
std::string Parameter(std::string_view value, std::string_view strName)
{
    // The media type before the first ';' is skipped, so a value without parameters gives an empty
    // result.
    std::size_t pos = value.find(';');
    while (pos != std::string_view::npos && pos < value.size()) {
        ++pos;
        while (pos < value.size() && html::IsBlank(value[pos]))
            ++pos;
        const std::size_t equals = value.find('=', pos);
        if (equals == std::string_view::npos)
            return {};
        const std::string_view name = Trimmed(value.substr(pos, equals - pos));
        std::size_t at = equals + 1;
        while (at < value.size() && html::IsBlank(value[at]))
            ++at;
        std::string parameter;
        if (at < value.size() && value[at] == '"') {
            // A quoted value may hold ';' and escaped quotes, so the next parameter is looked for
            // only after the closing quote: boundary="a;b" gives a;b. Without a closing quote the
            // value runs to the end.
            for (++at; at < value.size() && value[at] != '"'; ++at) {
                if (value[at] == '\\' && at + 1 < value.size())
                    ++at;
                parameter += value[at];
            }
            pos = value.find(';', at);
        } else {
            const std::size_t end = value.find(';', at);
            parameter = std::string(Trimmed(value.substr(at, end == std::string_view::npos ? end : end - at)));
            pos = end;
        }
        if (ascii::EqualsNoCase(name, strName))
            return parameter;
    }
    return {};
}

// Content-ID and the start parameter both pass through here, so "<a@b>" and "a@b" compare equal.
std::string_view Unbracketed(std::string_view id)
{
    id = Trimmed(id);
    if (id.size() >= 2 && id.front() == '<' && id.back() == '>')
        id = id.substr(1, id.size() - 2);
    return id;
}

// "=E4" becomes the byte 14 * 16 + 4 = 228, and "foo=" at a line's end joins the next line without
// a break. A '=' that starts neither form stays as text.
std::string DecodeQuotedPrintable(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c != '=') {
            out += c;
            continue;
        }
        const int high = i + 1 < text.size() ? html::HexValue(text[i + 1]) : -1;
        const int low = i + 2 < text.size() ? html::HexValue(text[i + 2]) : -1;
        if (high >= 0 && low >= 0) {
            out += static_cast<char>(high * 16 + low);
            i += 2;
            continue;
        }
        // A soft line break: '=' with blanks after it, then the end of the line.
        std::size_t end = i + 1;
        while (end < text.size() && (text[end] == ' ' || text[end] == '\t'))
            ++end;
        if (end < text.size() && text[end] == '\r')
            ++end;
        if (end >= text.size() || text[end] == '\n') {
            // The loop's own step then passes the line feed.
            i = end;
            continue;
        }
        out += c;
    }
    return out;
}

int Base64Value(char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

// Characters outside the alphabet (line breaks) are skipped; '=' ends the data.
std::string DecodeBase64(std::string_view text)
{
    std::string out;
    out.reserve(text.size() / 4 * 3);
    unsigned bits = 0;
    int nBits = 0;
    for (const char c : text) {
        if (c == '=')
            break;
        const int value = Base64Value(c);
        if (value < 0)
            continue;
        // At most 12 bits are pending here, so the mask drops only bits already written. "TW"
        // gives 19 * 64 + 22 = 1238; shifted right by the 4 bits left over, that is 77, 'M'. Fewer
        // than 8 bits left at the end are dropped.
        bits = ((bits << 6) | static_cast<unsigned>(value)) & 0xFFFFFFu;
        nBits += 6;
        if (nBits >= 8) {
            nBits -= 8;
            out += static_cast<char>((bits >> nBits) & 0xFF);
        }
    }
    return out;
}

// Read and ReadParts call each other, and nDepth bounds the recursion. Parts are appended in the
// order they stand in the message.
class ArchiveReader
{
public:
    explicit ArchiveReader(MhtArchive& archive)
        : m_archive(archive)
    {
    }

    // One entity: its headers, then its body, which is a part or a list of parts.
    void Read(std::string_view entity, int nDepth, std::string* pStart)
    {
        std::size_t nBody = 0;
        const Headers headers = ReadHeaders(entity, nBody);
        const std::string_view body = entity.substr(nBody);
        const std::string type = MediaType(headers.strContentType);
        const std::string boundary = Parameter(headers.strContentType, "boundary");
        // A multipart without a boundary, or one at depth kMaxDepth, is kept as a single part with
        // its body unsplit.
        if (type.compare(0, 10, "multipart/") == 0 && !boundary.empty() && nDepth < kMaxDepth) {
            // Only the root is read with a pStart, so the start parameter of a nested multipart
            // has no effect.
            if (pStart)
                *pStart = std::string(Unbracketed(Parameter(headers.strContentType, "start")));
            ReadParts(body, boundary, nDepth);
            return;
        }
        MhtPart part;
        part.strType = type.empty() ? "text/plain" : type;
        part.strCharset = Parameter(headers.strContentType, "charset");
        part.strLocation = headers.strLocation;
        part.strContentId = std::string(Unbracketed(headers.strContentId));
        const std::string encoding = ascii::Lower(std::string(Trimmed(headers.strEncoding)));
        if (encoding == "quoted-printable")
            part.bytes = DecodeQuotedPrintable(body);
        else if (encoding == "base64")
            part.bytes = DecodeBase64(body);
        else
            part.bytes = std::string(body);
        m_archive.parts.push_back(std::move(part));
    }

private:
    // The parts between lines that start with "--boundary"; "--boundary--" ends them. The
    // line break before a delimiter belongs to it.
    void ReadParts(std::string_view body, const std::string& boundary, int nDepth)
    {
        const std::string delimiter = "--" + boundary;
        // npos until the first delimiter, so text before it is not taken for a part.
        std::size_t nPartStart = std::string_view::npos;
        std::size_t pos = 0;
        while (pos < body.size()) {
            const std::size_t at = body.find(delimiter, pos);
            if (at == std::string_view::npos)
                break;
            pos = at + delimiter.size();
            // A longer boundary that starts with this one is not this one.
            const bool bEnds = pos >= body.size() || body[pos] == '-' || html::IsBlank(body[pos]);
            // The boundary's text in the middle of a line is content; the search goes on behind
            // it.
            if ((at != 0 && body[at - 1] != '\n') || !bEnds)
                continue;
            if (nPartStart != std::string_view::npos) {
                // Just one line break is taken off, LF or CRLF; further empty lines belong to the
                // part. The checks against nPartStart keep an empty part from reaching back into
                // the delimiter line.
                std::size_t end = at;
                if (end > nPartStart && body[end - 1] == '\n')
                    --end;
                if (end > nPartStart && body[end - 1] == '\r')
                    --end;
                Read(body.substr(nPartStart, end - nPartStart), nDepth + 1, nullptr);
            }
            // Whatever follows the closing delimiter is not read.
            if (body.compare(pos, 2, "--") == 0)
                return;
            NextLine(body, pos);
            nPartStart = pos;
        }
        // No closing delimiter: the last part runs to the end.
        if (nPartStart != std::string_view::npos && nPartStart < body.size())
            Read(body.substr(nPartStart), nDepth + 1, nullptr);
    }

    MhtArchive& m_archive;
};

} // namespace

bool IsMhtPath(std::string_view strPath)
{
    return ascii::EndsWithNoCase(strPath, ".mht") || ascii::EndsWithNoCase(strPath, ".mhtml");
}

MhtArchive ReadMhtArchive(std::string_view bytes)
{
    MhtArchive archive;
    std::string start;
    ArchiveReader(archive).Read(bytes, 0, &start);
    // Stands for "no page" until one of the loops finds it.
    archive.nPage = archive.parts.size();
    // If several parts carry the start ID, the last one wins. An ID that no part has leaves the
    // choice to the next loop.
    for (std::size_t i = 0; i < archive.parts.size() && !start.empty(); ++i) {
        if (archive.parts[i].strContentId == start)
            archive.nPage = i;
    }
    // The condition on nPage ends the loop at the first match, and skips it when the start part
    // was found.
    for (std::size_t i = 0; i < archive.parts.size() && archive.nPage == archive.parts.size(); ++i) {
        if (archive.parts[i].strType == "text/html")
            archive.nPage = i;
    }
    return archive;
}

bool TakeMhtPage(std::string& bytes, std::string& strCharset)
{
    MhtArchive archive = ReadMhtArchive(bytes);
    // Also covers an archive without parts, where both are 0.
    if (archive.nPage >= archive.parts.size())
        return false;
    MhtPart& page = archive.parts[archive.nPage];
    // The parts hold their own copies, so overwriting the bytes they were read from does not
    // disturb them.
    bytes = std::move(page.bytes);
    strCharset = std::move(page.strCharset);
    return true;
}
