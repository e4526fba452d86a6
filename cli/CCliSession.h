#pragma once

// The installation t7helper-cli works on, started as the window starts it: the data folder
// (FindDataFolder, or --data-dir), the database below it, the configuration file and its
// language (SYSTEM/LANG, or --lang for this run only); and the help-file source (the
// window's search, which may write DIR/HELPSOURCE and T7HELPER/CD<n> as the window does,
// or --source, used as given and never remembered).

#include "CCliOptions.h"
#include "core/catalogue/HelpSourceSearch.h"
#include "core/installation/CInstallation.h"

#include <string>

class CCliSession final : public CInstallation
{
public:
    CCliSession() = default;

    // The data folder alone, for the commands that need no database (search, open).
    void FindDataFolder(const CCliOptions& options);
    // Data folder, database, configuration file and language.
    void Open(const CCliOptions& options);
    // The help-file source.
    void FindSource(const CCliOptions& options);

    // A source folder was found (or given) and is a folder.
    bool HasSource() const;
    static const char* DescribeOrigin(DataFolderOrigin origin);

    HelpSource m_source;
    bool m_bSourceSearched = false;
};
