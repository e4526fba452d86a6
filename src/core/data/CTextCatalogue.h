#pragma once

// Texts by category and number in the configured language, and the values of the
// system table, each looked up afresh in the suite's database.

#include <string>

class CADODatabase;

class CTextCatalogue final
{
public:
    CTextCatalogue(CADODatabase& database, int language);

    std::string GetLocalizedText(int category, int number) const;
    std::string GetCommonText(int number) const;
    std::string GetConstText(int number) const;
    std::string GetSystemText(int number, int field) const;
    int GetSystemValue(int number) const;

private:
    CADODatabase& m_database;
    int m_nLanguage;
};
