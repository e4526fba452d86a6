#pragma once

// Links that help pages and contents files write to reach a topic:
//   "page.htm#a", "/dir/page.htm"                   (inside the same help file)
//   "other.chm::/page.htm"                          (another help file)
//   "ms-its:other.chm::/page.htm", "its:...", "mk:@MSITStore:C:\dir\other.chm::/page.htm"
// The help file is named by its file name only: a folder in front of it (a Windows path)
// is dropped, since help files are looked up in the installed folder. Prefixes in any case;
// backslashes read as slashes and %XX escapes decoded in the file name and the path.
// Links to the web, mail, scripts or files (any other scheme) are not help links.

#include <string>
#include <string_view>

struct HelpLink
{
    bool bValid = false;
    std::string strFile; // file name of another help file; empty: the same one
    std::string strPath; // "/dir/page.htm" when absolute, else as written ("page.htm")
    std::string strFragment; // without '#'
};

HelpLink ParseHelpLink(std::string_view link);

// Removes "ms-its:", "its:" or "mk:@MSITStore:" (in any case) from the front of text; true
// when one was there.
bool RemoveHelpFilePrefix(std::string_view& text);
