#pragma once

// The names in one folder, read once, for a walk that asks whether each of thousands of
// help files is there. A name the folder does not hold, in any case, costs nothing more;
// asked of the disk, each such name would cost a scan of the whole folder for an entry
// that matches ignoring case. A name the folder holds is opened as HelpFileExistsIn opens
// it, so the answers are the same.

#include "platform/Platform.h"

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
    const std::string& GetFolder() const { return m_strFolder; }

    // False when the folder could not be listed: then every name is asked of the disk.
    bool IsListed() const { return m_names.has_value(); }

private:
    std::string m_strFolder;
    std::optional<std::unordered_set<std::string>> m_names; // lower-cased
};
