/*
 * Opens help files through m_host and serves their contents, each file under a host name of its
 * own. OpenFile does the groundwork: it reads the file's records, settles its title, code page,
 * contents, index and first pages, and enters it in m_hostOfPath, m_handles and m_files. The
 * reading methods start from the host name and look up details and handle there, so a file must be
 * opened before it can be read. Context ids are loaded at first use and kept in m_contextIds. The
 * free functions at the end make the types, host names and pages for replies.
 */
#include "core/helpview/CHelpLibrary.h"

#include "core/app/InstallationPaths.h"
#include "core/help/ChmObjects.h"
#include "core/html/ChmNames.h"
#include "core/html/CodePage.h"
#include "core/html/HelpLink.h"
#include "core/html/MhtArchive.h"
#include "core/text/Ascii.h"
#include "platform/Platform.h"

#include <algorithm>
#include <cctype>
#include <utility>

namespace {

// Cuts at either kind of slash, so "..\docs\guide.chm" gives "guide.chm". A path that ends in a
// slash gives an empty name, which OpenByName and LocateByName turn away.
std::string FileNameOf(const std::string& strPath)
{
    const auto slash = strPath.find_last_of("/\\");
    return slash == std::string::npos ? strPath : strPath.substr(slash + 1);
}

// The double quote is escaped too, because the result also goes into attributes. A single quote
// passes unchanged, so an attribute built with this must be written in double quotes.
std::string EscapeHtml(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// A page is text: NUL bytes (where a damaged compressed section reads as zeros) mean damage,
// unless the page is UTF-16, which says so with its byte-order mark.
bool LooksDamaged(const std::string& page)
{
    const bool bUtf16
        = page.size() >= 2 && ((page[0] == '\xFF' && page[1] == '\xFE') || (page[0] == '\xFE' && page[1] == '\xFF'));
    return !bUtf16 && page.find('\0') != std::string::npos;
}

// A name of the records as the directory has it. A name that matches nothing stays as
// written, so that the error names it; a file that names none has the first object with
// the ending.
std::string ObjectForName(const std::vector<ChmObject>& objects, const std::string& strName,
    const std::string& strCodePage, std::string_view strSuffix)
{
    // An empty strSuffix means that there is no kind of file to fall back on, as for the default
    // and home topics; the caller then chooses a page itself.
    if (strName.empty())
        return strSuffix.empty() ? std::string() : FindChmObject(objects, strSuffix);
    const std::string found = MatchChmObjectName(objects, strName, strCodePage, strSuffix);
    return found.empty() ? strName : found;
}

bool IsShownPage(std::string_view strPath)
{
    return IsChmPage(strPath) || IsMhtPath(strPath);
}

// index.htm or default.htm first, else the first page in path order.
std::string FirstPageOf(std::vector<ChmObject> objects)
{
    // The directory's own order is not relied on. Sorting by path makes the choice the same each
    // time, and the list is taken by value because it is reordered.
    std::sort(
        objects.begin(), objects.end(), [](const ChmObject& a, const ChmObject& b) { return a.strPath < b.strPath; });
    // The name counts in any folder, and path order decides between several: "/default.htm" comes
    // before "/index.htm", and "/a/index.htm" is taken before "/start.htm".
    for (const auto& object : objects) {
        const std::string name = ascii::Lower(FileNameOf(object.strPath));
        if (name == "index.htm" || name == "index.html" || name == "default.htm" || name == "default.html")
            return object.strPath;
    }
    for (const auto& object : objects) {
        if (IsShownPage(object.strPath))
            return object.strPath;
    }
    return {};
}

// The first entry of the contents that is a page of this file; empty when none is.
std::string FirstContentsPage(const std::vector<SitemapItem>& items)
{
    // Goes depth first, in the order a reader sees the tree: an entry's own topics come before its
    // children, and those before the next entry. Links that name another file are passed over.
    for (const SitemapItem& item : items) {
        for (const SitemapTopic& topic : item.topics) {
            const HelpLink link = ParseHelpLink(topic.strLocal);
            if (link.bValid && link.strFile.empty() && !link.strPath.empty())
                return NormaliseChmPath(link.strPath);
        }
        if (std::string page = FirstContentsPage(item.children); !page.empty())
            return page;
    }
    return {};
}

// A charset label that may go into a reply's type as it is.
bool IsPlainLabel(const std::string& label)
{
    // The label is appended to the MIME type after "; charset=", so a space, semicolon, quote or
    // line break in it would change the meaning of the type.
    return !label.empty() && label.size() <= 40 && std::all_of(label.begin(), label.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.' || c == ':';
    });
}

// Capitals are left out because HostForFileName lowers the name before it asks.
bool IsHostCharacter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.';
}

} // namespace

CHelpLibrary::CHelpLibrary(std::string strHelpFolder, CChmHost::Options options)
    : m_strHelpFolder(std::move(strHelpFolder))
    , m_host(std::move(options))
{
}

// Two files of the same name in different folders need different hosts: the second "guide.chm"
// becomes "n2.guide.chm", the third "n3.guide.chm". The number is a label of its own, so it does
// not lengthen the labels that HostForFileName keeps short. kStartHost is never given to a file.
std::string CHelpLibrary::UniqueHost(const std::string& strName) const
{
    const std::string base = HostForFileName(strName);
    std::string host = base;
    for (int n = 2; host == kStartHost || m_files.count(host) != 0; ++n)
        host = "n" + std::to_string(n) + "." + base;
    return host;
}

bool CHelpLibrary::OpenFile(const std::string& strPath, std::string& strHost, std::string& strError)
{
    // The resolved path is the key of m_hostOfPath, so that a file asked for again, even by
    // another spelling that resolves alike, keeps its host and handle.
    const std::string path = platform::ResolvePath(strPath);
    if (const auto known = m_hostOfPath.find(path); known != m_hostOfPath.end()) {
        strHost = known->second;
        return true;
    }
    int nHandle = -1;
    if (m_host.Open(path, nHandle, strError) != ChmStatus::Ok)
        return false;

    HelpFileDetails details;
    details.strPath = path;
    details.strName = FileNameOf(path);
    details.strHost = UniqueHost(details.strName);
    std::string strInfoError;
    // A file whose records cannot be read still opens: with empty details its file name becomes
    // the title, and ResolveNames looks for the contents, index and first page among the objects.
    if (m_host.ReadSystemInfo(nHandle, details.info, strInfoError) != ChmStatus::Ok)
        details.info = {};
    details.strCodePage = CodePageForLcid(details.info.dwLcid);
    details.strTitle
        = details.info.strTitle.empty() ? details.strName : DecodeHelpName(details.info.strTitle, details.strCodePage);
    // Needs the code page and the records' names, so it comes after both are set.
    ResolveNames(nHandle, details);

    // The maps are filled only now, when the details are complete. strHost is copied out first
    // because details is moved into m_files, and the same spelling has to be the key in both
    // m_handles and m_files.
    strHost = details.strHost;
    m_handles[strHost] = nHandle;
    m_hostOfPath[path] = strHost;
    m_files.emplace(strHost, std::move(details));
    return true;
}

// Turns the names in the records into objects of the file and sees to it that there is a first
// page if the file has one. The steps build on each other: the contents file is settled before the
// default topic, which may have to be looked up in it, and the home topic falls back on the
// default topic.
void CHelpLibrary::ResolveNames(int nHandle, HelpFileDetails& details)
{
    std::vector<ChmObject> objects;
    std::string strListError;
    // Failing to list the objects does not keep the file from opening; the names are then worked
    // out against an empty list.
    if (m_host.ListObjects(nHandle, objects, strListError) != ChmStatus::Ok)
        objects.clear();
    const std::string& cp = details.strCodePage;
    details.strContentsFile = ObjectForName(objects, details.info.strContentsFile, cp, ".hhc");
    details.strIndexFile = ObjectForName(objects, details.info.strIndexFile, cp, ".hhk");
    details.strDefaultTopic = details.info.strDefaultTopic.empty()
        ? std::string()
        : NormaliseChmPath(ObjectForName(objects, details.info.strDefaultTopic, cp, {}));
    // A default topic that is the contents file shows nothing: its first page instead.
    if (ascii::EndsWithNoCase(details.strDefaultTopic, ".hhc")
        || ascii::EndsWithNoCase(details.strDefaultTopic, ".hhk")) {
        // An unreadable contents file leaves the list empty, and so the topic; FirstPageOf then
        // decides below.
        std::vector<SitemapItem> contents;
        std::string strError;
        ReadSitemap(nHandle, details.strContentsFile, cp, contents, strError);
        details.strDefaultTopic = FirstContentsPage(contents);
    }
    // Worked out before the default topic's fallback, which moves the object list away.
    const std::string home = details.info.strHomeTopic.empty()
        ? std::string()
        : NormaliseChmPath(ObjectForName(objects, details.info.strHomeTopic, cp, {}));
    if (details.strDefaultTopic.empty())
        details.strDefaultTopic = FirstPageOf(std::move(objects));
    details.strHomeTopic = home.empty() ? details.strDefaultTopic : home;
}

bool CHelpLibrary::OpenByName(
    const std::string& strName, const std::string& strFromHost, std::string& strHost, std::string& strError)
{
    const std::string name = FileNameOf(strName);
    if (name.empty() || name == "." || name == "..") {
        strError = "No help file is named.";
        return false;
    }
    // Finding and opening are separate steps: a file that is found but cannot be opened gives
    // OpenFile's error, not the message that it is not installed.
    if (const std::string path = LocateByName(strName, strFromHost); !path.empty())
        return OpenFile(path, strHost, strError);
    strError = "The help file " + name + " is not installed.";
    return false;
}

// Only the last part of strName counts; folders in it are dropped. The folder of the file that
// holds the link is tried first, then the help folder, and the first candidate that can be opened
// wins. When strFromHost is no open file, just the help folder is left. Empty means not found.
std::string CHelpLibrary::LocateByName(const std::string& strName, const std::string& strFromHost) const
{
    const std::string name = FileNameOf(strName);
    // "." and ".." would resolve to a folder instead of a file in it.
    if (name.empty() || name == "." || name == "..")
        return {};
    std::vector<std::string> folders;
    if (const auto* from = Details(strFromHost))
        folders.push_back(GetParentFolder(from->strPath));
    if (!m_strHelpFolder.empty())
        folders.push_back(m_strHelpFolder);
    for (const auto& folder : folders) {
        std::string candidate = platform::ResolvePath(folder + "/" + name);
        if (platform::FileCanBeOpened(candidate))
            return candidate;
    }
    return {};
}

const HelpFileDetails* CHelpLibrary::Details(const std::string& strHost) const
{
    // The keys of m_files are lower case, as HostForFileName and UniqueHost make them, so a host
    // in any case finds its file.
    const auto it = m_files.find(ascii::Lower(strHost));
    return it == m_files.end() ? nullptr : &it->second;
}

// Fetches one object and works out the type it is sent with. What the object is wanted for goes
// before its ending, and only a text/html object is unpacked, checked for damage and given a
// charset. On failure strError is meant for the reader, and object may already hold bytes.
ChmStatus CHelpLibrary::Read(const std::string& strHost, const std::string& strPath, HelpObject& object,
    std::string& strError, HelpDestination destination)
{
    const auto* details = Details(strHost);
    if (!details) {
        strError = "No help file is open under this name.";
        return ChmStatus::NotHelpFile;
    }
    const std::string path = NormaliseChmPath(strPath);
    // The handle is looked up by details->strHost, not strHost: at() needs the exact key and would
    // throw for "GUIDE.CHM" where the key is "guide.chm".
    const ChmStatus status = m_host.ReadObject(m_handles.at(details->strHost), path, object.bytes, strError);
    if (status != ChmStatus::Ok)
        return status;
    // A style sheet or script gets its type from its use, whatever its ending, since a browser may
    // refuse one sent under another type.
    if (destination == HelpDestination::StyleSheet) {
        object.strMimeType = "text/css";
        return ChmStatus::Ok;
    }
    if (destination == HelpDestination::Script) {
        object.strMimeType = "text/javascript";
        return ChmStatus::Ok;
    }
    object.strMimeType = MimeTypeForPath(path);
    if (object.strMimeType != "text/html")
        return ChmStatus::Ok;
    std::string strPartCharset;
    // The page is taken out of the archive before the check for damage, so that the check sees the
    // page and not the archive around it.
    if (IsMhtPath(path) && !TakeMhtPage(object.bytes, strPartCharset)) {
        strError = "The web archive " + path + " holds no page.";
        return ChmStatus::NotFound;
    }
    if (LooksDamaged(object.bytes)) {
        strError = "The page's data is damaged.";
        return ChmStatus::Damaged;
    }
    // The archive's word on the charset stands where a server's would.
    if (IsPlainLabel(strPartCharset)) {
        object.strMimeType += "; charset=" + strPartCharset;
    } else if (DeclaredCharset(object.bytes).empty()) {
        // Reached only when neither the archive nor the page names a charset. The guess draws on
        // the page's bytes and the file's code page; CP1252, for one, becomes ";
        // charset=windows-1252". A name without a web equivalent leaves the type bare.
        const std::string charset = WebCharsetName(UndeclaredCharset(object.bytes, details->strCodePage));
        if (!charset.empty())
            object.strMimeType += "; charset=" + charset;
    }
    return ChmStatus::Ok;
}

// Fills m_contextIds for one file at its first lookup. strHost must be the exact key, as
// details->strHost is, because m_handles.at throws for any other. A failure stores nothing, so the
// next lookup tries again, while a file without ids is stored as such and not read twice.
ChmStatus CHelpLibrary::LoadContextIds(const std::string& strHost, std::string& strError)
{
    if (m_contextIds.count(strHost) != 0)
        return ChmStatus::Ok;
    const int nHandle = m_handles.at(strHost);
    // In the order of the names requested below: records[0] is #IVB, records[1] #STRINGS.
    std::string records[2];
    const ChmStatus status = m_host.ReadObjects(
        nHandle, { "/#IVB", "/#STRINGS" },
        [&records](std::size_t nIndex, ChmStatus objectStatus, std::string& bytes) {
            // A file without context ids has no #IVB: no id is found in it.
            if (objectStatus == ChmStatus::Ok)
                records[nIndex].swap(bytes);
            return true;
        },
        strError);
    if (status != ChmStatus::Ok)
        return status;
    ContextIds loaded;
    loaded.ids = ParseChmContextIds(records[0], records[1]);
    // The object list serves only to match topic names, so it is not fetched for a file without
    // ids.
    if (!loaded.ids.empty()) {
        const ChmStatus listStatus = m_host.ListObjects(nHandle, loaded.objects, strError);
        if (listStatus != ChmStatus::Ok)
            return listStatus;
    }
    m_contextIds.emplace(strHost, std::move(loaded));
    return ChmStatus::Ok;
}

// Goes from the number to a name in the file's table, and from that name to an object the file
// really has. Each step has its own message, so that a reader can tell an unknown id from an id
// whose topic is missing. strTopic stays empty on failure.
ChmStatus CHelpLibrary::FindContextTopic(
    const std::string& strHost, std::uint32_t nId, std::string& strTopic, std::string& strError)
{
    strTopic.clear();
    const auto* details = Details(strHost);
    if (!details) {
        strError = "No help file is open under this name.";
        return ChmStatus::NotHelpFile;
    }
    if (const ChmStatus status = LoadContextIds(details->strHost, strError); status != ChmStatus::Ok)
        return status;
    const ContextIds& loaded = m_contextIds.at(details->strHost);
    const std::optional<std::string> name = FindChmContextName(loaded.ids, nId);
    if (!name) {
        strError = "The help file " + details->strName + " has no context id " + std::to_string(nId) + ".";
        return ChmStatus::NotFound;
    }
    const std::optional<ChmTopicMatch> match = MatchChmTopicName(*name, loaded.objects);
    if (!match) {
        strError = "The context id " + std::to_string(nId) + " of the help file " + details->strName
            + " names the topic " + *name + ", which the file does not have.";
        return ChmStatus::NotFound;
    }
    // A path "/a.htm" with the fragment "part2" gives "/a.htm#part2"; without a fragment no "#" is
    // added.
    strTopic = match->strPath + (match->strFragment.empty() ? std::string() : "#" + match->strFragment);
    return ChmStatus::Ok;
}

ChmStatus CHelpLibrary::ReadSitemap(int nHandle, const std::string& strObject, const std::string& strCodePage,
    std::vector<SitemapItem>& items, std::string& strError)
{
    items.clear();
    // A file without a contents or index is no error: the list is empty and the status Ok.
    if (strObject.empty())
        return ChmStatus::Ok;
    std::string bytes;
    const ChmStatus status = m_host.ReadObject(nHandle, NormaliseChmPath(strObject), bytes, strError);
    // The bytes are decoded with the file's code page before parsing, so the parser works on
    // decoded text.
    if (status == ChmStatus::Ok)
        items = ParseSitemap(DecodeHelpText(bytes, strCodePage));
    return status;
}

// Resolves the host for both ReadContents and ReadIndex. items is emptied for an unknown host too,
// so that no earlier list is taken for this file's.
ChmStatus CHelpLibrary::ReadSitemapOf(
    const std::string& strHost, bool bIndex, std::vector<SitemapItem>& items, std::string& strError)
{
    const auto* details = Details(strHost);
    if (!details) {
        items.clear();
        strError = "No help file is open under this name.";
        return ChmStatus::NotHelpFile;
    }
    return ReadSitemap(m_handles.at(details->strHost), bIndex ? details->strIndexFile : details->strContentsFile,
        details->strCodePage, items, strError);
}

ChmStatus CHelpLibrary::ReadContents(const std::string& strHost, std::vector<SitemapItem>& items, std::string& strError)
{
    return ReadSitemapOf(strHost, false, items, strError);
}

ChmStatus CHelpLibrary::ReadIndex(const std::string& strHost, std::vector<SitemapItem>& items, std::string& strError)
{
    return ReadSitemapOf(strHost, true, items, strError);
}

// For callers that only show the list: the error is dropped, and a failed read looks the same as a
// file without contents.
std::vector<SitemapItem> CHelpLibrary::ReadContents(const std::string& strHost)
{
    std::vector<SitemapItem> items;
    std::string strError;
    ReadContents(strHost, items, strError);
    return items;
}

std::vector<SitemapItem> CHelpLibrary::ReadIndex(const std::string& strHost)
{
    std::vector<SitemapItem> items;
    std::string strError;
    ReadIndex(strHost, items, strError);
    return items;
}

std::vector<std::string> CHelpLibrary::InstalledFiles() const
{
    // An empty folder name is answered here, so that no search is made without a folder.
    return m_strHelpFolder.empty() ? std::vector<std::string> {} : platform::ListMatching(m_strHelpFolder, "*.chm");
}

std::string CHelpLibrary::StartPage() const
{
    const std::vector<std::string> files = InstalledFiles();
    std::string html = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Help files</title>"
                       "<style>body{font-family:sans-serif;margin:2em;}li{margin:.3em 0;}</style></head><body>"
                       "<h1>Help files</h1>";
    if (files.empty()) {
        html += "<p>No help files are installed"
            + (m_strHelpFolder.empty() ? std::string() : " in " + EscapeHtml(m_strHelpFolder)) + ".</p>";
    } else {
        html += "<ul>";
        for (const auto& name : files) {
            // "./" keeps "name.chm::" from reading as a scheme.
            std::string href;
            // Bytes outside the plain set are percent-encoded: "my help.chm" becomes
            // "my%20help.chm". c is unsigned because isalnum takes no negative value and because c
            // >> 4 has to stay within kHex for bytes from 0x80 up. Quotes and angle brackets are
            // encoded as well, so href needs no EscapeHtml.
            for (const unsigned char c : name) {
                static const char kHex[] = "0123456789ABCDEF";
                if (std::isalnum(c) || c == '.' || c == '_' || c == '-')
                    href += static_cast<char>(c);
                else
                    href += std::string("%") + kHex[c >> 4] + kHex[c & 15];
            }
            html += "<li><a href=\"./" + href + "::/\">" + EscapeHtml(name) + "</a></li>";
        }
        html += "</ul>";
    }
    return html + "</body></html>";
}

std::string MimeTypeForPath(const std::string& strPath)
{
    // Web archives count as text/html because Read sends the page taken out of them. The dot is
    // part of each suffix, so "a.xhtml" does not match ".html".
    static const std::pair<const char*, const char*> kTypes[] = {
        { ".htm", "text/html" },
        { ".html", "text/html" },
        { ".mht", "text/html" },
        { ".mhtml", "text/html" },
        { ".xhtml", "application/xhtml+xml" },
        { ".css", "text/css" },
        { ".js", "text/javascript" },
        { ".json", "application/json" },
        { ".txt", "text/plain" },
        { ".xml", "text/xml" },
        { ".gif", "image/gif" },
        { ".png", "image/png" },
        { ".jpg", "image/jpeg" },
        { ".jpeg", "image/jpeg" },
        { ".bmp", "image/bmp" },
        { ".ico", "image/x-icon" },
        { ".svg", "image/svg+xml" },
        { ".webp", "image/webp" },
        { ".woff", "font/woff" },
        { ".woff2", "font/woff2" },
        { ".ttf", "font/ttf" },
        { ".otf", "font/otf" },
        { ".pdf", "application/pdf" },
    };
    for (const auto& [suffix, type] : kTypes) {
        if (ascii::EndsWithNoCase(strPath, suffix))
            return type;
    }
    return "application/octet-stream";
}

// Translates a code page name into the label browsers know, ignoring case. Empty means that there
// is none, and Read then adds no charset.
std::string WebCharsetName(const std::string& strCodePage)
{
    static const std::pair<const char*, const char*> kNames[] = {
        { "CP874", "windows-874" },
        { "CP932", "shift_jis" },
        { "CP936", "gbk" },
        { "GB18030", "gb18030" },
        { "CP949", "euc-kr" },
        { "CP950", "big5" },
        { "UTF-8", "utf-8" },
    };
    const std::string upper = [&] {
        std::string s = strCodePage;
        for (auto& c : s)
            c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
        return s;
    }();
    for (const auto& [name, web] : kNames) {
        if (upper == name)
            return web;
    }
    // The CP125x family needs no table: "CP1252" has six characters and a '5' in fifth place, and
    // dropping "CP" gives "windows-1252". "CP1201" fails on the fifth character.
    if (upper.size() == 6 && upper.compare(0, 4, "CP12") == 0 && upper[4] == '5')
        return "windows-" + upper.substr(2);
    return {};
}

// Makes a host name from a file name. One that already fits is just lowered, "Guide.chm" to
// "guide.chm"; any other is written as hex after "x-". Different names can give the same host,
// which UniqueHost sorts out.
std::string HostForFileName(const std::string& strName)
{
    std::string lower = ascii::Lower(strName);
    // The test for empty comes first because front() and back() need a character. A dot at either
    // end or two in a row would make an empty label, and "x-" is kept for the encoded form.
    bool bPlain = !lower.empty() && lower.size() <= 200 && lower.front() != '.' && lower.back() != '.'
        && lower.front() != '-' && lower.find("..") == std::string::npos && lower.compare(0, 2, "x-") != 0;
    std::size_t nLabel = 0;
    // nLabel counts the characters since the last dot. A label may have 60, below the 63 that DNS
    // allows.
    for (const char c : lower) {
        bPlain = bPlain && IsHostCharacter(c);
        nLabel = c == '.' ? 0 : nLabel + 1;
        bPlain = bPlain && nLabel <= 60;
    }
    if (bPlain)
        return lower;
    static const char kHex[] = "0123456789abcdef";
    // "My Help.chm" has a space and becomes "x-4d792048656c702e63686d". The bytes are those of
    // strName, not of the lowered copy.
    std::string host = "x-";
    std::size_t nInLabel = 2;
    // Names that agree in their first 100 bytes get the same host. The cut keeps the host to 2 +
    // 200 characters and three dots, which leaves room for the prefix of UniqueHost.
    for (const unsigned char c : strName.substr(0, 100)) {
        // A dot is put in only when another byte follows, so the host never ends in one. The first
        // label holds "x-" and 29 bytes, a full later one 30.
        if (nInLabel >= 60) {
            host += '.';
            nInLabel = 0;
        }
        host += kHex[c >> 4];
        host += kHex[c & 15];
        nInLabel += 2;
    }
    return host;
}

std::string ErrorPage(const std::string& strTitle, const std::string& strText)
{
    return ErrorPage(strTitle, strText, {}, {});
}

std::string ErrorPage(
    const std::string& strTitle, const std::string& strText, const std::string& strLinkText, const std::string& strHref)
{
    // An empty strHref leaves the whole link out, which is how the shorter ErrorPage uses this
    // one. The texts are escaped here, so callers pass them plain; escaping them before would show
    // the entities to the reader.
    const std::string link = strHref.empty()
        ? std::string()
        : "<p><a href=\"" + EscapeHtml(strHref) + "\">" + EscapeHtml(strLinkText) + "</a></p>";
    return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>" + EscapeHtml(strTitle)
        + "</title><style>body{font-family:sans-serif;margin:2em;}h1{font-size:1.3em;}</style></head><body><h1>"
        + EscapeHtml(strTitle) + "</h1><p>" + EscapeHtml(strText) + "</p>" + link + "</body></html>";
}
