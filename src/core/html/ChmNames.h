#pragma once

// What the names in a help file's #SYSTEM and #WINDOWS records stand for among its objects.
// Help compilers copy those names from the project in its code page (GBK, Shift_JIS), while
// the file's directory holds UTF-8; HTML Help itself finds such files, so the viewer and the
// index must too.

#include "core/help/ChmHost.h"

#include <string>
#include <string_view>
#include <vector>

// The object's path as stored ("/目录.hhc") for strName as the records give it (normalised
// by the record parser): the name as written, ignoring ASCII case as the reader does; else
// an object whose name, written in strCodePage, is that name; else, when strSuffix is given
// (".hhc", ".hhk"), the one object with that ending if the directory has exactly one. A name
// that is empty or names a place outside the file ("other.chm::/toc.hhc") matches nothing.
// Empty when nothing matches.
std::string MatchChmObjectName(const std::vector<ChmObject>& objects, const std::string& strName,
    const std::string& strCodePage, std::string_view strSuffix = {});
