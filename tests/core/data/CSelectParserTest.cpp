/*
 * Checks how SELECT text becomes a SelectStatement, without opening a database. Tables of
 * statements are run through Parse or ParseWithParameter, and the filled statement, the error or
 * the marker's position is compared with the row's expectation. The accepted spellings come first,
 * then the refusals with their exact messages, and last the statements holding a question mark,
 * which go through both entry points because the two must treat the marker differently.
 */
#include "core/data/CSelectParser.h"

#include "core/data/OleDbCodes.h"

#include <gtest/gtest.h>

namespace {

struct Accepted
{
    const char* text;
    const char* table;
    // Expected names stand without brackets and in the statement's own letter case: "[Order ID]"
    // gives "Order ID", and "commonstr" stays in lower case.
    const char* whereColumn; // nullptr: no WHERE
    // Compared only when whereColumn is set; the 0 in rows without a WHERE is filler.
    std::int64_t nValue;
    const char* orderColumn; // nullptr: no ORDER BY
    // Compared for each case, so a statement without ORDER BY must leave it false, just as ASC
    // does.
    bool bDescending;
};

TEST(CSelectParserTest, AcceptsTheStatementFormInItsSpellings)
{
    // 2147483648 is one more than a signed 32-bit integer can hold, so that case shows the value
    // is kept in 64 bits. The same case has no spaces at all: brackets, the star and the equals
    // sign must separate the words by themselves.
    const Accepted cases[] = {
        { "SELECT * FROM [CommonSTR] WHERE ID = 19000 ORDER BY ID", "CommonSTR", "ID", 19000, "ID", false },
        { "select * from commonstr where id=5", "commonstr", "id", 5, nullptr, false },
        { "SeLeCt\t*\nFrOm T7SYS", "T7SYS", nullptr, 0, nullptr, false },
        { "SELECT * FROM [Order Details] WHERE [Order ID] = -3 ORDER BY [Unit Price] DESC;", "Order Details",
            "Order ID", -3, "Unit Price", true },
        { "SELECT * FROM T ORDER BY X ASC", "T", nullptr, 0, "X", false },
        { "SELECT * FROM T WHERE X = +7 ;  ", "T", "X", 7, nullptr, false },
        { "SELECT*FROM[T]WHERE[X]=2147483648", "T", "X", 2147483648LL, nullptr, false },
        { "SELECT * FROM Größe WHERE ID = 1", "Größe", "ID", 1, nullptr, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        SelectStatement statement;
        EngineError error;
        // A refused statement ends the whole test here, since the fields checked below mean
        // something only after a successful parse.
        ASSERT_TRUE(CSelectParser::Parse(c.text, statement, error)) << error.description.value_or("");
        EXPECT_EQ(statement.strTable, c.table);
        EXPECT_EQ(statement.whereColumn.has_value(), c.whereColumn != nullptr);
        if (c.whereColumn) {
            EXPECT_EQ(*statement.whereColumn, c.whereColumn);
            EXPECT_EQ(statement.nWhereValue, c.nValue);
        }
        EXPECT_EQ(statement.orderColumn.has_value(), c.orderColumn != nullptr);
        if (c.orderColumn) {
            EXPECT_EQ(*statement.orderColumn, c.orderColumn);
        }
        EXPECT_EQ(statement.bDescending, c.bDescending);
    }
}

struct Refused
{
    const char* text;
    // Compared in full, so it also pins down where parsing stopped. "ID = 1 AND X = 2" is a
    // complete statement up to the 1, so the rest counts as characters after the end, while "ID >
    // 5" breaks inside the WHERE clause. The twenty nines exceed 64 bits and must be refused, not
    // wrapped or clamped.
    const char* description;
};

TEST(CSelectParserTest, RefusesEveryOtherStatementWithASyntaxError)
{
    const Refused cases[] = {
        { "", "Invalid SQL statement; expected 'DELETE', 'INSERT', 'PROCEDURE', 'SELECT', or 'UPDATE'." },
        { "DELETE FROM T", "Invalid SQL statement; expected 'DELETE', 'INSERT', 'PROCEDURE', 'SELECT', or 'UPDATE'." },
        { "SELECT ID FROM T", "Only SELECT * statements are supported." },
        { "SELECT * T",
            "The SELECT statement includes a reserved word or an argument name that is misspelled or "
            "missing, or the punctuation is incorrect." },
        { "SELECT * FROM", "Syntax error in FROM clause." },
        { "SELECT * FROM []", "Syntax error in FROM clause." },
        { "SELECT * FROM [T", "Syntax error in FROM clause." },
        { "SELECT * FROM WHERE", "Syntax error in FROM clause." },
        { "SELECT * FROM T WHERE ID = 'x'", "Syntax error in WHERE clause." },
        { "SELECT * FROM T WHERE ID > 5", "Syntax error in WHERE clause." },
        { "SELECT * FROM T WHERE ID = 1.5", "Syntax error in WHERE clause." },
        { "SELECT * FROM T WHERE ID = 99999999999999999999", "Syntax error in WHERE clause." },
        { "SELECT * FROM T WHERE ID = 1 AND X = 2", "Characters found after end of SQL statement." },
        { "SELECT * FROM T ORDER ID", "Syntax error in ORDER BY clause." },
        { "SELECT * FROM T ORDER BY", "Syntax error in ORDER BY clause." },
        { "SELECT * FROM T; DROP TABLE T", "Characters found after end of SQL statement." },
        { "SELECT * FROM T, U", "Characters found after end of SQL statement." },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        SelectStatement statement;
        // Fresh for each case, so a message left by the previous statement cannot satisfy the
        // checks.
        EngineError error;
        EXPECT_FALSE(CSelectParser::Parse(c.text, statement, error));
        EXPECT_EQ(error.dwCode, oledb::DB_E_ERRORSINCOMMAND);
        EXPECT_EQ(error.source.value_or(""), "Microsoft JET Database Engine");
        EXPECT_EQ(error.description.value_or(""), c.description);
    }
}

struct Marked
{
    const char* text;
    // Zero-based offset into text: in "select * from t where id=?" the equals sign is at 24 and
    // the marker at 25.
    std::size_t nMarker; // npos: the text has none
};

TEST(CSelectParserTest, AParameterMarkerStandsForTheNumberOfAStatementRunForManyValues)
{
    const Marked cases[] = {
        { "SELECT * FROM [T7SYS] WHERE ID = ? ORDER BY ID", 33 },
        { "select * from t where id=?", 25 },
        { "SELECT * FROM T WHERE [My ID] =\t?;", 32 },
        { "SELECT * FROM T WHERE ID = 5", std::string::npos },
        { "SELECT * FROM T", std::string::npos },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        SelectStatement statement;
        EngineError error;
        // No case expects 0, so a parser that left this unset would be noticed, also where npos is
        // due.
        std::size_t nMarker = 0;
        ASSERT_TRUE(CSelectParser::ParseWithParameter(c.text, statement, nMarker, error))
            << error.description.value_or("");
        EXPECT_EQ(nMarker, c.nMarker);
        if (c.nMarker != std::string::npos) {
            // Checks the offsets in the table themselves against the text.
            EXPECT_EQ(std::string(c.text).substr(nMarker, 1), "?");
            EXPECT_TRUE(statement.whereColumn.has_value());
        }

        // Run without a value, a statement with a marker fails as Jet fails it.
        SelectStatement alone;
        // A sentinel: the refused parse must leave the caller's statement as it was.
        alone.strTable = "untouched";
        const bool bParsed = CSelectParser::Parse(c.text, alone, error);
        EXPECT_EQ(bParsed, c.nMarker == std::string::npos);
        if (!bParsed) {
            EXPECT_EQ(error.dwCode, oledb::DB_E_PARAMNOTOPTIONAL);
            EXPECT_EQ(error.description.value_or(""), "No value given for one or more required parameters.");
            EXPECT_EQ(alone.strTable, "untouched");
        }
    }

    // Anywhere but in place of the number, a marker is a syntax error.
    for (const char* text : { "SELECT * FROM ? WHERE ID = 1", "SELECT * FROM T WHERE ? = 1",
             "SELECT * FROM T WHERE ID = -?", "SELECT * FROM T WHERE ID = ? ?", "SELECT * FROM T ORDER BY ?" }) {
        SCOPED_TRACE(text);
        SelectStatement statement;
        EngineError error;
        std::size_t nMarker = 0;
        // A sign before the marker or a second marker after it is refused too, with the syntax
        // error code and not the one for a missing parameter value.
        EXPECT_FALSE(CSelectParser::ParseWithParameter(text, statement, nMarker, error));
        EXPECT_EQ(error.dwCode, oledb::DB_E_ERRORSINCOMMAND);
    }
}

} // namespace
