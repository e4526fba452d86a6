/*
 * Turns the text description into a Database in a single pass. Lexer cuts the text into tokens,
 * and Parser looks one token ahead and picks a statement method by the first word of each line.
 * Columns and rows belong to the table declared last, so a table comes first, then its columns,
 * then its rows. Mistakes travel as ParseError up to CJet4DescriptionParser::Parse, which turns
 * them into the error message and hands over the result only when the whole text was read.
 */
#include "CJet4DescriptionParser.h"

#include "core/text/Ascii.h"
#include "core/text/Utf8.h"

#include <cctype>
#include <cstdlib>
#include <map>
#include <stdexcept>

namespace jet4 {

namespace {

// A default token is of kind End, which Next relies on when the text runs out. Strings and
// bracketed names arrive without their delimiters and with escapes already resolved.
struct Token
{
    enum class Kind { Word, Number, String, Bracketed, Comma, Newline, End };
    Kind kind = Kind::End;
    std::string text;
    // The line the token starts on; a Newline token carries the line it ends.
    int nLine = 0;
};

// A type of its own, so that Parse turns mistakes in the text into a message while other
// exceptions, such as a failed allocation, pass through.
class ParseError : public std::runtime_error
{
public:
    ParseError(int nLine, const std::string& message)
        : std::runtime_error("line " + std::to_string(nLine) + ": " + message)
    {
    }
};

class Lexer
{
public:
    explicit Lexer(const std::string& text)
        : m_text(text)
    {
    }

    // Picks the kind of token by its first character and leaves m_pos just behind it. At the end
    // of the text it returns End however often it is called.
    Token Next()
    {
        SkipBlanksAndComments();
        Token token;
        token.nLine = m_nLine;
        if (m_pos >= m_text.size())
            return token;
        const char c = m_text[m_pos];
        if (c == '\n') {
            ++m_pos;
            ++m_nLine;
            token.kind = Token::Kind::Newline;
        } else if (c == ',') {
            ++m_pos;
            token.kind = Token::Kind::Comma;
        } else if (c == '"') {
            token.kind = Token::Kind::String;
            token.text = ReadString();
        } else if (c == '[') {
            const auto end = m_text.find(']', m_pos);
            const auto eol = m_text.find('\n', m_pos);
            // Without a further newline eol is npos, the largest value, so a bracket found on the
            // last line still passes. A name has no escapes and ends at the first ']'.
            if (end == std::string::npos || end > eol)
                throw ParseError(m_nLine, "unterminated [name]");
            token.kind = Token::Kind::Bracketed;
            token.text = m_text.substr(m_pos + 1, end - m_pos - 1);
            m_pos = end + 1;
        } else if (c == '-' || c == '+' || c == '.' || std::isdigit(static_cast<unsigned char>(c))) {
            // Deliberately loose: "1e-5" and "12abc" each become one token. Whether the literal is
            // a proper number is decided where it is converted, by ParseSmallInteger or by the
            // writer.
            token.kind = Token::Kind::Number;
            token.text = ReadWhile([](char ch) {
                return std::isalnum(static_cast<unsigned char>(ch)) || ch == '.' || ch == '-' || ch == '+';
            });
        } else if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
            token.kind = Token::Kind::Word;
            // The '-' inside a word keeps "memo-inline-limit" in one piece; at the start of a
            // token it would begin a number.
            token.text = ReadWhile([](char ch) {
                return std::isalnum(static_cast<unsigned char>(ch)) || ch == '_' || ch == '-' || ch == '$';
            });
        } else {
            throw ParseError(m_nLine, std::string("unexpected character '") + c + "'");
        }
        return token;
    }

private:
    // Stops in front of a newline, even after a comment, because the newline is a token that ends
    // the statement. A '#' inside quotes does not get here, since ReadString consumes the whole
    // string.
    void SkipBlanksAndComments()
    {
        while (m_pos < m_text.size()) {
            const char c = m_text[m_pos];
            if (c == ' ' || c == '\t' || c == '\r') {
                ++m_pos;
            } else if (c == '#') {
                while (m_pos < m_text.size() && m_text[m_pos] != '\n')
                    ++m_pos;
            } else {
                break;
            }
        }
    }

    // The caller has already looked at the first character, and both predicates accept it, so the
    // result has at least one character and the lexer moves on.
    template <typename Pred> std::string ReadWhile(Pred pred)
    {
        const auto start = m_pos;
        while (m_pos < m_text.size() && pred(m_text[m_pos]))
            ++m_pos;
        return m_text.substr(start, m_pos - start);
    }

    // Takes exactly nDigits digits, in either case, and leaves m_pos behind them. For "00e9" value
    // runs 0, 0, 14, 14 * 16 + 9 = 233.
    std::uint32_t ReadHex(int nDigits)
    {
        std::uint32_t value = 0;
        for (int i = 0; i < nDigits; ++i) {
            if (m_pos >= m_text.size() || !std::isxdigit(static_cast<unsigned char>(m_text[m_pos])))
                throw ParseError(m_nLine, "bad \\u escape");
            const char h = m_text[m_pos++];
            value = value * 16
                + static_cast<std::uint32_t>(std::isdigit(static_cast<unsigned char>(h))
                        ? h - '0'
                        : std::tolower(static_cast<unsigned char>(h)) - 'a' + 10);
        }
        return value;
    }

    // Expects m_pos on the opening quote and leaves it behind the closing one. A raw newline
    // inside the quotes is an error, so a line break has to be written as \n.
    std::string ReadString()
    {
        const int nStartLine = m_nLine;
        ++m_pos; // opening quote
        std::string out;
        while (true) {
            if (m_pos >= m_text.size() || m_text[m_pos] == '\n')
                throw ParseError(nStartLine, "unterminated string");
            const char c = m_text[m_pos++];
            if (c == '"')
                return out;
            if (c != '\\') {
                out += c;
                continue;
            }
            // The text may end right after a backslash.
            if (m_pos >= m_text.size())
                throw ParseError(nStartLine, "unterminated string");
            const char e = m_text[m_pos++];
            switch (e) {
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            case '"':
                out += '"';
                break;
            case '\\':
                out += '\\';
                break;
            case 'u': {
                std::uint32_t cp = ReadHex(4);
                // m_pos is at most the text's size here, so compare does not throw; at the end of
                // the text it just finds no match, and the branch below reports the lone
                // surrogate.
                if (cp >= 0xD800 && cp <= 0xDBFF && m_text.compare(m_pos, 2, "\\u") == 0) {
                    m_pos += 2;
                    const std::uint32_t low = ReadHex(4);
                    if (low < 0xDC00 || low > 0xDFFF)
                        throw ParseError(nStartLine, "bad surrogate pair");
                    // Each half carries ten bits: D83D and DE00 give 0x10000 + (0x3D << 10) +
                    // 0x200 = 0x1F600.
                    cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                } else if (cp >= 0xD800 && cp <= 0xDFFF) {
                    throw ParseError(nStartLine, "lone surrogate in \\u escape");
                }
                utf::AppendUtf8(out, cp);
                break;
            }
            default:
                throw ParseError(nStartLine, std::string("unknown escape \\") + e);
            }
        }
    }

    // Only a reference is held, so the text must outlive the lexer.
    const std::string& m_text;
    std::size_t m_pos = 0;
    int m_nLine = 1;
};

// m_token is the first token not yet consumed. Each statement method starts on the token after its
// keyword and stops on the first one it does not use, which Run then requires to be the end of the
// line.
class Parser
{
public:
    Parser(const std::string& text, Database& database)
        : m_lexer(text)
        , m_database(database)
    {
        // Run expects the first token to be loaded. This can already throw, which is why Parse
        // creates the object inside its try block.
        Advance();
    }

    void Run()
    {
        while (m_token.kind != Token::Kind::End) {
            if (m_token.kind == Token::Kind::Newline) {
                Advance();
                continue;
            }
            if (m_token.kind != Token::Kind::Word)
                throw ParseError(m_token.nLine, "expected option, table, column or row");
            const std::string keyword = ascii::Lower(m_token.text);
            // Kept from the keyword, because a row may continue over several lines and its errors
            // should name the line where it began.
            const int nLine = m_token.nLine;
            Advance();
            if (keyword == "option")
                ParseOption(nLine);
            else if (keyword == "table")
                ParseTable(nLine);
            else if (keyword == "column")
                ParseColumn(nLine);
            else if (keyword == "row")
                ParseRow(nLine);
            else
                throw ParseError(nLine, "unknown statement '" + keyword + "'");
            // The newline is checked but not consumed; the top of the loop skips it together with
            // blank lines.
            ExpectEndOfLine();
        }
    }

private:
    void Advance() { m_token = m_lexer.Next(); }

    void ExpectEndOfLine()
    {
        if (m_token.kind != Token::Kind::Newline && m_token.kind != Token::Kind::End)
            throw ParseError(m_token.nLine, "unexpected '" + m_token.text + "' at end of line");
    }

    // A number token is not accepted, so a name that begins with a digit has to be quoted or
    // bracketed.
    std::string ParseName(const char* what)
    {
        if (m_token.kind != Token::Kind::Word && m_token.kind != Token::Kind::String
            && m_token.kind != Token::Kind::Bracketed)
            throw ParseError(m_token.nLine, std::string("expected ") + what);
        // Copied before Advance overwrites the token.
        std::string name = m_token.text;
        if (name.empty() || name.size() > 64)
            throw ParseError(m_token.nLine, std::string(what) + " must have 1 to 64 characters");
        Advance();
        return name;
    }

    // Bounds are inclusive. strtol must use up the whole token, so "1.5" or "12abc" is refused; a
    // literal too large for long comes back as the nearest limit of long and fails the range test.
    int ParseSmallInteger(const char* what, int nMin, int nMax)
    {
        if (m_token.kind != Token::Kind::Number)
            throw ParseError(m_token.nLine, std::string("expected ") + what);
        char* end = nullptr;
        const long value = std::strtol(m_token.text.c_str(), &end, 10);
        if (*end || value < nMin || value > nMax)
            throw ParseError(m_token.nLine, std::string(what) + " out of range: " + m_token.text);
        Advance();
        return static_cast<int>(value);
    }

    // An option holds for the whole database wherever it stands, since the writer reads it after
    // parsing; if it is repeated, the last one wins.
    void ParseOption(int nLine)
    {
        if (m_token.kind != Token::Kind::Word)
            throw ParseError(nLine, "expected an option name");
        const std::string name = ascii::Lower(m_token.text);
        Advance();
        if (name == "memo-inline-limit")
            m_database.nMemoInlineLimit = ParseSmallInteger("memo-inline-limit", 0, 4000);
        else
            throw ParseError(nLine, "unknown option '" + name + "'");
    }

    void ParseTable(int nLine)
    {
        Table table;
        table.strName = ParseName("a table name");
        if (ascii::EqualsNoCase(table.strName, "MSysObjects"))
            throw ParseError(nLine, "MSysObjects is written by the writer itself");
        // emplace reports false when the key exists. Keys are lower-cased, so "Items" and "ITEMS"
        // clash.
        if (!m_names.emplace(ascii::Lower(table.strName), nLine).second)
            throw ParseError(nLine, "table " + table.strName + " is declared twice");
        m_database.tables.push_back(std::move(table));
    }

    // The reference stays valid until the next table is added, as that may move the vector's
    // elements. Neither ParseColumn nor ParseRow adds one.
    Table& CurrentTable(int nLine)
    {
        if (m_database.tables.empty())
            throw ParseError(nLine, "no table declared yet");
        return m_database.tables.back();
    }

    void ParseColumn(int nLine)
    {
        Table& table = CurrentTable(nLine);
        // Rows were checked against the columns known at the time; a later column would leave them
        // one value short.
        if (!table.rows.empty())
            throw ParseError(nLine, "columns must come before the rows");
        // Tested before adding, so the 255th column still passes and the 256th does not.
        if (table.columns.size() >= 255)
            throw ParseError(nLine, "too many columns");
        Column column;
        column.strName = ParseName("a column name");
        for (const auto& other : table.columns) {
            if (ascii::EqualsNoCase(other.strName, column.strName.c_str()))
                throw ParseError(nLine, "column " + column.strName + " is declared twice");
        }
        if (m_token.kind != Token::Kind::Word)
            throw ParseError(nLine, "expected a column type");
        static const std::map<std::string, ColumnType> kTypes = {
            { "bool", ColumnType::Bool },
            { "byte", ColumnType::Byte },
            { "integer", ColumnType::Integer },
            { "long", ColumnType::LongInteger },
            { "currency", ColumnType::Currency },
            { "single", ColumnType::Single },
            { "double", ColumnType::Double },
            { "datetime", ColumnType::DateTime },
            { "text", ColumnType::Text },
            { "memo", ColumnType::Memo },
        };
        const auto it = kTypes.find(ascii::Lower(m_token.text));
        if (it == kTypes.end())
            throw ParseError(nLine, "unknown column type '" + m_token.text + "'");
        column.type = it->second;
        Advance();
        // Text is the one type followed by a length; the others keep the default in nLength.
        if (column.type == ColumnType::Text)
            column.nLength = ParseSmallInteger("a text length", 1, 255);
        if (m_token.kind == Token::Kind::Word && ascii::EqualsNoCase(m_token.text, "uncompressed")) {
            if (column.type != ColumnType::Text && column.type != ColumnType::Memo)
                throw ParseError(nLine, "only text and memo columns are compressed");
            column.bCompressed = false;
            Advance();
        }
        table.columns.push_back(std::move(column));
    }

    // Keeps literals as text and does not look at the column type; conversion and range checks
    // come with the writer. Words are lower-cased because ParseBool compares them with lower-case
    // names. A quoted "NULL" remains a string.
    Value ParseValue()
    {
        Value value;
        switch (m_token.kind) {
        case Token::Kind::Number:
            value = Value::Number(m_token.text);
            break;
        case Token::Kind::String:
            value = Value::String(m_token.text);
            break;
        case Token::Kind::Word:
            value = ascii::EqualsNoCase(m_token.text, "NULL") ? Value::Null() : Value::Word(ascii::Lower(m_token.text));
            break;
        default:
            throw ParseError(m_token.nLine, "expected a value");
        }
        Advance();
        return value;
    }

    void ParseRow(int nLine)
    {
        Table& table = CurrentTable(nLine);
        if (table.columns.empty())
            throw ParseError(nLine, "table " + table.strName + " has no columns");
        std::vector<Value> row;
        row.push_back(ParseValue());
        // Newlines are skipped only after a comma, which lets a row continue past blank and
        // comment lines. If the text ends there, ParseValue meets End and throws.
        while (m_token.kind == Token::Kind::Comma) {
            Advance();
            while (m_token.kind == Token::Kind::Newline)
                Advance();
            row.push_back(ParseValue());
        }
        // The writer pairs values with columns by index, so the counts must be equal.
        if (row.size() != table.columns.size())
            throw ParseError(nLine,
                "row has " + std::to_string(row.size()) + " values, table " + table.strName + " has "
                    + std::to_string(table.columns.size()) + " columns");
        table.rows.push_back(std::move(row));
    }

    Lexer m_lexer;
    Database& m_database;
    Token m_token;
    std::map<std::string, int> m_names;
};

} // namespace

// Works on a local Database, so on failure the caller's keeps its content.
bool CJet4DescriptionParser::Parse(const std::string& text, Database& database)
{
    m_strLastError.clear();
    Database parsed;
    try {
        Parser(text, parsed).Run();
    } catch (const ParseError& error) {
        m_strLastError = error.what();
        return false;
    }
    database = std::move(parsed);
    return true;
}

} // namespace jet4
