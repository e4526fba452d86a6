#pragma once

// The tables of a database to be written as a Jet 4 (Access 2000) file: plain records
// that the description parser fills and the writer reads.

#include <cstdint>
#include <string>
#include <vector>

namespace jet4 {

enum class ColumnType {
    Bool,
    Byte,
    Integer, // 16-bit
    LongInteger, // 32-bit
    Currency,
    Single,
    Double,
    DateTime,
    Text, // up to 255 characters
    Memo,
    Ole, // only NULL values; the catalogue's property column
};

struct Column
{
    std::string strName;
    ColumnType type = ColumnType::LongInteger;
    int nLength = 0; // Text: characters (1..255)
    bool bCompressed = true; // Text, Memo: Jet's "Unicode compression"
};

// One value as written in the description; the writer converts it by its column's type.
struct Value
{
    enum class Kind { Null, Number, String, Word };
    Kind kind = Kind::Null;
    std::string strText; // the literal (Number, Word) or the decoded UTF-8 text (String)

    static Value Null() { return {}; }
    static Value Number(std::string literal) { return { Kind::Number, std::move(literal) }; }
    static Value String(std::string text) { return { Kind::String, std::move(text) }; }
    static Value Word(std::string word) { return { Kind::Word, std::move(word) }; }
};

struct Table
{
    std::string strName;
    std::vector<Column> columns;
    std::vector<std::vector<Value>> rows;
};

struct Database
{
    std::vector<Table> tables;
    // A memo whose stored form has at most this many bytes stays in its row when the row
    // has room; longer ones go to long-value pages.
    int nMemoInlineLimit = 1024;
    // Creation date written into the header and the catalogue (days since 1899-12-30);
    // fixed so that the same description always gives the same file.
    double dCreated = 45292.0; // 2024-01-01
};

} // namespace jet4
