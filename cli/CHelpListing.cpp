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
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// Variant labels of the const texts.
constexpr int kVariantLabel0 = 10100;
// Entries whose lookups go to the database together: few batches, so that the threads and
// the database's helper seldom wait for each other.
constexpr long long kWalkBatch = 2048;
constexpr std::size_t kBatchesAhead = 2;

// Characters on the screen: UTF-8 continuation bytes take no column.
std::size_t Columns(const std::string& text)
{
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

std::string Padded(const std::string& text, std::size_t width)
{
    const std::size_t columns = Columns(text);
    return columns >= width ? text : text + std::string(width - columns, ' ');
}

} // namespace

CHelpListing::CHelpListing(const CTextLookup& texts, const CHelpCatalogue& catalogue, ListView view,
    const std::string& sourceFolder, const std::string& installedFolder, const std::atomic<bool>* stop)
    : m_view(view)
{
    const std::string labels[2] = { texts.GetConstText(kVariantLabel0), texts.GetConstText(kVariantLabel0 + 1) };
    if (view != ListView::Installed && !sourceFolder.empty())
        m_source.emplace(sourceFolder);
    if (view != ListView::Source)
        m_installed.emplace(installedFolder);
    // 64-bit counter: a last entry of INT_MAX must not overflow the loop.
    const long long first = catalogue.GetFirstEntry();
    const long long last = CHelpCatalogue::GetLastWalked(first, catalogue.GetLastEntry());
    // The catalogue view holds every entry: room for all at once, not grown step by step.
    if (view == ListView::Catalogue && last >= first)
        m_entries.reserve(static_cast<std::size_t>(last - first + 1));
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
        long long first = 0;
        std::vector<CHelpCatalogue::EntryTexts> texts;
    };
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<Asked> asked;
    bool allAsked = false;
    bool quit = false; // the listing ended early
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
            const long long batchLast = std::min(last, next + kWalkBatch - 1);
            next = batchLast + 1;
            batch.texts = catalogue.GetHelpEntries(batch.first, batchLast);
            failed = std::any_of(
                batch.texts.begin(), batch.texts.end(), [](const auto& texts) { return texts.failure.has_value(); });
            std::vector<std::string> fileNames = CHelpCatalogue::HelpFileNamesOf(batch.texts);
            if (m_source)
                probe.Ask(*m_source, fileNames);
            if (m_installed)
                probe.Ask(*m_installed, std::move(fileNames));
            const std::lock_guard<std::mutex> lock(mutex);
            asked.push_back(std::move(batch));
            changed.notify_all();
        }
        const std::lock_guard<std::mutex> lock(mutex);
        allAsked = true;
        changed.notify_all();
    });
    while (!stopped() && m_strDatabaseFailure.empty()) {
        Asked batch;
        {
            std::unique_lock<std::mutex> lock(mutex);
            changed.wait(lock, [&] { return !asked.empty() || allAsked; });
            if (asked.empty())
                break;
            batch = std::move(asked.front());
            asked.pop_front();
            changed.notify_all();
        }
        const Found found { m_source ? probe.Take() : CHelpFileProbe::Statuses {},
            m_installed ? probe.Take() : CHelpFileProbe::Statuses {} };
        for (std::size_t i = 0; i < batch.texts.size() && !stopped(); ++i) {
            // A database that breaks on the way answers every lookup with nothing: that is
            // no listing of empty names.
            if (batch.texts[i].failure) {
                m_strDatabaseFailure = *batch.texts[i].failure;
                break;
            }
            AddEntry(static_cast<int>(batch.first + static_cast<long long>(i)), batch.texts[i], labels, found, i);
        }
    }
    {
        const std::lock_guard<std::mutex> lock(mutex);
        quit = true;
        changed.notify_all();
    }
    asking.join();
}

void CHelpListing::AddEntry(
    int n, CHelpCatalogue::EntryTexts& texts, const std::string (&labels)[2], const Found& found, std::size_t index)
{
    HelpListingEntry item;
    item.n = n;
    item.strName = std::move(texts.strName);
    item.files.reserve(2);
    for (int v = 0; v <= 1; ++v) {
        HelpListingFile file;
        file.key = MakeHelpKey(n, v);
        file.variant = v;
        file.strLabel = labels[v];
        // One lookup of the base name serves both variants and both folders.
        file.strFile = MakeHelpFileName(texts.strBaseName, v);
        const std::size_t k = 2 * index + static_cast<std::size_t>(v);
        if (m_source)
            file.source = StateOf(found.source[k]);
        if (m_installed)
            file.installed = StateOf(found.installed[k]);
        const bool shown = m_view == ListView::Catalogue
            || (m_view == ListView::Source && file.source && file.source->bPresent)
            || (m_view == ListView::Installed && file.installed && file.installed->bPresent);
        if (shown)
            item.files.push_back(std::move(file));
    }
    if (!item.files.empty())
        m_entries.push_back(std::move(item));
}

HelpFileState CHelpListing::StateOf(const std::optional<platform::FileStatus>& status)
{
    HelpFileState state;
    // The look that finds the file readable gives the figures as well.
    state.bPresent = status.has_value();
    if (state.bPresent) {
        state.nSize = status->size;
        state.modified = static_cast<std::time_t>(status->modifiedSeconds);
    }
    return state;
}

std::string CHelpListing::DateText(const HelpFileState& state) const
{
    return m_timeTexts.Format(state.modified, state.nSize);
}

void CHelpListing::WriteState(CJsonWriter& json, const char* name, const std::optional<HelpFileState>& state,
    const std::optional<CHelpFolderIndex>& folder, const std::string& fileName) const
{
    json.Key(name);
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
    for (const HelpListingEntry& entry : m_entries) {
        for (const HelpListingFile& file : entry.files) {
            const auto& state = inSource ? file.source : file.installed;
            if (state && state->bPresent)
                ++count;
        }
    }
    return count;
}

void CHelpListing::WriteText(std::ostream& out) const
{
    std::size_t keyWidth = 0;
    std::size_t labelWidth = 0;
    std::size_t fileWidth = 0;
    for (const HelpListingEntry& entry : m_entries) {
        for (const HelpListingFile& file : entry.files) {
            keyWidth = std::max(keyWidth, std::to_string(file.key).size());
            labelWidth = std::max(labelWidth, Columns(TerminalSafe(file.strLabel)));
            fileWidth = std::max(fileWidth, Columns(TerminalSafe(file.strFile)));
        }
    }
    auto stateText = [this](const std::optional<HelpFileState>& state) {
        return state && state->bPresent ? TerminalSafe(DateText(*state)) : std::string("-");
    };
    for (const HelpListingEntry& entry : m_entries) {
        out << entry.n << "  " << TerminalSafe(entry.strName) << '\n';
        for (const HelpListingFile& file : entry.files) {
            std::string line = "    " + Padded(std::to_string(file.key), keyWidth) + "  "
                + Padded(TerminalSafe(file.strLabel), labelWidth) + "  "
                + Padded(TerminalSafe(file.strFile), fileWidth);
            if (m_view == ListView::Catalogue) {
                line += "  source: " + stateText(file.source) + "  installed: " + stateText(file.installed);
            } else {
                line += "  " + stateText(m_view == ListView::Source ? file.source : file.installed);
            }
            out << line << '\n';
        }
    }
}

void CHelpListing::WriteJson(CJsonWriter& json) const
{
    json.BeginArray();
    for (const HelpListingEntry& entry : m_entries) {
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

std::string CHelpListing::IsoTime(std::time_t time)
{
    struct tm local
    {
    };
    if (!localtime_r(&time, &local))
        return {};
    char text[40];
    if (std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S%z", &local) == 0)
        return {};
    // "+0100" becomes "+01:00".
    std::string iso = text;
    if (iso.size() >= 5)
        iso.insert(iso.size() - 2, ":");
    return iso;
}
