#pragma once

// Texts by category and number in the configured language, and the values of the
// system table, each looked up afresh in the suite's database (no caching: a change of
// the database shows at the next lookup). Text tables are named by the category's
// prefix and "STR", keyed by the column ID and read by position: position 2 holds the
// text in language 0 and is the fallback, position 2 + L the text in language L.
//
// A pass that needs many texts asks for them together (GetTexts): the lookups reach the
// database in batches, one statement per run of lookups of one table with the numbers
// bound, which saves the helper process a round trip, a parse and a look at the file per
// lookup; each batch still reads the database as it is when its turn comes.

#include <optional>
#include <string>
#include <vector>

class CADODatabase;
class CADORecordset;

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

    // One lookup of a batch: a localized text, or a field of a row of the system table.
    struct Query
    {
        int nCategory = 0; // 0: the system table
        int nNumber = 0;
        int nField = 0; // of the system row
        static Query Localized(int category, int number) { return { category, number, 0 }; }
        static Query System(int number, int field) { return { 0, number, field }; }
    };
    struct Answer
    {
        std::string strText; // as the lookup alone gives it
        std::optional<std::string> failure; // the database's report when it could not answer
    };
    // The answers in the order of the queries; failures are counted as the single lookups
    // count them.
    std::vector<Answer> GetTexts(const std::vector<Query>& queries) const;

    // The table prefix of a category, or nullptr outside 1 to 16.
    static const char* GetCategoryPrefix(int category);

    // Lookups the database could not answer (a file cut short or gone while it is used),
    // counted from the start, and the database's report of the last one. A caller that
    // walks many values compares the count before and after, to tell a missing value
    // from a broken database.
    unsigned GetFailedLookups() const { return m_nFailedLookups; }
    const std::string& GetLastFailure() const { return m_strLastFailure; }

private:
    // The query of a category's lookups, the number a parameter; empty for a category
    // without a table.
    static std::string QueryText(int category);
    // The text of an opened lookup.
    std::string ReadText(const Query& query, CADORecordset& recordset) const;
    void NoteFailure(const std::string& report) const;

    CADODatabase& m_database;
    int m_nLanguage;
    mutable unsigned m_nFailedLookups = 0;
    mutable std::string m_strLastFailure;
};
