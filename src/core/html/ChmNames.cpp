#include "core/html/ChmNames.h"

#include "core/html/CodePage.h"
#include "core/text/Ascii.h"

#include <algorithm>

std::string MatchChmObjectName(const std::vector<ChmObject>& objects, const std::string& strName,
    const std::string& strCodePage, std::string_view strSuffix)
{
    if (strName.empty() || strName.find(':') != std::string::npos)
        return {};
    const ChmObject* pNoCase = nullptr;
    for (const ChmObject& object : objects) {
        if (object.strPath == strName)
            return object.strPath;
        if (!pNoCase && ascii::EqualsNoCase(object.strPath, strName))
            pNoCase = &object;
    }
    if (pNoCase)
        return pNoCase->strPath;

    // The record's bytes went through the parser's normalising (a 0x5C second byte of a
    // double-byte character reads as a backslash, so as a slash): the directory's names go
    // through the same, rather than the record's name being decoded.
    for (const ChmObject& object : objects) {
        const bool bAscii
            = std::all_of(object.strPath.begin(), object.strPath.end(), [](char c) { return (c & 0x80) == 0; });
        if (bAscii)
            continue;
        const std::string encoded = EncodeFromUtf8(object.strPath, strCodePage);
        if (!encoded.empty() && ascii::EqualsNoCase(NormaliseChmPath(encoded), strName))
            return object.strPath;
    }

    if (strSuffix.empty())
        return {};
    const ChmObject* pOnly = nullptr;
    for (const ChmObject& object : objects) {
        if (!ascii::EndsWithNoCase(object.strPath, strSuffix))
            continue;
        if (pOnly)
            return {};
        pOnly = &object;
    }
    return pOnly ? pOnly->strPath : std::string();
}
