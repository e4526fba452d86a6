#pragma once

// Names around a download: the file name shown for a requested object, the name of a
// help file formed from its catalogue base name, the check that keeps a name from the
// database inside the installed folder, and the first line of a downloaded index file.

#include <string>

// The part of object after its last '/', else after its last '\', else (and when object
// is at most one character long) object itself.
std::string GetObjectFileName(const std::string& object);

// base followed by the lower-cased ending of variant v: ".chm" for 0, "_fra.chm" for 2,
// "_eng.chm" for any other value (99, the group key, included).
std::string DownloadHelpFileName(const std::string& base, int v);

// False for a name that could leave the folder it is joined to: empty, "." or "..", or
// holding '/', '\' or "..".
bool IsSafeHelpFileName(const std::string& name);

// The first line of a text file, without its line end ("\n" or "\r\n"); empty when the
// file cannot be opened or its first line is unreasonably long for a URL.
std::string ReadFirstLine(const std::string& path);
