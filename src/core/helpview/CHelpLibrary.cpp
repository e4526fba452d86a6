#include "core/helpview/CHelpLibrary.h"

#include "core/app/InstallationPaths.h"
#include "core/help/ChmObjects.h"
#include "core/html/CodePage.h"
#include "core/text/Ascii.h"
#include "platform/Platform.h"

#include <algorithm>
#include <cctype>
#include <utility>

namespace {

std::string FileNameOf(const std::string& strPath)
{
    const auto slash = strPath.find_last_of("/\\");
    return slash == std::string::npos ? strPath : strPath.substr(slash + 1);
}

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
    if (m_host.ReadSystemInfo(nHandle, details.info, strInfoError) != ChmStatus::Ok)
        details.info = {};
    details.strCodePage = CodePageForLcid(details.info.dwLcid);
    details.strTitle
        = details.info.strTitle.empty() ? details.strName : DecodeToUtf8(details.info.strTitle, details.strCodePage);
    details.strDefaultTopic
        = details.info.strDefaultTopic.empty() ? std::string() : NormaliseChmPath(details.info.strDefaultTopic);
    details.strContentsFile = details.info.strContentsFile;
    details.strIndexFile = details.info.strIndexFile;

    // Files that name no default topic, contents or index still have them among their objects.
    if (details.strDefaultTopic.empty() || details.strContentsFile.empty() || details.strIndexFile.empty()) {
        std::vector<ChmObject> objects;
        std::string strListError;
        if (m_host.ListObjects(nHandle, objects, strListError) == ChmStatus::Ok) {
            if (details.strContentsFile.empty())
                details.strContentsFile = FindChmObject(objects, ".hhc");
            if (details.strIndexFile.empty())
                details.strIndexFile = FindChmObject(objects, ".hhk");
            if (details.strDefaultTopic.empty()) {
                std::sort(objects.begin(), objects.end(),
                    [](const ChmObject& a, const ChmObject& b) { return a.strPath < b.strPath; });
                // index.htm or default.htm first, else the first page.
                for (const auto& object : objects) {
                    const std::string name = ascii::Lower(FileNameOf(object.strPath));
                    if (name == "index.htm" || name == "index.html" || name == "default.htm"
                        || name == "default.html") {
                        details.strDefaultTopic = object.strPath;
                        break;
                    }
                }
                for (const auto& object : objects) {
                    if (details.strDefaultTopic.empty() && IsChmPage(object.strPath))
                        details.strDefaultTopic = object.strPath;
                }
            }
        }
    }

    details.strHomeTopic
        = details.info.strHomeTopic.empty() ? details.strDefaultTopic : NormaliseChmPath(details.info.strHomeTopic);

    strHost = details.strHost;
    m_handles[strHost] = nHandle;
    m_hostOfPath[path] = strHost;
    m_files.emplace(strHost, std::move(details));
    return true;
}

bool CHelpLibrary::OpenByName(
    const std::string& strName, const std::string& strFromHost, std::string& strHost, std::string& strError)
{
    const std::string name = FileNameOf(strName);
    if (name.empty() || name == "." || name == "..") {
        strError = "No help file is named.";
        return false;
    }
    std::vector<std::string> folders;
    if (const auto* from = Details(strFromHost))
        folders.push_back(GetParentFolder(from->strPath));
    if (!m_strHelpFolder.empty())
        folders.push_back(m_strHelpFolder);
    for (const auto& folder : folders) {
        const std::string candidate = platform::ResolvePath(folder + "/" + name);
        if (platform::FileCanBeOpened(candidate))
            return OpenFile(candidate, strHost, strError);
    }
    strError = "The help file " + name + " is not installed.";
    return false;
}

const HelpFileDetails* CHelpLibrary::Details(const std::string& strHost) const
{
    const auto it = m_files.find(ascii::Lower(strHost));
    return it == m_files.end() ? nullptr : &it->second;
}

ChmStatus CHelpLibrary::Read(
    const std::string& strHost, const std::string& strPath, HelpObject& object, std::string& strError)
{
    const auto* details = Details(strHost);
    if (!details) {
        strError = "No help file is open under this name.";
        return ChmStatus::NotHelpFile;
    }
    const std::string path = NormaliseChmPath(strPath);
    const ChmStatus status = m_host.ReadObject(m_handles.at(details->strHost), path, object.bytes, strError);
    if (status != ChmStatus::Ok)
        return status;
    object.strMimeType = MimeTypeForPath(path);
    if (object.strMimeType == "text/html" && LooksDamaged(object.bytes)) {
        strError = "The page's data is damaged.";
        return ChmStatus::Damaged;
    }
    if (object.strMimeType == "text/html" && DeclaredCharset(object.bytes).empty()) {
        const std::string charset = WebCharsetName(details->strCodePage);
        if (!charset.empty())
            object.strMimeType += "; charset=" + charset;
    }
    return ChmStatus::Ok;
}

ChmStatus CHelpLibrary::LoadContextIds(const std::string& strHost, std::string& strError)
{
    if (m_contextIds.count(strHost) != 0)
        return ChmStatus::Ok;
    const int nHandle = m_handles.at(strHost);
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
    if (!loaded.ids.empty()) {
        const ChmStatus listStatus = m_host.ListObjects(nHandle, loaded.objects, strError);
        if (listStatus != ChmStatus::Ok)
            return listStatus;
    }
    m_contextIds.emplace(strHost, std::move(loaded));
    return ChmStatus::Ok;
}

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
    strTopic = match->strPath + (match->strFragment.empty() ? std::string() : "#" + match->strFragment);
    return ChmStatus::Ok;
}

std::vector<SitemapItem> CHelpLibrary::ReadSitemap(const std::string& strHost, const std::string& strObject)
{
    const auto* details = Details(strHost);
    if (!details || strObject.empty())
        return {};
    std::string bytes;
    std::string strError;
    if (m_host.ReadObject(m_handles.at(details->strHost), NormaliseChmPath(strObject), bytes, strError)
        != ChmStatus::Ok)
        return {};
    return ParseSitemap(DecodeHelpText(bytes, details->strCodePage));
}

std::vector<SitemapItem> CHelpLibrary::ReadContents(const std::string& strHost)
{
    const auto* details = Details(strHost);
    return details ? ReadSitemap(strHost, details->strContentsFile) : std::vector<SitemapItem> {};
}

std::vector<SitemapItem> CHelpLibrary::ReadIndex(const std::string& strHost)
{
    const auto* details = Details(strHost);
    return details ? ReadSitemap(strHost, details->strIndexFile) : std::vector<SitemapItem> {};
}

std::vector<std::string> CHelpLibrary::InstalledFiles() const
{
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
    static const std::pair<const char*, const char*> kTypes[] = {
        { ".htm", "text/html" },
        { ".html", "text/html" },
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
    if (upper.size() == 6 && upper.compare(0, 4, "CP12") == 0 && upper[4] == '5')
        return "windows-" + upper.substr(2);
    return {};
}

std::string HostForFileName(const std::string& strName)
{
    std::string lower = ascii::Lower(strName);
    bool bPlain = !lower.empty() && lower.size() <= 200 && lower.front() != '.' && lower.back() != '.'
        && lower.front() != '-' && lower.find("..") == std::string::npos && lower.compare(0, 2, "x-") != 0;
    std::size_t nLabel = 0;
    for (const char c : lower) {
        bPlain = bPlain && IsHostCharacter(c);
        nLabel = c == '.' ? 0 : nLabel + 1;
        bPlain = bPlain && nLabel <= 60;
    }
    if (bPlain)
        return lower;
    static const char kHex[] = "0123456789abcdef";
    std::string host = "x-";
    std::size_t nInLabel = 2;
    for (const unsigned char c : strName.substr(0, 100)) {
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
    const std::string link = strHref.empty()
        ? std::string()
        : "<p><a href=\"" + EscapeHtml(strHref) + "\">" + EscapeHtml(strLinkText) + "</a></p>";
    return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>" + EscapeHtml(strTitle)
        + "</title><style>body{font-family:sans-serif;margin:2em;}h1{font-size:1.3em;}</style></head><body><h1>"
        + EscapeHtml(strTitle) + "</h1><p>" + EscapeHtml(strText) + "</p>" + link + "</body></html>";
}
