#pragma once

// The entries of the catalogue with their variants, as the two trees show them, for list
// and status: each file with its key, variant label, file name and, for the source and
// the installed folder, whether it is present, its size, its time and the status line's
// date text. Written as aligned text or as JSON.

#include "CCliOptions.h"
#include "core/catalogue/CHelpCatalogue.h"
#include "core/catalogue/CHelpFolderIndex.h"
#include "core/details/FileTimeText.h"

#include <atomic>
#include <cstdint>
#include <ctime>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

class CJsonWriter;
class CTextLookup;

// The texts of a state (its path, its date as the status line shows it) are made only
// when written: a listing holds tens of thousands.
struct HelpFileState
{
    bool bPresent = false;
    std::uint64_t nSize = 0;
    std::time_t modified = 0;
};

struct HelpListingFile
{
    int key = 0;
    int variant = 0;
    std::string strLabel;
    std::string strFile;
    std::optional<HelpFileState> source; // nullopt: not looked at, or no source
    std::optional<HelpFileState> installed; // nullopt: not looked at
};

struct HelpListingEntry
{
    int n = 0;
    std::string strName;
    std::vector<HelpListingFile> files;
};

class CHelpListing final
{
public:
    // The catalogue view holds every entry and variant; the source and installed views
    // only the files present there, and only entries with such files. An empty source
    // folder means there is none. A range beyond the catalogue's bound is not walked; a
    // stop flag that is set ends the walk.
    CHelpListing(const CTextLookup& texts, const CHelpCatalogue& catalogue, ListView view,
        const std::string& sourceFolder, const std::string& installedFolder, const std::atomic<bool>* stop = nullptr);

    const std::vector<HelpListingEntry>& GetEntries() const { return m_entries; }
    // The stop flag ended the walk: the entries are incomplete.
    bool IsStopped() const { return m_bStopped; }
    // A lookup failed during the walk (the database broke): the walk ended there, and
    // this is the database's report; else empty.
    const std::string& GetDatabaseFailure() const { return m_strDatabaseFailure; }
    std::size_t CountPresent(bool inSource) const;

    void WriteText(std::ostream& out) const;
    // The "entries" array.
    void WriteJson(CJsonWriter& json) const;

    // "YYYY-MM-DDThh:mm:ss+hh:mm" in local time.
    static std::string IsoTime(std::time_t time);

private:
    // What the disk answered for a batch's files, two an entry, per folder looked at.
    struct Found
    {
        std::vector<std::optional<platform::FileStatus>> source;
        std::vector<std::optional<platform::FileStatus>> installed;
    };
    // The entry at index of its batch; its name is taken from texts.
    void AddEntry(int n, CHelpCatalogue::EntryTexts& texts, const std::string (&labels)[2], const Found& found,
        std::size_t index);
    static HelpFileState StateOf(const std::optional<platform::FileStatus>& status);
    // GetFileTimeText of a present file, as the status line shows it.
    std::string DateText(const HelpFileState& state) const;
    void WriteState(CJsonWriter& json, const char* name, const std::optional<HelpFileState>& state,
        const std::optional<CHelpFolderIndex>& folder, const std::string& fileName) const;

    ListView m_view;
    CFileTimeTexts m_timeTexts;
    // Each listed once for the walk.
    std::optional<CHelpFolderIndex> m_source;
    std::optional<CHelpFolderIndex> m_installed;
    std::vector<HelpListingEntry> m_entries;
    bool m_bStopped = false;
    std::string m_strDatabaseFailure;
};
