#pragma once

// What `status` reports, gathered once from the session and printed either as text or as
// JSON, so that both forms always say the same.

#include "CCliSession.h"
#include "core/catalogue/HelpSourceSearch.h"

#include <cstddef>
#include <optional>
#include <string>

struct CliStatus
{
    std::string strDataDir;
    DataFolderOrigin origin = DataFolderOrigin::Local;
    std::string strDatabasePath;
    bool bDatabaseOpen = false;
    std::string strDatabaseError; // when it is not open
    std::string strConfiguration;
    int nLanguage = 1;
    bool bLanguageGiven = false; // --lang, else the configuration's
    HelpSource source;
    bool bSourceUsable = false;
    std::string strInstalledFolder;
    // The catalogue's figures; known only with an open database.
    long long nFirst = 0;
    long long nLast = -1;
    std::size_t nSourceFiles = 0;
    std::size_t nInstalledFiles = 0;
    // Installed help files the source holds in another size or newer; none without a source.
    std::optional<std::size_t> nOutdatedFiles;

    long long Entries() const { return nLast >= nFirst ? nLast - nFirst + 1 : 0; }
};
