#pragma once

// The suite's installation as the programs start on it: the data folder (the one given, else
// the one FindDataFolder chooses), the database below it, made writable and opened, the
// configuration file and the language it names (SYSTEM/LANG, default 1) unless one is given,
// the texts and the catalogue on that database and language, and the installed folder rid of
// the temporary files of copies that were cut short. The window, the command line and the
// viewer start through it, each as far as it needs: the viewer wants the data folder alone.
//
// A database that cannot be opened stops nothing: the database keeps its report, and every
// text looked up is then empty.

#include "core/app/CIniFile.h"
#include "core/catalogue/CHelpCatalogue.h"
#include "core/data/CADODatabase.h"
#include "core/data/CTextLookup.h"

#include <memory>
#include <optional>
#include <string>

enum class DataFolderOrigin {
    Option, // given by the caller (t7helper-cli's --data-dir)
    Local, // DB next to the program
    Shared, // the machine's folder for the release
};

class CInstallation
{
public:
    struct Options
    {
        std::optional<std::string> strDataDir; // used as given
        std::optional<int> nLanguage; // for this run only; never written
    };

    CInstallation();
    ~CInstallation();
    CInstallation(const CInstallation&) = delete;
    CInstallation& operator=(const CInstallation&) = delete;

    // The data folder alone, for a program that needs no database.
    void FindDataFolder(const std::optional<std::string>& strGiven = std::nullopt);
    // Everything, in the window's order: the data folder, the database (its read-only
    // attribute cleared first), the configuration file, the language, texts and catalogue,
    // then the leftover copies of the installed folder.
    void Open(const Options& options = {});

    bool IsDatabaseOpen() const { return m_database.IsOpen(); }
    // Lookups in the database in the language; before Open, lookups that find nothing.
    const CTextLookup& Texts() const { return *m_pTexts; }
    const CHelpCatalogue& Catalogue() const { return *m_pCatalogue; }
    // "<data folder>/CHM".
    std::string GetInstalledFolder() const;

    std::string m_strDataDir;
    DataFolderOrigin m_origin = DataFolderOrigin::Local;
    std::string m_strDatabasePath;
    CADODatabase m_database;
    CIniFile m_ini;
    int m_nLanguage = 1;
    bool m_bLanguageGiven = false;

private:
    // Texts and catalogue for the language now set.
    void MakeLookups();

    std::unique_ptr<CTextLookup> m_pTexts;
    std::unique_ptr<CHelpCatalogue> m_pCatalogue;
};
