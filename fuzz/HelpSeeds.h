#pragma once

// Seeds of the help viewer's fuzz targets, part of t7fuzzseeds.

#include <string>

// Writes the subfolders sitemap, pagetext, charset, mht, chm_child, chm_system and chm_context
// below strRoot. Help files are compiled with chmcmd (when it is missing they are left out, with
// a message); strShared, when not empty, is the shared fixtures folder whose help files
// give their records, pages, contents and index files.
void MakeHelpSeeds(const std::string& strRoot, const std::string& strShared);
