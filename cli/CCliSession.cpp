/*
 * Passes the command line's folder and language on to the installation, and settles the help-file
 * source once per session.
 */
#include "CCliSession.h"

#include "platform/Platform.h"

void CCliSession::FindDataFolder(const CCliOptions& options)
{
    CInstallation::FindDataFolder(options.m_strDataDir);
}

void CCliSession::Open(const CCliOptions& options)
{
    CInstallation::Open({ options.m_strDataDir, options.m_nLanguage });
}

void CCliSession::FindSource(const CCliOptions& options)
{
    if (m_bSourceSearched)
        return;
    // Set before the search, so that a search without a result is not repeated either; later calls
    // change nothing, even with other options.
    m_bSourceSearched = true;
    if (options.m_strSourceDir)
        m_source = { *options.m_strSourceDir, HelpSourceKind::CommandLine };
    else
        m_source = FindHelpSource(m_ini, Texts());
}

bool CCliSession::HasSource() const
{
    // An empty folder is answered here and never reaches the path functions.
    if (m_source.folder.empty())
        return false;
    return platform::IsFolder(platform::ResolvePath(m_source.folder));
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
