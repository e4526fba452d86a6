#pragma once

// The installation t7helper-cli works on, found as the window finds it: the data folder
// (FindDataFolder, or --data-dir), the database below it, the configuration file and its
// language (SYSTEM/LANG, or --lang for this run only), and the help-file source (the
// window's search, which may write DIR/HELPSOURCE and T7HELPER/CD<n> as the window does,
// or --source, used as given and never remembered).

#include "CCliOptions.h"
#include "core/app/CIniFile.h"
#include "core/catalogue/CHelpCatalogue.h"
#include "core/catalogue/HelpSourceSearch.h"
#include "core/data/CADODatabase.h"
#include "core/data/CTextLookup.h"

#include <memory>
#include <string>

enum class DataFolderOrigin {
    Option, // --data-dir
    Local, // DB next to the program
    Shared, // the machine's folder for the release
};

class CCliSession final
{
public:
    CCliSession() = default;
    CCliSession(const CCliSession&) = delete;
    CCliSession& operator=(const CCliSession&) = delete;

    // The data folder alone, for the commands that need no database (search, open).
    void FindDataFolder(const CCliOptions& options);
    // Data folder, database, configuration file and language.
    void Open(const CCliOptions& options);
    // The help-file source.
    void FindSource(const CCliOptions& options);

    bool IsDatabaseOpen() const { return m_database.IsOpen(); }
    // A source folder was found (or given) and is a folder.
    bool HasSource() const;
    const CTextLookup& Texts() const { return *m_pTexts; }
    const CHelpCatalogue& Catalogue() const { return *m_pCatalogue; }
    std::string GetInstalledFolder() const;
    static const char* DescribeOrigin(DataFolderOrigin origin);

    std::string m_strDataDir;
    DataFolderOrigin m_origin = DataFolderOrigin::Local;
    std::string m_strDatabasePath;
    CADODatabase m_database;
    CIniFile m_ini;
    int m_nLanguage = 1;
    bool m_bLanguageGiven = false;
    HelpSource m_source;
    bool m_bSourceSearched = false;

private:
    std::unique_ptr<CTextLookup> m_pTexts;
    std::unique_ptr<CHelpCatalogue> m_pCatalogue;
};
