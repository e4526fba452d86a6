#pragma once

// A help file and one of its topics as a command line names them, "FILE::/topic#anchor",
// the form hh.exe takes: t7helper-cli open and t7helpview read it, and t7helper-cli hands
// it to the viewer. FILE is a path or a name, taken as written (a backslash is a character
// of a file name here); the prefixes of help links, "ms-its:", "its:" and
// "mk:@MSITStore:", may stand in front of it.
//
// A folder may hold "::", so the seam is the first "::" right after ".chm" (in any case).
// Without one, a text that ends in ".chm" is a file alone, and otherwise the last "::" is
// the seam: a topic holds none, since "::" in a link names another help file.

#include <string>
#include <string_view>

struct HelpTarget
{
    std::string strFile;
    // "/dir/page.htm": backslashes as slashes, from the file's root whether or not it was
    // written with the leading slash; empty: none given.
    std::string strTopic;
    std::string strFragment; // without '#'
};

HelpTarget ParseHelpTarget(std::string_view text);

// The topic with its fragment, "/dir/page.htm#anchor", as a link inside the file; empty
// when neither is given.
std::string HelpTargetTopicLink(const HelpTarget& target);

// "FILE::/topic#anchor", or FILE alone when it has neither. ParseHelpTarget reads it back
// as it was, a file whose name holds "::" included, unless that name holds ".chm::" or
// starts with one of the prefixes.
std::string FormatHelpTarget(const HelpTarget& target);
