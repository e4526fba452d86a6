/*
 * Gathers the catalogue's entries with the state of their two files in the source and installed
 * folders, and writes them as text or JSON. The constructor does all the gathering: a second
 * thread looks up the entries in batches and asks for their files, while the constructing thread
 * takes the answers in the same order and turns them into rows. The names lie end to end in one
 * string, and a row holds only offsets into it. A stop or a failed lookup ends the gathering early
 * and keeps the rows made so far.
 */
#include "CHelpListing.h"

#include "CJsonWriter.h"
#include "TerminalText.h"
#include "core/catalogue/CHelpCatalogue.h"
#include "core/catalogue/CHelpFileProbe.h"
#include "core/catalogue/HelpKeys.h"
#include "core/data/CTextLookup.h"
#include "core/details/FileTimeText.h"
#include "platform/Platform.h"

#include <algorithm>
#include <charconv>
#include <condition_variable>
#include <deque>
#include <iterator>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// Variant labels of the const texts.
constexpr int kVariantLabel0 = 10100;
// Entries whose lookups go to the database together: few batches, so that the threads and
// the database's helper seldom wait for each other.
constexpr long long kWalkBatch = 2048;
// A batch is begun only while fewer than two are waiting, so at most three exist at a time: two
// waiting or in the making, and one being listed.
constexpr std::size_t kBatchesAhead = 2;

// Characters on the screen: UTF-8 continuation bytes take no column.
std::size_t Columns(std::string_view text)
{
    // "é" is the bytes C3 A9: C3 & C0 is C0 and counts, A9 & C0 is 80 and does not, which makes
    // one column.
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// The text as TerminalSafe gives it; plain printable ASCII, the usual text, as it is.
std::string_view SafeText(std::string_view text, std::string& scratch)
{
    const bool plain = std::all_of(text.begin(), text.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u >= 0x20 && u < 0x7F;
    });
    if (plain)
        return text;
    // The view now points into scratch and holds only until scratch is used again, so callers
    // measure or append it at once.
    scratch = TerminalSafe(text);
    return scratch;
}

// The width is in columns, not bytes. A longer text is written in full without padding.
void AppendPadded(std::string& line, std::string_view text, std::size_t width)
{
    line += text;
    const std::size_t columns = Columns(text);
    if (columns < width)
        line.append(width - columns, ' ');
}

// The decimal digits (and sign) of a number, without a string of its own.
std::string_view NumberText(int number, char (&buffer)[16])
{
    // A 32-bit int takes at most 11 characters ("-2147483648"), so 16 are enough. The view points
    // into buffer, and the next call with the same buffer overwrites it.
    const auto result = std::to_chars(std::begin(buffer), std::end(buffer), number);
    return { buffer, static_cast<std::size_t>(result.ptr - buffer) };
}

} // namespace

CHelpListing::CHelpListing(const CTextLookup& texts, const CHelpCatalogue& catalogue, ListView view,
    const std::string& sourceFolder, const std::string& installedFolder, const std::atomic<bool>* stop)
    : m_view(view)
{
    m_labels[0] = texts.GetConstText(kVariantLabel0);
    m_labels[1] = texts.GetConstText(kVariantLabel0 + 1);
    // An optional left empty means that the folder has no part in the listing. In the catalogue
    // view without a source folder, the text then shows "-" for the source and JSON shows null.
    if (view != ListView::Installed && !sourceFolder.empty())
        m_source.emplace(sourceFolder);
    if (view != ListView::Source)
        m_installed.emplace(installedFolder);
    // 64-bit counter: a last entry of INT_MAX must not overflow the loop.
    const long long first = catalogue.GetFirstEntry();
    const long long last = CHelpCatalogue::GetLastWalked(first, catalogue.GetLastEntry());
    // The catalogue view holds every entry: room for all at once, not grown step by step.
    // Room asked for is not memory used until written: the names (rarely over 48 bytes an
    // entry) then grow without being copied.
    if (view == ListView::Catalogue && last >= first) {
        // Entries 1 to 5000 ask for room for 5000 rows and 240000 bytes of names.
        m_rows.reserve(static_cast<std::size_t>(last - first + 1));
        m_strTexts.reserve(48 * static_cast<std::size_t>(last - first + 1));
    }
    // Once the flag has been seen set, m_bStopped stays true. Only the constructing thread calls
    // this; the other thread reads the flag itself, so m_bStopped needs no lock.
    auto stopped = [&] {
        m_bStopped = m_bStopped || (stop && stop->load(std::memory_order_relaxed));
        return m_bStopped;
    };
    // The entries' lookups go in batches, made by a thread of their own: the database answers
    // for the next batches and the disk looks for their files while this one lists the last.
    // It keeps at most kBatchesAhead batches ahead, so that the memory of the batches done is
    // used again for the next. A batch with a failed lookup is the last one asked. The stop
    // flag is looked at before each batch and each entry.
    struct Asked
    {
        // The entry number of texts[0]; texts[i] belongs to entry first + i.
        long long first = 0;
        std::vector<CHelpCatalogue::EntryTexts> texts;
    };
    // Guards asked, allAsked and quit. The one condition variable serves both directions: room in
    // the queue for the asking thread, and a new batch or the end for the listing thread.
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<Asked> asked;
    bool allAsked = false;
    bool quit = false; // the listing ended early
    // The listing relies on Take answering in the order of the Ask calls: batch by batch, the
    // source before the installed folder.
    CHelpFileProbe probe;
    std::thread asking([&] {
        bool failed = false;
        for (long long next = first; next <= last && !failed && !(stop && stop->load());) {
            {
                std::unique_lock<std::mutex> lock(mutex);
                changed.wait(lock, [&] { return asked.size() < kBatchesAhead || quit; });
                if (quit)
                    break;
            }
            Asked batch;
            batch.first = next;
            // Entries 1 to 5000 are asked as 1 to 2048, 2049 to 4096 and 4097 to 5000.
            const long long batchLast = std::min(last, next + kWalkBatch - 1);
            next = batchLast + 1;
            // The lookups and the questions to the probe run without the lock, so the listing
            // thread can take a waiting batch meanwhile.
            batch.texts = catalogue.GetHelpEntries(batch.first, batchLast);
            // A batch with a failure is still queued below, because the listing thread finds the
            // failure there and records it.
            failed = std::any_of(
                batch.texts.begin(), batch.texts.end(), [](const auto& texts) { return texts.failure.has_value(); });
            std::vector<std::string> fileNames = CHelpCatalogue::HelpFileNamesOf(batch.texts);
            if (m_source)
                probe.Ask(*m_source, fileNames);
            // Asked last, because it moves the names away.
            if (m_installed)
                probe.Ask(*m_installed, std::move(fileNames));
            // The batch is queued only after its files have been asked for, so each Take has its
            // Ask before it.
            const std::lock_guard<std::mutex> lock(mutex);
            asked.push_back(std::move(batch));
            changed.notify_all();
        }
        // Reached on every way out of the loop, a stop included; without it the listing thread
        // could wait forever on an empty queue.
        const std::lock_guard<std::mutex> lock(mutex);
        allAsked = true;
        changed.notify_all();
    });
    while (!stopped() && m_strDatabaseFailure.empty()) {
        Asked batch;
        {
            std::unique_lock<std::mutex> lock(mutex);
            changed.wait(lock, [&] { return !asked.empty() || allAsked; });
            // Batches still waiting are listed even after allAsked is set; only an empty queue
            // ends the loop.
            if (asked.empty())
                break;
            batch = std::move(asked.front());
            asked.pop_front();
            changed.notify_all();
        }
        // The parts of a braced list are evaluated from left to right, so the source's answer is
        // taken first, as it was asked first. A folder that was not asked about must not be taken
        // either, or the answers would shift.
        const Found found { m_source ? probe.Take() : CHelpFileProbe::Statuses {},
            m_installed ? probe.Take() : CHelpFileProbe::Statuses {} };
        for (std::size_t i = 0; i < batch.texts.size() && !stopped(); ++i) {
            // A database that breaks on the way answers every lookup with nothing: that is
            // no listing of empty names.
            if (batch.texts[i].failure) {
                // A text here ends the outer loop as well; the entries before the failed one stay
                // listed.
                m_strDatabaseFailure = *batch.texts[i].failure;
                break;
            }
            AddEntry(static_cast<int>(batch.first + static_cast<long long>(i)), batch.texts[i], found, i);
        }
    }
    {
        const std::lock_guard<std::mutex> lock(mutex);
        // When the loop above ends early, the other thread may be waiting for room in a full
        // queue; without quit it would not wake and join would hang.
        quit = true;
        changed.notify_all();
    }
    // The thread uses locals of this constructor by reference, so it must have ended before they
    // go.
    asking.join();
}

// Each variant has one bit, 1 for variant 0 and 2 for variant 1. With both files in the source and
// only variant 1 installed, inSource is 3 and inInstalled is 2.
void CHelpListing::AddEntry(int n, const CHelpCatalogue::EntryTexts& texts, const Found& found, std::size_t index)
{
    Row row;
    row.n = n;
    for (int v = 0; v <= 1; ++v) {
        const auto bit = static_cast<std::uint8_t>(1u << v);
        // The statuses lie in pairs, one pair per entry: the entry at index 3 has its two at 6 and
        // 7.
        const std::size_t k = 2 * index + static_cast<std::size_t>(v);
        // The look that finds the file readable gives the figures as well.
        const auto note = [&](const std::optional<platform::FileStatus>& status, std::uint8_t& present, Facts& facts) {
            if (!status)
                return false;
            present |= bit;
            facts = { status->size, static_cast<std::int64_t>(status->modifiedSeconds) };
            return true;
        };
        // The folder is tested first: without one the statuses are empty and must not be indexed.
        const bool inSource = m_source && note(found.source[k], row.inSource, row.source[v]);
        const bool inInstalled = m_installed && note(found.installed[k], row.inInstalled, row.installed[v]);
        const bool shown = m_view == ListView::Catalogue || (m_view == ListView::Source && inSource)
            || (m_view == ListView::Installed && inInstalled);
        if (shown)
            row.shown |= bit;
    }
    // Left before any text is stored, since text without a row would become part of the next row's
    // name.
    if (row.shown == 0)
        return;
    // One lookup of the base name serves both variants and both folders.
    m_strTexts += texts.strName;
    row.nNameEnd = m_strTexts.size();
    m_strTexts += texts.strBaseName;
    row.nBaseEnd = m_strTexts.size();
    m_rows.push_back(row);
}

std::string_view CHelpListing::NameOf(std::size_t i) const
{
    // A row's name starts where the row before it ends. If the first row holds "Notes" and
    // "notes", its nNameEnd is 5 and its nBaseEnd is 10, and the second name starts at 10.
    const std::size_t start = i == 0 ? 0 : m_rows[i - 1].nBaseEnd;
    return std::string_view(m_strTexts).substr(start, m_rows[i].nNameEnd - start);
}

std::string_view CHelpListing::BaseNameOf(std::size_t i) const
{
    const Row& row = m_rows[i];
    return std::string_view(m_strTexts).substr(row.nNameEnd, row.nBaseEnd - row.nNameEnd);
}

// Tells three cases apart: no value when the folder has no part in the listing, a state with
// bPresent false when the file is not there, and a state with size and time when it is.
std::optional<HelpFileState> CHelpListing::StateOf(const Row& row, int v, bool inSource) const
{
    if (!(inSource ? m_source : m_installed))
        return std::nullopt;
    HelpFileState state;
    // The shift binds tighter than &: a mask of 2 gives 0 for variant 0 and 1 for variant 1.
    state.bPresent = ((inSource ? row.inSource : row.inInstalled) >> v & 1u) != 0;
    if (state.bPresent) {
        const Facts& facts = inSource ? row.source[v] : row.installed[v];
        state.nSize = facts.nSize;
        state.modified = static_cast<std::time_t>(facts.modified);
    }
    return state;
}

// Keys and file names are not stored but made anew from the row. Variants that are not shown are
// left out, so files may hold a single item.
HelpListingEntry CHelpListing::GetEntry(std::size_t i) const
{
    const Row& row = m_rows[i];
    HelpListingEntry entry;
    entry.n = row.n;
    entry.strName = NameOf(i);
    const std::string base(BaseNameOf(i));
    for (int v = 0; v <= 1; ++v) {
        if ((row.shown >> v & 1u) == 0)
            continue;
        HelpListingFile file;
        file.key = MakeHelpKey(row.n, v);
        file.variant = v;
        file.strLabel = m_labels[v];
        file.strFile = MakeHelpFileName(base, v);
        file.source = StateOf(row, v, true);
        file.installed = StateOf(row, v, false);
        entry.files.push_back(std::move(file));
    }
    return entry;
}

std::string CHelpListing::DateText(const HelpFileState& state) const
{
    return m_timeTexts.Format(state.modified, state.nSize);
}

void CHelpListing::WriteState(CJsonWriter& json, const char* name, const std::optional<HelpFileState>& state,
    const std::optional<CHelpFolderIndex>& folder, const std::string& fileName) const
{
    json.Key(name);
    // The key is already written, so it needs a value here too. A missing file, by contrast, gets
    // an object with its path but without size and dates.
    if (!state || !folder) {
        json.Null();
        return;
    }
    json.BeginObject();
    json.Key("present");
    json.Bool(state->bPresent);
    json.Key("path");
    json.String(JoinPath(folder->GetFolder(), fileName));
    if (state->bPresent) {
        json.Key("size");
        json.Number(state->nSize);
        json.Key("modified");
        json.String(CHelpListing::IsoTime(state->modified));
        json.Key("dateText");
        json.String(DateText(*state));
    }
    json.EndObject();
}

std::size_t CHelpListing::CountPresent(bool inSource) const
{
    std::size_t count = 0;
    for (const Row& row : m_rows) {
        // The mask limits the count to files that are listed; a result of 3 adds two and a result
        // of 2 adds one.
        const unsigned present = (inSource ? row.inSource : row.inInstalled) & row.shown;
        count += (present & 1u) + (present >> 1 & 1u);
    }
    return count;
}

// Goes over the rows twice: the first pass finds the widest key, label and file name, and the
// second writes the lines padded to those widths.
void CHelpListing::WriteText(std::ostream& out) const
{
    std::string scratch;
    std::string name;
    char number[16];
    std::size_t keyWidth = 0;
    std::size_t labelWidth = 0;
    std::size_t fileWidth = 0;
    // With an empty base name only the variant's ending is left. Adding it to the base relies on
    // the variants differing in nothing but what follows the base.
    const std::string suffixes[2] = { MakeHelpFileName({}, 0), MakeHelpFileName({}, 1) };
    // Returns a reference to the one shared string, which the next call overwrites.
    const auto fileName = [&](std::size_t i, int v) -> const std::string& {
        name.assign(BaseNameOf(i));
        name += suffixes[v];
        return name;
    };
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        for (int v = 0; v <= 1; ++v) {
            if ((m_rows[i].shown >> v & 1u) == 0)
                continue;
            keyWidth = std::max(keyWidth, NumberText(MakeHelpKey(m_rows[i].n, v), number).size());
            labelWidth = std::max(labelWidth, Columns(SafeText(m_labels[v], scratch)));
            fileWidth = std::max(fileWidth, Columns(SafeText(fileName(i, v), scratch)));
        }
    }
    std::string line;
    const auto appendState = [&](const std::optional<HelpFileState>& state) {
        // The string from DateText lives until the end of the statement that appends it, so a view
        // into it holds long enough.
        if (state && state->bPresent)
            line += SafeText(DateText(*state), scratch);
        else
            line += '-';
    };
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        const Row& row = m_rows[i];
        line.clear();
        line += NumberText(row.n, number);
        line += "  ";
        line += SafeText(NameOf(i), scratch);
        line += '\n';
        for (int v = 0; v <= 1; ++v) {
            if ((row.shown >> v & 1u) == 0)
                continue;
            line += "    ";
            AppendPadded(line, NumberText(MakeHelpKey(row.n, v), number), keyWidth);
            line += "  ";
            AppendPadded(line, SafeText(m_labels[v], scratch), labelWidth);
            line += "  ";
            AppendPadded(line, SafeText(fileName(i, v), scratch), fileWidth);
            if (m_view == ListView::Catalogue) {
                line += "  source: ";
                appendState(StateOf(row, v, true));
                line += "  installed: ";
                appendState(StateOf(row, v, false));
            } else {
                line += "  ";
                appendState(StateOf(row, v, m_view == ListView::Source));
            }
            line += '\n';
        }
        out.write(line.data(), static_cast<std::streamsize>(line.size()));
    }
}

void CHelpListing::WriteJson(CJsonWriter& json) const
{
    json.BeginArray();
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        const HelpListingEntry entry = GetEntry(i);
        json.BeginObject();
        json.Key("entry");
        json.Number(entry.n);
        json.Key("key");
        json.Number(MakeHelpKey(entry.n, kGroupVariant));
        json.Key("name");
        json.String(entry.strName);
        json.Key("files");
        json.BeginArray();
        for (const HelpListingFile& file : entry.files) {
            json.BeginObject();
            json.Key("key");
            json.Number(file.key);
            json.Key("variant");
            json.Number(file.variant);
            json.Key("label");
            json.String(file.strLabel);
            json.Key("file");
            json.String(file.strFile);
            // A side that the view does not cover is left out altogether; null is for a side that
            // the view covers but that has no folder.
            if (m_view != ListView::Installed)
                WriteState(json, "source", file.source, m_source, file.strFile);
            if (m_view != ListView::Source)
                WriteState(json, "installed", file.installed, m_installed, file.strFile);
            json.EndObject();
        }
        json.EndArray();
        json.EndObject();
    }
    json.EndArray();
}

// Local time with its offset from UTC, or an empty string when the time cannot be converted.
std::string CHelpListing::IsoTime(std::time_t time)
{
    struct tm local
    {
    };
    if (!localtime_r(&time, &local))
        return {};
    // With a four-digit year the text has 24 characters, so 40 leave room; strftime returns 0 if
    // it does not fit.
    char text[40];
    if (std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S%z", &local) == 0)
        return {};
    // "+0100" becomes "+01:00".
    std::string iso = text;
    if (iso.size() >= 5)
        iso.insert(iso.size() - 2, ":");
    return iso;
}
