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
#include <string_view>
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

    // The entries in the order walked. A listing holds them packed (tens of thousands of
    // them are a lot of memory as separate objects); an entry is made when asked for.
    std::size_t GetEntryCount() const { return m_rows.size(); }
    HelpListingEntry GetEntry(std::size_t i) const;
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
    // A present file's figures; an absent one's are zero.
    struct Facts
    {
        std::uint64_t nSize = 0;
        std::int64_t modified = 0;
    };
    // One entry: its name and base name end at the offsets given in m_strTexts (the name
    // starts where the entry before ends), and per variant whether it is shown and present.
    struct Row
    {
        int n = 0;
        std::size_t nNameEnd = 0;
        std::size_t nBaseEnd = 0;
        std::uint8_t shown = 0; // bit v
        std::uint8_t inSource = 0; // bit v: present in the source folder
        std::uint8_t inInstalled = 0; // bit v: present in the installed folder
        Facts source[2];
        Facts installed[2];
    };
    // The entry at index of its batch.
    void AddEntry(int n, const CHelpCatalogue::EntryTexts& texts, const Found& found, std::size_t index);
    std::string_view NameOf(std::size_t i) const;
    std::string_view BaseNameOf(std::size_t i) const;
    // Variant v's state in a folder, for a folder looked at.
    std::optional<HelpFileState> StateOf(const Row& row, int v, bool inSource) const;
    // GetFileTimeText of a present file, as the status line shows it.
    std::string DateText(const HelpFileState& state) const;
    void WriteState(CJsonWriter& json, const char* name, const std::optional<HelpFileState>& state,
        const std::optional<CHelpFolderIndex>& folder, const std::string& fileName) const;

    ListView m_view;
    CFileTimeTexts m_timeTexts;
    std::string m_labels[2];
    // Each listed once for the walk.
    std::optional<CHelpFolderIndex> m_source;
    std::optional<CHelpFolderIndex> m_installed;
    std::string m_strTexts;
    std::vector<Row> m_rows;
    bool m_bStopped = false;
    std::string m_strDatabaseFailure;
};
