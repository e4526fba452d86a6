/*
 * Picks pages and the contents or index file out of a help file's object list by how their paths
 * end.
 */
#include "core/help/ChmObjects.h"

#include "core/text/Ascii.h"

bool IsChmPage(std::string_view strPath)
{
    return ascii::EndsWithNoCase(strPath, ".htm") || ascii::EndsWithNoCase(strPath, ".html");
}

std::string FindChmObject(const std::vector<ChmObject>& objects, std::string_view strSuffix)
{
    const ChmObject* pFound = nullptr;
    for (const ChmObject& object : objects) {
        // Paths compare byte by byte, so "/A.hhc" wins over "/a.hhc".
        if (ascii::EndsWithNoCase(object.strPath, strSuffix) && (!pFound || object.strPath < pFound->strPath))
            pFound = &object;
    }
    return pFound ? pFound->strPath : std::string();
}
