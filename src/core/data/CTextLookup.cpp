#include "core/data/CTextLookup.h"

#include "core/data/CADODatabase.h"
#include "core/data/CADORecordset.h"

#include <cstdio>
#include <cstdlib>
#include <limits>

namespace {

std::string Format(const char* format, const char* text, int number)
{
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

} // namespace

CTextLookup::CTextLookup(CADODatabase& database, int language)
    : m_database(database)
    , m_nLanguage(language)
{
}

const char* CTextLookup::GetCategoryPrefix(int category)
{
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

std::string CTextLookup::GetLocalizedText(int category, int number) const
{
    const char* prefix = GetCategoryPrefix(category);
    if (!prefix)
        return {};
    CADORecordset recordset(m_database);
    if (!recordset.Open(Format("SELECT * FROM [%sSTR] WHERE ID = %d ORDER BY ID", prefix, number))) {
        NoteFailure(recordset.GetLastErrorString());
        return {};
    }
    std::string text;
    if (recordset.GetRecordCount() != 0) {
        text = recordset.GetFieldText(ToPosition(static_cast<long long>(m_nLanguage) + 2));
        if (text.empty())
            text = recordset.GetFieldText(2);
    } else {
        text = Format("NOT FOUND [%s] %d", prefix, number);
    }
    recordset.Close();
    return text;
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
    CADORecordset recordset(m_database);
    if (!recordset.Open(Format("SELECT * FROM [%s] WHERE ID = %d ORDER BY ID", "T7SYS", number))) {
        NoteFailure(recordset.GetLastErrorString());
        return {};
    }
    std::string text;
    if (recordset.GetRecordCount() != 0)
        text = recordset.GetFieldText(ToPosition(field));
    recordset.Close();
    return text;
}

int CTextLookup::GetSystemValue(int number) const
{
    return std::atoi(GetSystemText(number, 1).c_str());
}
