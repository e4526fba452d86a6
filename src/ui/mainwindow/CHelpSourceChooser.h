#pragma once

// Where the window's help files come from: the search of the configuration file, discs
// and the suite's default folder, a folder the user picks, and the keys of the
// configuration file that remember the choice.

#include <functional>
#include <string>

class CIniFile;
class CTextLookup;

class CHelpSourceChooser final
{
public:
    // What the folder picker is asked: its title and the folder it opens at.
    struct FolderQuestion
    {
        std::string strTitle;
        std::string strStartFolder;
    };
    using FolderPicker = std::function<std::string(const FolderQuestion&)>;

    explicit CHelpSourceChooser(CIniFile& ini);

    // Replaces the folder dialog (tests).
    void SetFolderPicker(FolderPicker picker) { m_picker = std::move(picker); }

    // The folder the search finds, empty when none holds the marker.
    std::string Search(const CTextLookup& texts);
    // The folder the user picks, empty when cancelled.
    std::string BrowseForFolder(const FolderQuestion& question) const;
    // Where the picker opens: the source folder while it is one, else the data folder.
    static std::string GetBrowseStartFolder(const std::string& sourceFolder, const std::string& dataDir);
    // Remembered as the folder chosen with Browse, which the search falls back on.
    void RememberBrowsed(const std::string& folder);
    // The next search does not take the remembered folder for granted.
    void ForgetRemembered();

private:
    CIniFile& m_ini;
    FolderPicker m_picker;
};
