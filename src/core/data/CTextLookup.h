#pragma once

// Texts by category and number in the configured language, and the values of the
// system table, each looked up afresh in the suite's database (no caching: a change of
// the database shows at the next lookup). Text tables are named by the category's
// prefix and "STR", keyed by the column ID and read by position: position 2 holds the
// text in language 0 and is the fallback, position 2 + L the text in language L.

#include <string>

class CADODatabase;

class CTextLookup final
{
public:
    CTextLookup(CADODatabase& database, int language);

    // Category 1 to 16 (see the prefix table); empty for any other category, when the
    // database cannot answer, and "NOT FOUND [<prefix>] <number>" when the row is missing.
    std::string GetLocalizedText(int category, int number) const;
    std::string GetCommonText(int number) const;
    std::string GetConstText(int number) const;
    // Field 1 or 2 of the row of table T7SYS; empty when missing.
    std::string GetSystemText(int number, int field) const;
    // Field 1 as the C library's atoi reads it; 0 when missing.
    int GetSystemValue(int number) const;

    // The table prefix of a category, or nullptr outside 1 to 16.
    static const char* GetCategoryPrefix(int category);

    // Lookups the database could not answer (a file cut short or gone while it is used),
    // counted from the start, and the database's report of the last one. A caller that
    // walks many values compares the count before and after, to tell a missing value
    // from a broken database.
    unsigned GetFailedLookups() const { return m_nFailedLookups; }
    const std::string& GetLastFailure() const { return m_strLastFailure; }

private:
    void NoteFailure(const std::string& report) const;

    CADODatabase& m_database;
    int m_nLanguage;
    mutable unsigned m_nFailedLookups = 0;
    mutable std::string m_strLastFailure;
};
