/*
 * Settles which installation a run works on and opens what belongs to it. Open goes from the data
 * folder to the database, the configuration file and the language, then builds the texts and, on
 * them, the catalogue. FindSource relies on that work unless the folder was given, so it comes
 * after Open.
 */
#include "CCliSession.h"

#include "core/app/InstallationPaths.h"
#include "platform/Platform.h"

void CCliSession::FindDataFolder(const CCliOptions& options)
{
    if (options.m_strDataDir) {
        m_strDataDir = *options.m_strDataDir;
        m_origin = DataFolderOrigin::Option;
    } else {
        m_strDataDir = ::FindDataFolder();
        // The search returns only a path, so the origin is read back by comparing it with the
        // local folder.
        m_origin = m_strDataDir == GetSiblingPath(platform::ProgramPath(), "DB") ? DataFolderOrigin::Local
                                                                                 : DataFolderOrigin::Shared;
    }
}

void CCliSession::Open(const CCliOptions& options)
{
    FindDataFolder(options);
    m_strDatabasePath = GetDatabasePath(m_strDataDir);
    MakeDatabaseWritable(m_strDatabasePath);
    m_database.OpenFile(m_strDatabasePath);
    m_ini.m_strFileName = GetConfigPath(m_strDataDir);
    m_bLanguageGiven = options.m_nLanguage.has_value();
    // --lang wins for this run; the file's LANG is next, and 1 is the fallback passed to ReadInt.
    m_nLanguage = m_bLanguageGiven ? *options.m_nLanguage : m_ini.ReadInt("SYSTEM", "LANG", 1);
    m_pTexts = std::make_unique<CTextLookup>(m_database, m_nLanguage);
    m_pCatalogue = std::make_unique<CHelpCatalogue>(*m_pTexts);
    // Copies that a crash or a kill cut short left their temporary files here.
    platform::RemoveLeftoverCopies(GetInstalledFolder());
}

void CCliSession::FindSource(const CCliOptions& options)
{
    // The first search stands: later calls keep its result, even an empty one or with other
    // options.
    if (m_bSourceSearched)
        return;
    m_bSourceSearched = true;
    if (options.m_strSourceDir)
        m_source = { *options.m_strSourceDir, HelpSourceKind::CommandLine };
    else
        m_source = FindHelpSource(m_ini, *m_pTexts);
}

bool CCliSession::HasSource() const
{
    if (m_source.folder.empty())
        return false;
    return platform::IsFolder(platform::ResolvePath(m_source.folder));
}

std::string CCliSession::GetInstalledFolder() const
{
    return ::GetInstalledFolder(m_strDataDir);
}

const char* CCliSession::DescribeOrigin(DataFolderOrigin origin)
{
    switch (origin) {
    case DataFolderOrigin::Option:
        return "given with --data-dir";
    case DataFolderOrigin::Local:
        return "next to the program";
    case DataFolderOrigin::Shared:
        return "the machine's folder for the release";
    }
    return "";
}
