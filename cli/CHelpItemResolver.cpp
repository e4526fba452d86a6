/*
 * Turns the text of an item into an entry number and the variants meant. Resolve tries the
 * prefixes first, then a bare number as entry and as key, and falls back to ResolveName, which
 * compares against a list of names that Entries reads from the catalogue once. Failures run
 * through Fail, whose message GetError hands out until the next Resolve. Range checks use the full
 * catalogue, while walks stop at m_nLastWalked, so a number may resolve where a name is not found.
 */
#include "CHelpItemResolver.h"

#include "core/catalogue/CHelpCatalogue.h"
#include "core/catalogue/HelpKeys.h"
#include "core/text/Ascii.h"

namespace {

// Digits only, at most twelve; -1 otherwise.
long long ParseNumber(const std::string& text)
{
    // Twelve digits cannot overflow a long long, and digits alone never give a negative, so -1 is
    // free to mean failure.
    if (text.empty() || text.size() > 12)
        return -1;
    long long value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return -1;
        value = value * 10 + (c - '0');
    }
    return value;
}

// An entry: both of its variants.
HelpItem EntryItem(const std::string& text, int n)
{
    HelpItem item;
    item.strText = text;
    item.nEntry = n;
    item.variants = { 0, 1 };
    item.bEntry = true;
    return item;
}

std::string RangeText(long long first, long long last)
{
    if (first > last)
        return "the catalogue holds no entries";
    return "the catalogue holds entries " + std::to_string(first) + " to " + std::to_string(last);
}

} // namespace

// m_nLastWalked is computed from the two members before it, so their order in the class matters.
CHelpItemResolver::CHelpItemResolver(const CHelpCatalogue& catalogue, const std::atomic<bool>* stop)
    : m_catalogue(catalogue)
    , m_pStop(stop)
    , m_nFirst(catalogue.GetFirstEntry())
    , m_nLast(catalogue.GetLastEntry())
    , m_nLastWalked(CHelpCatalogue::GetLastWalked(m_nFirst, m_nLast))
{
}

bool CHelpItemResolver::Fail(const std::string& message)
{
    m_strError = message;
    return false;
}

bool CHelpItemResolver::ResolveEntry(const std::string& text, long long n, HelpItem& item)
{
    // Checked as a 64-bit number, since twelve digits may not fit the int of the cast below.
    if (!InRange(n))
        return Fail("unknown entry '" + text + "': " + RangeText(m_nFirst, m_nLast));
    item = EntryItem(text, static_cast<int>(n));
    return true;
}

bool CHelpItemResolver::ResolveKey(const std::string& text, long long key, HelpItem& item)
{
    // With entry 12 in range, 1201 is its variant 1, 1299 both variants, and 1250 is refused for
    // its last two digits.
    const long long n = key / 100;
    const long long v = key % 100;
    if (v != 0 && v != 1 && v != kGroupVariant)
        return Fail("unknown key '" + text + "': a key is entry * 100 + 0, 1 or 99");
    if (!InRange(n))
        return Fail("unknown key '" + text + "': entry " + std::to_string(n) + " is not in the catalogue ("
            + RangeText(m_nFirst, m_nLast) + ")");
    item.strText = text;
    item.nEntry = static_cast<int>(n);
    item.bEntry = v == kGroupVariant;
    item.variants = item.bEntry ? std::vector<int> { 0, 1 } : std::vector<int> { static_cast<int>(v) };
    return true;
}

const std::vector<CHelpItemResolver::Entry>& CHelpItemResolver::Entries()
{
    if (!m_bEntriesRead) {
        // Set before the walk, so a walk cut short by the stop flag is not repeated; its partial
        // list stays.
        m_bEntriesRead = true;
        for (long long n = m_nFirst; n <= m_nLastWalked && !Stopped(); ++n) {
            const int entry = static_cast<int>(n);
            m_entries.push_back({ entry, m_catalogue.GetHelpEntryName(entry),
                { m_catalogue.GetHelpFileName(entry, 0), m_catalogue.GetHelpFileName(entry, 1) } });
        }
    }
    return m_entries;
}

bool CHelpItemResolver::ResolveName(const std::string& text, HelpItem& item)
{
    std::vector<std::pair<int, int>> files;
    std::vector<int> names;
    // The loop does not end at the first match, because a second one must be seen to refuse the
    // text. Two variants with the same file name count as two matches.
    for (const Entry& entry : Entries()) {
        for (int v = 0; v <= 1; ++v) {
            if (ascii::EqualsNoCase(entry.strFile[v], text))
                files.emplace_back(entry.n, v);
        }
        if (ascii::EqualsNoCase(entry.strName, text))
            names.push_back(entry.n);
    }
    item.strText = text;
    if (files.size() == 1) {
        item.nEntry = files.front().first;
        item.variants = { files.front().second };
        item.bEntry = false;
        return true;
    }
    if (files.size() > 1) {
        return Fail("ambiguous item '" + text + "': help file of entries " + std::to_string(files[0].first) + " and "
            + std::to_string(files[1].first) + "; give a key (key:N*100+V)");
    }
    if (names.size() == 1) {
        item = EntryItem(text, names.front());
        return true;
    }
    if (names.size() > 1) {
        return Fail("ambiguous item '" + text + "': name of entries " + std::to_string(names[0]) + " and "
            + std::to_string(names[1]) + "; give the entry number (entry:N)");
    }
    return Fail("unknown item '" + text + "': no entry, key, help-file name or entry name of the catalogue");
}

bool CHelpItemResolver::Resolve(const std::string& text, HelpItem& item)
{
    item = HelpItem();
    m_strError.clear();
    if (text.empty())
        return Fail("empty item");
    if (ascii::StartsWithNoCase(text, "entry:")) {
        const long long n = ParseNumber(text.substr(6));
        if (n < 0)
            return Fail("bad item '" + text + "': entry:N needs a number");
        return ResolveEntry(text, n, item);
    }
    if (ascii::StartsWithNoCase(text, "key:")) {
        const long long key = ParseNumber(text.substr(4));
        if (key < 0)
            return Fail("bad item '" + text + "': key:K needs a number");
        return ResolveKey(text, key, item);
    }

    const long long number = ParseNumber(text);
    // Digits longer than ParseNumber allows come this way too and are looked up as a name.
    if (number < 0)
        return ResolveName(text, item);
    const long long v = number % 100;
    const bool isEntry = InRange(number);
    // In a catalogue of entries 1 to 1500, "1201" is entry 1201 and also variant 1 of entry 12, so
    // it is refused; "250" can only be an entry, as 50 is no variant.
    const bool isKey = (v == 0 || v == 1 || v == kGroupVariant) && InRange(number / 100);
    if (isEntry && isKey) {
        return Fail("ambiguous item '" + text + "': entry " + text + " or key " + text + " (entry "
            + std::to_string(number / 100) + ", variant " + std::to_string(v) + "); write entry:" + text
            + " or key:" + text);
    }
    if (isEntry)
        return ResolveEntry(text, number, item);
    if (isKey)
        return ResolveKey(text, number, item);
    // Neither: a file or an entry may still be named by digits alone.
    HelpItem named;
    // Resolved into an item of its own, because ResolveName sets strText before it knows the
    // outcome; item stays blank on failure.
    if (ResolveName(text, named)) {
        item = named;
        return true;
    }
    return Fail("unknown item '" + text + "': no entry number (" + RangeText(m_nFirst, m_nLast)
        + "), no key of an entry, and no name of the catalogue");
}

std::vector<HelpItem> CHelpItemResolver::AllEntries()
{
    std::vector<HelpItem> items;
    // Numbers only, no lookup of names. A stop leaves a shorter list without an error, so callers
    // have to check the flag themselves.
    for (long long n = m_nFirst; n <= m_nLastWalked && !Stopped(); ++n)
        items.push_back(EntryItem(std::to_string(n), static_cast<int>(n)));
    return items;
}
