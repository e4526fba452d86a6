#include "core/catalogue/CHelpFolderIndex.h"

#include "core/catalogue/CHelpCatalogue.h"
#include "core/catalogue/HelpKeys.h"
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
    m_strListed = platform::ResolvePath(m_strFolder);
    auto names = platform::ListFolderNames(m_strListed);
    if (!names) {
        // No file below a folder that is not there (in any case) can be opened: its files are
        // absent without a look at each. A folder that is there but cannot be read may still
        // let its files be opened, so each is asked of the disk.
        m_bMissing = !platform::IsFolder(m_strListed);
        return;
    }
    std::unordered_set<std::string, FoldedHash, FoldedEqual> entries;
    entries.reserve(names->size());
    for (std::string& name : *names) {
        const auto known = entries.find(name);
        if (known == entries.end()) {
            entries.insert(std::move(name));
            continue;
        }
        m_shared.insert(*known);
        if (name < *known) {
            entries.erase(known);
            entries.insert(name);
        }
        m_shared.insert(std::move(name));
    }
    m_names = std::move(entries);
}

std::size_t CHelpFolderIndex::FoldedHash::operator()(const std::string& name) const
{
    std::size_t hash = 14695981039346656037ULL; // FNV-1a
    for (const char c : name)
        hash = (hash ^ static_cast<unsigned char>(ascii::Lower(c))) * 1099511628211ULL;
    return hash;
}

bool CHelpFolderIndex::FoldedEqual::operator()(const std::string& a, const std::string& b) const
{
    return ascii::EqualsNoCase(a, b);
}

std::optional<std::string> CHelpFolderIndex::EntryOf(const std::string& fileName) const
{
    const std::string* entry = FindEntry(fileName);
    return entry ? std::optional<std::string>(*entry) : std::nullopt;
}

const std::string* CHelpFolderIndex::FindEntry(const std::string& fileName) const
{
    if (!m_names)
        return nullptr;
    const auto entry = m_names->find(fileName);
    if (entry == m_names->end())
        return nullptr;
    if (!m_shared.empty() && m_shared.count(fileName) != 0)
        return &fileName;
    return &*entry;
}

bool CHelpFolderIndex::HelpFileExists(const std::string& fileName) const
{
    return HelpFileStatus(fileName).has_value();
}

std::optional<platform::FileStatus> CHelpFolderIndex::HelpFileStatus(const std::string& fileName) const
{
    if (m_bMissing)
        return std::nullopt;
    if (!m_names)
        return CHelpCatalogue::HelpFileStatusIn(m_strFolder, fileName);
    // The entry the name stands for is opened as it is written in the folder, so that a name
    // that differs from it in case needs no search of the folder.
    const std::string* entry = FindEntry(fileName);
    if (!entry || !IsSafeFileName(fileName) || !IsSafeFileName(*entry))
        return std::nullopt;
    return platform::ListedFileStatus(JoinPath(m_strListed, *entry));
}
