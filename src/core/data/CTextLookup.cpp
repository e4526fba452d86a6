/*
 * Looks up texts by building one SELECT per query, running them in batches and reading one field
 * from each result. GetTexts does the work: QueryText picks the table, CADORecordset::OpenAll runs
 * the batch, and ReadText chooses the field. The single lookups are batches of one that drop the
 * failure report, so a failed lookup looks like an empty text there.
 */
#include "core/data/CTextLookup.h"

#include "core/data/CADODatabase.h"
#include "core/data/CADORecordset.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <limits>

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

// Lookups per batch: enough to make the round trip negligible, few enough that the
// results of a batch take little memory.
constexpr std::size_t kBatchSize = 512;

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

// Answers keep the order of the queries. With 1000 queries the batches cover 0 to 511 and 512 to
// 999.
std::vector<CTextLookup::Answer> CTextLookup::GetTexts(const std::vector<Query>& queries) const
{
    std::vector<Answer> answers(queries.size());
    for (std::size_t nFirst = 0; nFirst < queries.size(); nFirst += kBatchSize) {
        const std::size_t nEnd = std::min(queries.size(), nFirst + kBatchSize);
        std::vector<std::string> texts;
        std::vector<std::size_t> asked;
        for (std::size_t i = nFirst; i < nEnd; ++i) {
            std::string text = QueryText(queries[i]);
            // An unknown category has no table, so its answer stays empty without a failure. Since
            // such gaps shift positions, asked keeps the query index for each text sent.
            if (text.empty())
                continue;
            texts.push_back(std::move(text));
            asked.push_back(i);
        }
        auto recordsets = CADORecordset::OpenAll(m_database, texts);
        for (std::size_t k = 0; k < asked.size(); ++k) {
            CADORecordset& recordset = *recordsets[k];
            Answer& answer = answers[asked[k]];
            if (recordset.IsOpen()) {
                answer.strText = ReadText(queries[asked[k]], recordset);
            } else {
                answer.failure = recordset.GetLastErrorString();
                NoteFailure(*answer.failure);
            }
        }
    }
    return answers;
}

std::string CTextLookup::QueryText(const Query& query)
{
    if (query.nCategory == 0)
        return Format("SELECT * FROM [%s] WHERE ID = %d ORDER BY ID", "T7SYS", query.nNumber);
    const char* prefix = GetCategoryPrefix(query.nCategory);
    // Category 9 and number 5 give SELECT * FROM [constSTR] WHERE ID = 5 ORDER BY ID.
    return prefix ? Format("SELECT * FROM [%sSTR] WHERE ID = %d ORDER BY ID", prefix, query.nNumber) : std::string();
}

std::string CTextLookup::ReadText(const Query& query, CADORecordset& recordset) const
{
    std::string text;
    if (query.nCategory == 0) {
        if (recordset.GetRecordCount() != 0)
            text = recordset.GetFieldText(ToPosition(query.nField));
    } else if (recordset.GetRecordCount() != 0) {
        // Language 0 reads position 2, language 1 position 3; an empty text falls back to position
        // 2. Adding in long long avoids int overflow before the range check.
        text = recordset.GetFieldText(ToPosition(static_cast<long long>(m_nLanguage) + 2));
        if (text.empty())
            text = recordset.GetFieldText(2);
    } else {
        // The prefix can't be null here, because GetTexts reads only queries for which QueryText
        // found a table.
        text = Format("NOT FOUND [%s] %d", GetCategoryPrefix(query.nCategory), query.nNumber);
    }
    recordset.Close();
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
