#include "CSitemapCommand.h"

#include "CJsonWriter.h"
#include "core/app/HelpViewerLaunch.h"
#include "core/app/InstallationPaths.h"
#include "core/helpview/CHelpLibrary.h"
#include "core/html/HelpTarget.h"

CSitemapCommand::CSitemapCommand(CCliApp& app)
    : CCliCommand(app)
{
}

CSitemapCommand::~CSitemapCommand() = default;

std::string CSitemapCommand::Indent(int nDepth)
{
    return std::string(static_cast<std::size_t>(nDepth) * 2, ' ');
}

std::string CSitemapCommand::ShownFile(const std::string& path) const
{
    std::string full = FullPath(path);
    if (!m_strInstalledFolder.empty() && GetParentFolder(full) == m_strInstalledFolder) {
        const std::size_t slash = full.rfind('/');
        return full.substr(slash + 1);
    }
    return full;
}

std::string CSitemapCommand::TopicText(const SitemapTarget& target) const
{
    HelpTarget topic;
    if (target.strFile.empty()) {
        topic.strFile = m_strShownFile;
    } else {
        const std::string other = m_pLibrary->LocateByName(target.strFile, m_strHost);
        topic.strFile = other.empty() ? target.strFile : ShownFile(other);
    }
    topic.strTopic = target.strPath;
    topic.strFragment = target.strFragment;
    return FormatHelpTarget(topic);
}

int CSitemapCommand::RunOn(Sitemap which)
{
    const std::string& file = m_options.m_items.front();
    const std::string path = LocateHelpFile(file, "not read");
    if (path.empty())
        return kExitFailed;
    // The installed folder, where a bare name was looked for, names files by their names.
    if (m_session.m_strDataDir.empty())
        m_session.FindDataFolder(m_options);
    m_strInstalledFolder = FullPath(m_session.GetInstalledFolder());
    m_pLibrary = std::make_unique<CHelpLibrary>(m_strInstalledFolder);

    std::string error;
    if (!m_pLibrary->OpenFile(path, m_strHost, error)) {
        Failure(file, "not read: " + error);
        return kExitFailed;
    }
    m_strShownFile = ShownFile(path);
    const HelpFileDetails& details = *m_pLibrary->Details(m_strHost);
    const bool contents = which == Sitemap::Contents;
    const std::string& object = contents ? details.strContentsFile : details.strIndexFile;
    std::vector<SitemapItem> items;
    const ChmStatus status
        = contents ? m_pLibrary->ReadContents(m_strHost, items, error) : m_pLibrary->ReadIndex(m_strHost, items, error);
    if (status == ChmStatus::NotFound) {
        Failure(file,
            std::string("not read: its ") + (contents ? "contents" : "index") + " file " + object
                + " is missing from the help file");
        return kExitFailed;
    }
    if (status != ChmStatus::Ok) {
        Failure(file, "not read: " + error);
        return kExitFailed;
    }
    if (object.empty() && !m_options.m_bQuiet)
        Error(file + (contents ? " has no contents" : " has no index"));

    if (m_options.m_bJson) {
        CJsonWriter json;
        WriteJson(json, items, 0);
        m_out << json.GetText();
    } else {
        WriteText(items, 0);
    }
    return kExitOk;
}
