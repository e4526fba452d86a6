/*
 * Settles the data folder first, because the database, configuration and installed folder paths
 * all derive from it, then opens what lies there. The lookups are built twice: in the constructor,
 * so that the accessors have objects to return before Open, and again at the end of Open, when the
 * language is known.
 */
#include "core/installation/CInstallation.h"

#include "core/app/InstallationPaths.h"
#include "platform/Platform.h"

CInstallation::CInstallation()
{
    MakeLookups();
}

CInstallation::~CInstallation() = default;

void CInstallation::FindDataFolder(const std::optional<std::string>& strGiven)
{
    if (strGiven) {
        m_strDataDir = *strGiven;
        m_origin = DataFolderOrigin::Option;
        return;
    }
    m_strDataDir = ::FindDataFolder();
    // Told by comparing paths: only a result spelled exactly like the sibling DB path counts as
    // Local.
    m_origin = m_strDataDir == GetSiblingPath(platform::ProgramPath(), "DB") ? DataFolderOrigin::Local
                                                                             : DataFolderOrigin::Shared;
}

void CInstallation::Open(const Options& options)
{
    FindDataFolder(options.strDataDir);
    m_strDatabasePath = GetDatabasePath(m_strDataDir);
    MakeDatabaseWritable(m_strDatabasePath);
    m_database.OpenFile(m_strDatabasePath);
    m_ini.m_strFileName = GetConfigPath(m_strDataDir);
    m_bLanguageGiven = options.nLanguage.has_value();
    // Reads through the file name set above; a given language skips the file.
    m_nLanguage = m_bLanguageGiven ? *options.nLanguage : m_ini.ReadInt("SYSTEM", "LANG", 1);
    MakeLookups();
    // Copies that a crash or a kill cut short left their temporary files here.
    platform::RemoveLeftoverCopies(GetInstalledFolder());
}

std::string CInstallation::GetInstalledFolder() const
{
    return ::GetInstalledFolder(m_strDataDir);
}

void CInstallation::MakeLookups()
{
    // The catalogue reads through the texts: it goes first.
    m_pCatalogue.reset();
    m_pTexts = std::make_unique<CTextLookup>(m_database, m_nLanguage);
    m_pCatalogue = std::make_unique<CHelpCatalogue>(*m_pTexts);
}
