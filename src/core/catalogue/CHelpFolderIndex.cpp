#include "core/catalogue/CHelpFolderIndex.h"

#include "core/catalogue/CHelpCatalogue.h"
#include "core/text/Ascii.h"
#include "platform/Platform.h"

#include <utility>

CHelpFolderIndex::CHelpFolderIndex(std::string folder)
    : m_strFolder(std::move(folder))
{
    // An empty folder joins to names below the root, which is not what a listing of ""
    // (the working folder) would give.
    if (m_strFolder.empty())
        return;
    auto names = platform::ListFolderNames(m_strFolder);
    if (!names)
        return;
    std::unordered_set<std::string> lower;
    lower.reserve(names->size());
    for (std::string& name : *names)
        lower.insert(ascii::Lower(std::move(name)));
    m_names = std::move(lower);
}

bool CHelpFolderIndex::HelpFileExists(const std::string& fileName) const
{
    return HelpFileStatus(fileName).has_value();
}

std::optional<platform::FileStatus> CHelpFolderIndex::HelpFileStatus(const std::string& fileName) const
{
    if (m_names && m_names->count(ascii::Lower(fileName)) == 0)
        return std::nullopt;
    return CHelpCatalogue::HelpFileStatusIn(m_strFolder, fileName);
}
