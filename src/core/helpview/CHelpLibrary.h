#pragma once

// The help files that one viewer shows. Each file gets a short host name for the viewer's
// URLs (t7help://<host>/<path>), is opened once through the helper program, and serves its
// objects with the type a browser needs. A help file names another one by its file name
// only: it is looked up ignoring case beside the file that links to it, then in the folder
// of installed help files; nothing else on disk can be reached.

#include "core/help/ChmContextIds.h"
#include "core/help/ChmHost.h"
#include "core/html/Sitemap.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// The host of the viewer's start page, which lists the installed help files.
inline constexpr char kStartHost[] = "start";

struct HelpFileDetails
{
    std::string strPath; // full path on disk
    std::string strName; // file name, as on disk
    std::string strHost;
    ChmSystemInfo info;
    std::string strCodePage; // iconv name of the file's code page (from its language)
    std::string strTitle; // UTF-8; the file name when the file names no title
    // As the file's directory names them ("/index.htm"); the first page when the file names
    // none or names its contents file.
    std::string strDefaultTopic;
    std::string strHomeTopic; // the Home button's: the default window's home, else the default topic
    std::string strContentsFile; // may be empty
    std::string strIndexFile; // may be empty
};

// What a page asks an object for, as the browser tells it: help files store style sheets
// and scripts under endings of their own (".stylesheet", ".javascript").
enum class HelpDestination { Other, StyleSheet, Script };

struct HelpObject
{
    std::string bytes;
    std::string strMimeType; // "text/html; charset=windows-1251", "text/css", ...
};

class CHelpLibrary final
{
public:
    explicit CHelpLibrary(std::string strHelpFolder, CChmHost::Options options = {});
    CHelpLibrary(const CHelpLibrary&) = delete;
    CHelpLibrary& operator=(const CHelpLibrary&) = delete;

    const std::string& HelpFolder() const { return m_strHelpFolder; }

    // Opens a help file given by its path; strHost names it from then on.
    bool OpenFile(const std::string& strPath, std::string& strHost, std::string& strError);
    // A help file named by a link: beside the file of strFromHost (when given), then in the
    // help folder. Only the file name of strName counts.
    bool OpenByName(
        const std::string& strName, const std::string& strFromHost, std::string& strHost, std::string& strError);
    // The path OpenByName would open; empty when there is none.
    std::string LocateByName(const std::string& strName, const std::string& strFromHost) const;
    // Nullptr for a host that no file has.
    const HelpFileDetails* Details(const std::string& strHost) const;

    // One object of a help file, with its type: a style sheet or script asked for as one has
    // that type whatever its name. A page that declares no charset gets the one it is read
    // in (HelpTextCharset). A web archive (.mht) gives its page.
    ChmStatus Read(const std::string& strHost, const std::string& strPath, HelpObject& object, std::string& strError,
        HelpDestination destination = HelpDestination::Other);
    // The topic that a context id of the help file stands for, as "/page.htm" or
    // "/page.htm#anchor". NotFound, with strError naming the id, when the file has no such id
    // or its name for it is no topic of the file.
    ChmStatus FindContextTopic(
        const std::string& strHost, std::uint32_t nId, std::string& strTopic, std::string& strError);
    // The contents and index of a help file, decoded; empty when it has none.
    std::vector<SitemapItem> ReadContents(const std::string& strHost);
    std::vector<SitemapItem> ReadIndex(const std::string& strHost);
    // The same, with why they could not be read: Ok (items empty when the file names none and
    // has none), NotFound when the file lacks the one it names, else the reader's status.
    ChmStatus ReadContents(const std::string& strHost, std::vector<SitemapItem>& items, std::string& strError);
    ChmStatus ReadIndex(const std::string& strHost, std::vector<SitemapItem>& items, std::string& strError);

    // The help files of the help folder, sorted by name.
    std::vector<std::string> InstalledFiles() const;
    // A page that lists the installed help files, each a link to its first page.
    std::string StartPage() const;

private:
    ChmStatus ReadSitemap(int nHandle, const std::string& strObject, const std::string& strCodePage,
        std::vector<SitemapItem>& items, std::string& strError);
    ChmStatus ReadSitemapOf(
        const std::string& strHost, bool bIndex, std::vector<SitemapItem>& items, std::string& strError);
    // Where the records' names lead among the file's objects, and a first page where they
    // name none or name no page.
    void ResolveNames(int nHandle, HelpFileDetails& details);
    std::string UniqueHost(const std::string& strName) const;
    // Reads a file's context ids and objects the first time they are asked for.
    ChmStatus LoadContextIds(const std::string& strHost, std::string& strError);

    struct ContextIds
    {
        std::vector<ChmContextId> ids;
        std::vector<ChmObject> objects;
    };

    std::string m_strHelpFolder;
    CChmHost m_host;
    std::map<std::string, HelpFileDetails> m_files; // host -> details
    std::map<std::string, int> m_handles; // host -> helper handle
    std::map<std::string, std::string> m_hostOfPath;
    std::map<std::string, ContextIds> m_contextIds; // host -> what #IVB and #STRINGS say
};

// The type a browser needs for an object, from its name: "text/css", "image/png", ...;
// pages and web archives (whose page is served) are "text/html".
std::string MimeTypeForPath(const std::string& strPath);
// The name browsers know for an iconv code page: "CP1251" -> "windows-1251", "CP932" ->
// "shift_jis". Empty when there is none.
std::string WebCharsetName(const std::string& strCodePage);
// A host name for a help file: its lower-cased name when that is a valid host ("t7i10t12_eng.chm"),
// else "x-" and the name's bytes in hex, in labels of at most 60 characters.
std::string HostForFileName(const std::string& strName);
// A page telling that something could not be shown; title and text are escaped.
std::string ErrorPage(const std::string& strTitle, const std::string& strText);
// The same with a link below the text (strHref is an address, escaped here as well).
std::string ErrorPage(const std::string& strTitle, const std::string& strText, const std::string& strLinkText,
    const std::string& strHref);
