#include "core/data/CTextCatalogue.h"

#include <cstdlib>

// Placeholder until the database engine lands: every lookup is empty, as with a
// database that cannot be opened.
CTextCatalogue::CTextCatalogue(CADODatabase& database, int language)
    : m_database(database)
    , m_nLanguage(language)
{
}

std::string CTextCatalogue::GetLocalizedText(int, int) const
{
    return {};
}

std::string CTextCatalogue::GetCommonText(int number) const
{
    return GetLocalizedText(1, number);
}

std::string CTextCatalogue::GetConstText(int number) const
{
    return GetLocalizedText(9, number);
}

std::string CTextCatalogue::GetSystemText(int, int) const
{
    return {};
}

int CTextCatalogue::GetSystemValue(int number) const
{
    return std::atoi(GetSystemText(number, 1).c_str());
}
