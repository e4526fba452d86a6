/*
 * Answers for catalogue entries by number: their names, the file names made from them, and whether
 * those files are in a folder. The texts of entry n lie in row 90000 + n of the system table, the
 * display name in field 1 and the base name in field 2. The batch methods put their queries in a
 * fixed order and take the answers apart by position, so the two sides must change together.
 * Nothing is kept between calls but the reference to the lookup.
 */
#include "core/catalogue/CHelpCatalogue.h"

#include "core/data/CTextLookup.h"
#include "platform/Platform.h"

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <utility>

namespace {

constexpr std::uint32_t kEntryRowBase = 90000;

// The system-table row of entry n, wrapping as 32-bit arithmetic does.
int EntryRow(int n)
{
    // Added as unsigned, because signed overflow is undefined and n may come from a damaged
    // database. Entry 5 gives row 90005.
    return static_cast<int>(static_cast<std::uint32_t>(n) + kEntryRowBase);
}

// The lookups of field 1 (the name) or 2 (the base name) of the entries' rows.
void AddQueries(std::vector<CTextLookup::Query>& queries, const std::vector<int>& entries, int field)
{
    // Queries are appended, so two calls in a row lay one group behind the other;
    // GetHelpEntryNamesAndBaseNames splits the answers on that.
    for (const int n : entries)
        queries.push_back(CTextLookup::Query::System(EntryRow(n), field));
}

// The answers as entries' texts, each answer's text in the member given.
std::vector<CHelpCatalogue::EntryTexts> ToEntryTexts(
    std::vector<CTextLookup::Answer> answers, std::string CHelpCatalogue::EntryTexts::*text)
{
    // Only the member that text points to is filled; the other text of each entry stays empty.
    std::vector<CHelpCatalogue::EntryTexts> texts(answers.size());
    for (std::size_t i = 0; i < texts.size(); ++i) {
        texts[i].*text = std::move(answers[i].strText);
        texts[i].failure = std::move(answers[i].failure);
    }
    return texts;
}

// The entries first to last.
std::vector<int> Range(long long first, long long last)
{
    std::vector<int> entries;
    // The counter is wider than int, so a range that ends at the largest int still ends. With
    // first above last the list is empty.
    for (long long n = first; n <= last; ++n)
        entries.push_back(static_cast<int>(n));
    return entries;
}

} // namespace

// Only a reference is kept, so texts must outlive the catalogue.
CHelpCatalogue::CHelpCatalogue(const CTextLookup& texts)
    : m_texts(texts)
{
}

int CHelpCatalogue::GetFirstEntry() const
{
    return m_texts.GetSystemValue(kFirstEntryValue);
}

int CHelpCatalogue::GetLastEntry() const
{
    return m_texts.GetSystemValue(kLastEntryValue);
}

long long CHelpCatalogue::GetLastWalked(long long first, long long last)
{
    // With first - 1 as the end, a loop from first to last runs no round: 1 to 200000 gives 0.
    return IsBeyondBound(first, last) ? first - 1 : last;
}

bool CHelpCatalogue::IsBeyondBound(long long first, long long last)
{
    // The difference is one less than the number of entries: 1 to 100000 differs by 99999 and is
    // walked, 1 to 100001 is not. An empty range is never beyond the bound.
    return last >= first && last - first >= kMaxEntries;
}

std::string CHelpCatalogue::GetHelpEntryName(int n) const
{
    return m_texts.GetSystemText(EntryRow(n), 1);
}

std::string CHelpCatalogue::GetHelpBaseName(int n) const
{
    return m_texts.GetSystemText(EntryRow(n), 2);
}

std::vector<CHelpCatalogue::EntryTexts> CHelpCatalogue::GetHelpEntries(long long first, long long last) const
{
    std::vector<CTextLookup::Query> queries;
    for (long long n = first; n <= last; ++n) {
        const int row = EntryRow(static_cast<int>(n));
        // Each entry takes two neighbouring queries, so the answers for the i-th entry are found
        // at 2 * i and 2 * i + 1 below.
        queries.push_back(CTextLookup::Query::System(row, 1));
        queries.push_back(CTextLookup::Query::System(row, 2));
    }
    auto answers = m_texts.GetTexts(queries);
    std::vector<EntryTexts> entries(answers.size() / 2);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        auto& name = answers[2 * i];
        auto& base = answers[2 * i + 1];
        // The base name is looked up last, so its failure is the later report and goes before that
        // of the name.
        entries[i] = { std::move(name.strText), std::move(base.strText),
            base.failure ? std::move(base.failure) : std::move(name.failure) };
    }
    return entries;
}

std::vector<CHelpCatalogue::EntryTexts> CHelpCatalogue::GetHelpEntryNames(const std::vector<int>& entries) const
{
    std::vector<CTextLookup::Query> queries;
    AddQueries(queries, entries, 1);
    return ToEntryTexts(m_texts.GetTexts(queries), &EntryTexts::strName);
}

void CHelpCatalogue::GetHelpEntryNamesAndBaseNames(const std::vector<int>& named, long long first, long long last,
    std::vector<EntryTexts>& names, std::vector<EntryTexts>& bases) const
{
    std::vector<CTextLookup::Query> queries;
    AddQueries(queries, named, 1);
    AddQueries(queries, Range(first, last), 2);
    auto answers = m_texts.GetTexts(queries);
    // The first named.size() answers belong to the names and the rest to the base names. With
    // named empty, split is the beginning and names comes out empty.
    const auto split = answers.begin() + static_cast<std::ptrdiff_t>(named.size());
    // The move iterators hand the texts over without copying, so answers is spent up to split
    // after this and wholly after the next step.
    names = ToEntryTexts(
        { std::make_move_iterator(answers.begin()), std::make_move_iterator(split) }, &EntryTexts::strName);
    bases = ToEntryTexts(
        { std::make_move_iterator(split), std::make_move_iterator(answers.end()) }, &EntryTexts::strBaseName);
}

std::vector<std::string> CHelpCatalogue::HelpFileNamesOf(const std::vector<EntryTexts>& entries)
{
    std::vector<std::string> fileNames;
    fileNames.reserve(2 * entries.size());
    for (const EntryTexts& entry : entries) {
        // The files of the i-th entry stand at 2 * i and 2 * i + 1, so a caller can get from a
        // position back to entry and variant.
        for (int v = 0; v <= 1; ++v)
            fileNames.push_back(MakeHelpFileName(entry.strBaseName, v));
    }
    return fileNames;
}

std::string CHelpCatalogue::GetHelpFileName(int n, int v) const
{
    return MakeHelpFileName(GetHelpBaseName(n), v);
}

std::string CHelpCatalogue::GetHelpFilePath(int n, const std::string& folder, int v) const
{
    return JoinPath(folder, GetHelpFileName(n, v));
}

std::string CHelpCatalogue::GetHelpKeyName(int key) const
{
    int n = 0;
    int v = 0;
    // The key holds both entry and variant; once split, it takes the same way as a number and
    // variant given separately.
    SplitHelpKey(key, n, v);
    return GetHelpFileName(n, v);
}

std::string CHelpCatalogue::GetHelpKeyPath(int key, const std::string& folder) const
{
    return JoinPath(folder, GetHelpKeyName(key));
}

bool CHelpCatalogue::HelpFileExists(int n, const std::string& folder, int v) const
{
    // The base name is looked up anew on each call; a caller that already has the file name can
    // use HelpFileExistsIn and spare the lookup.
    return HelpFileExistsIn(folder, GetHelpFileName(n, v));
}

bool CHelpCatalogue::HelpFileExistsIn(const std::string& folder, const std::string& fileName)
{
    return HelpFileStatusIn(folder, fileName).has_value();
}

std::optional<platform::FileStatus> CHelpCatalogue::HelpFileStatusIn(
    const std::string& folder, const std::string& fileName)
{
    // The name may come from the database, so it is tested before it is joined to the folder; a
    // refused name looks the same to the caller as a file that is absent.
    if (!IsSafeFileName(fileName))
        return std::nullopt;
    return platform::ReadableFileStatus(JoinPath(folder, fileName));
}
