#pragma once

// The help-file catalogue of the suite's database: a range of entries, each with a display
// name and a base file name, every value looked up afresh so that a change in the
// database shows at the next rebuild.

#include "core/catalogue/HelpKeys.h"
#include "platform/Platform.h"

#include <optional>
#include <string>
#include <vector>

class CTextLookup;

class CHelpCatalogue final
{
public:
    // No real catalogue comes near this many entries. A range beyond it comes from a
    // damaged database and is not walked at all: a walk takes about a millisecond an
    // entry, so even the first entries up to the bound would hold the program for minutes.
    static constexpr long long kMaxEntries = 100000;
    // The system-table rows that hold the first and the last entry of the catalogue.
    static constexpr int kFirstEntryValue = 90001;
    static constexpr int kLastEntryValue = 90002;

    explicit CHelpCatalogue(const CTextLookup& texts);

    int GetFirstEntry() const;
    int GetLastEntry() const;
    // The last entry a walk of first to last visits: last, or first - 1 (no entry) when
    // the range is beyond the bound.
    static long long GetLastWalked(long long first, long long last);
    // The range holds more than kMaxEntries entries.
    static bool IsBeyondBound(long long first, long long last);
    std::string GetHelpEntryName(int n) const;
    std::string GetHelpBaseName(int n) const;
    struct EntryTexts
    {
        std::string strName;
        std::string strBaseName;
        std::optional<std::string> failure; // the database's last report on the two, if any
    };
    // Name and base name of each entry first to last, looked up together in the order of a
    // walk entry by entry (name, then base name): a walk of thousands of entries pays for
    // one round trip per batch of lookups. The caller bounds the range.
    std::vector<EntryTexts> GetHelpEntries(long long first, long long last) const;
    // The names alone of the entries given, in their order, one lookup an entry, for lists
    // that need no file names (the download list, the entries a walk found files of); base
    // names stay empty.
    std::vector<EntryTexts> GetHelpEntryNames(const std::vector<int>& entries) const;
    // The names of the entries named (none: the base names alone) and the base names of
    // first to last, looked up together, names first, one lookup each: a walk that needs
    // the names only of the entries whose files it finds names them while it asks for the
    // next base names, in one round trip.
    void GetHelpEntryNamesAndBaseNames(const std::vector<int>& named, long long first, long long last,
        std::vector<EntryTexts>& names, std::vector<EntryTexts>& bases) const;
    // The file names of both variants of each entry (from its base name), two an entry in
    // variant order: what a walk asks the disk for.
    static std::vector<std::string> HelpFileNamesOf(const std::vector<EntryTexts>& entries);
    std::string GetHelpFileName(int n, int v) const;
    std::string GetHelpFilePath(int n, const std::string& folder, int v) const;
    std::string GetHelpKeyName(int key) const;
    std::string GetHelpKeyPath(int key, const std::string& folder) const;
    // False as well when the name from the database would leave the folder.
    bool HelpFileExists(int n, const std::string& folder, int v) const;
    // The same test for a file name already looked up.
    static bool HelpFileExistsIn(const std::string& folder, const std::string& fileName);
    // The size and times of the file that HelpFileExistsIn finds; nullopt when it does not.
    static std::optional<platform::FileStatus> HelpFileStatusIn(const std::string& folder, const std::string& fileName);

private:
    const CTextLookup& m_texts;
};
