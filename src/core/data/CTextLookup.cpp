#include "core/data/CTextLookup.h"

#include "core/data/CADODatabase.h"
#include "core/data/CADORecordset.h"
#include "core/data/EngineProtocol.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <unordered_map>

namespace {

std::string Format(const char* format, const char* text, int number)
{
    // Longer results are cut to 127 characters. The format must take a string first and an integer
    // second.
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, format, text, number);
    return buffer;
}

// Field positions are 16-bit; a language beyond them reads nothing.
std::int16_t ToPosition(long long position)
{
    if (position < 0 || position > std::numeric_limits<std::int16_t>::max())
        return -1;
    return static_cast<std::int16_t>(position);
}

// Lookups per batch: enough to make the round trips (and the waits of the threads and the
// helper for each other, long on a busy machine) negligible, few enough that the results
// of a batch take little memory; a walk's name and base name make one statement of the
// helper's most per request.
constexpr std::size_t kBatchSize = 2 * engineipc::kMaxBatch;

} // namespace

CTextLookup::CTextLookup(CADODatabase& database, int language)
    : m_database(database)
    , m_nLanguage(language)
{
}

const char* CTextLookup::GetCategoryPrefix(int category)
{
    // The position is the category number less one: 1 is Common, 9 is const, 16 is WIZ. Reordering
    // the entries would send lookups to other tables.
    static const char* const kPrefixes[] = { "Common", "TrvtTyp", "Error", "Tree", "dw", "str", "dbl", "awl", "const",
        "T7ERROR", "sbar", "obj", "VBERROR", "BTN", "BdmErr", "WIZ" };
    if (category < 1 || category > 16)
        return nullptr;
    return kPrefixes[category - 1];
}

void CTextLookup::NoteFailure(const std::string& report) const
{
    ++m_nFailedLookups;
    m_strLastFailure = report;
}

std::vector<CTextLookup::Answer> CTextLookup::GetTexts(const std::vector<Query>& queries) const
{
    std::vector<Answer> answers(queries.size());
    CADORecordset recordset(m_database);
    std::vector<std::int64_t> numbers;
    // Per number, the queries that ask for it, in their order: the first, each one's next
    // (kNone ends), and the last for appending; flat lists, none allocated per number.
    constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    std::vector<std::size_t> firstAsker;
    std::vector<std::size_t> lastAsker;
    std::vector<std::size_t> nextAsker(queries.size(), kNone);
    std::unordered_map<int, std::size_t> numberIndex;
    numberIndex.reserve(std::min(queries.size(), kBatchSize));
    for (std::size_t nFirst = 0; nFirst < queries.size();) {
        // A run of queries of one table is one statement with its numbers bound; a number
        // asked for twice in a run (an entry's name and base name) is read once.
        const int category = queries[nFirst].nCategory;
        const std::size_t nEnd = std::min(queries.size(), nFirst + kBatchSize);
        std::size_t nLast = nFirst;
        numbers.clear();
        firstAsker.clear();
        lastAsker.clear();
        numberIndex.clear();
        for (; nLast < nEnd && queries[nLast].nCategory == category; ++nLast) {
            const auto [it, bNew] = numberIndex.emplace(queries[nLast].nNumber, numbers.size());
            if (bNew) {
                numbers.push_back(queries[nLast].nNumber);
                firstAsker.push_back(nLast);
                lastAsker.push_back(nLast);
            } else {
                nextAsker[lastAsker[it->second]] = nLast;
                lastAsker[it->second] = nLast;
            }
        }
        const std::string text = QueryText(category);
        if (!text.empty()) {
            recordset.OpenEach(text, numbers, [&](std::size_t k) {
                for (std::size_t i = firstAsker[k]; i != kNone; i = nextAsker[i]) {
                    if (recordset.IsOpen()) {
                        answers[i].strText = ReadText(queries[i], recordset);
                    } else {
                        answers[i].failure = recordset.GetLastErrorString();
                        NoteFailure(*answers[i].failure);
                    }
                }
            });
        }
        nFirst = nLast;
    }
    return answers;
}

std::string CTextLookup::QueryText(int category)
{
    if (category == 0)
        return "SELECT * FROM [T7SYS] WHERE ID = ? ORDER BY ID";
    const char* prefix = GetCategoryPrefix(category);
    return prefix ? std::string("SELECT * FROM [") + prefix + "STR] WHERE ID = ? ORDER BY ID" : std::string();
}

std::string CTextLookup::ReadText(const Query& query, CADORecordset& recordset) const
{
    std::string text;
    if (query.nCategory == 0) {
        if (recordset.GetRecordCount() != 0)
            text = recordset.GetFieldText(ToPosition(query.nField));
    } else if (recordset.GetRecordCount() != 0) {
        text = recordset.GetFieldText(ToPosition(static_cast<long long>(m_nLanguage) + 2));
        if (text.empty())
            text = recordset.GetFieldText(2);
    } else {
        text = Format("NOT FOUND [%s] %d", GetCategoryPrefix(query.nCategory), query.nNumber);
    }
    return text;
}

std::string CTextLookup::GetLocalizedText(int category, int number) const
{
    return GetTexts({ Query::Localized(category, number) }).front().strText;
}

std::string CTextLookup::GetCommonText(int number) const
{
    return GetLocalizedText(1, number);
}

std::string CTextLookup::GetConstText(int number) const
{
    return GetLocalizedText(9, number);
}

std::string CTextLookup::GetSystemText(int number, int field) const
{
    return GetTexts({ Query::System(number, field) }).front().strText;
}

int CTextLookup::GetSystemValue(int number) const
{
    // An empty or non-numeric text gives 0, so a failed lookup can't be told from a stored 0.
    return std::atoi(GetSystemText(number, 1).c_str());
}
