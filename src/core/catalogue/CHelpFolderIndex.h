#pragma once

// The names in one folder, read once, for a walk that asks whether each of thousands of
// help files is there, or a run of copies that asks which entry each name stands for. A
// name the folder does not hold, in any case, costs nothing more; asked of the disk, each
// such name would cost a scan of the whole folder for an entry that matches ignoring case.
// A name the folder holds is opened as HelpFileExistsIn opens it, so the answers are the
// same; one that differs from its entry in case is opened under the entry's name, without
// a search of the folder. A folder that is not there costs one look for the whole walk.

#include "platform/Platform.h"

#include <cstddef>
#include <optional>
#include <string>
#include <unordered_set>

class CHelpFolderIndex final
{
public:
    explicit CHelpFolderIndex(std::string folder);

    // CHelpCatalogue::HelpFileExistsIn(folder, fileName), as the folder was when listed.
    bool HelpFileExists(const std::string& fileName) const;
    // CHelpCatalogue::HelpFileStatusIn(folder, fileName), likewise.
    std::optional<platform::FileStatus> HelpFileStatus(const std::string& fileName) const;
    // The entry that fileName stands for, as the search of the disk ignoring case picks it:
    // the name as written, else the first in name order that differs only in case; none
    // when the folder holds no such entry, or was not listed.
    std::optional<std::string> EntryOf(const std::string& fileName) const;
    const std::string& GetFolder() const { return m_strFolder; }

    // False when the folder could not be listed: then every name is asked of the disk,
    // unless the folder is missing.
    bool IsListed() const { return m_names.has_value(); }
    // The folder was not there when listed (or is no folder): it holds no help file.
    bool IsMissing() const { return m_bMissing; }

private:
    // Names that are equal ignoring ASCII case are one key.
    struct FoldedHash
    {
        std::size_t operator()(const std::string& name) const;
    };
    struct FoldedEqual
    {
        bool operator()(const std::string& a, const std::string& b) const;
    };

    // EntryOf without a copy: the entry in the index, or fileName itself.
    const std::string* FindEntry(const std::string& fileName) const;

    std::string m_strFolder;
    std::string m_strListed; // the folder as the disk names it, case and all
    // The entries, the first in name order of those that differ only in case.
    std::optional<std::unordered_set<std::string, FoldedHash, FoldedEqual>> m_names;
    // Every entry of the names that several entries share ignoring case, a rare case.
    std::unordered_set<std::string> m_shared;
    bool m_bMissing = false;
};
