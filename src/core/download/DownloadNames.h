#pragma once

// Names around a download: the file name shown for a requested object and the first line
// of a downloaded index file.

#include <string>

// The part of object after its last '/', else after its last '\', else (and when object
// is at most one character long) object itself.
std::string GetObjectFileName(const std::string& object);

// The first line of a text file, without its line end ("\n" or "\r\n"); empty when the
// file cannot be opened or its first line is unreasonably long for a URL.
std::string ReadFirstLine(const std::string& path);
