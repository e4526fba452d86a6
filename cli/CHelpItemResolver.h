#pragma once

// Turns the items of a command line into help keys of the catalogue. An item is
//   entry:N   the entry N (both variants)           key:K   the key K = N * 100 + V
//   N         an entry number or a key (see below)  name    a help-file name or an entry's
//                                                           name, ignoring ASCII case
// A bare number is an entry when it lies in the catalogue's range and a key when it is
// N * 100 + V (V = 0, 1 or 99) of an entry in the range; when it is both, it is refused as
// ambiguous, so a script never acts on a guess. A file name is looked for before an
// entry's name; a name that fits several entries is refused as well.

#include <atomic>
#include <string>
#include <vector>

class CHelpCatalogue;

struct HelpItem
{
    std::string strText; // as given
    int nEntry = 0;
    // The variants the item names: 0 and 1 for an entry (or a group key), else one.
    std::vector<int> variants;
    bool bEntry = false;
};

class CHelpItemResolver final
{
public:
    // A stop flag that is set ends a walk of the catalogue (a name then goes unresolved).
    explicit CHelpItemResolver(const CHelpCatalogue& catalogue, const std::atomic<bool>* stop = nullptr);

    // False when the item is unknown or ambiguous; GetError names it and says why.
    bool Resolve(const std::string& text, HelpItem& item);
    const std::string& GetError() const { return m_strError; }

    // Every entry of the catalogue with both variants, in entry order; none when the range
    // is beyond the bound of the catalogue's walks.
    std::vector<HelpItem> AllEntries();

private:
    struct Entry
    {
        int n;
        std::string strName;
        std::string strFile[2];
    };

    bool InRange(long long n) const { return n >= m_nFirst && n <= m_nLast; }
    bool ResolveEntry(const std::string& text, long long n, HelpItem& item);
    bool ResolveKey(const std::string& text, long long key, HelpItem& item);
    bool ResolveName(const std::string& text, HelpItem& item);
    const std::vector<Entry>& Entries();
    bool Fail(const std::string& message);

    bool Stopped() const { return m_pStop && m_pStop->load(std::memory_order_relaxed); }

    const CHelpCatalogue& m_catalogue;
    const std::atomic<bool>* m_pStop;
    long long m_nFirst;
    long long m_nLast;
    long long m_nLastWalked;
    std::vector<Entry> m_entries;
    bool m_bEntriesRead = false;
    std::string m_strError;
};
