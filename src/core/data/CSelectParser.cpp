/*
 * Reads a SELECT by recursive descent with one token of lookahead. The lexer cuts tokens from the
 * text on demand; the parser tests the current token, fills the statement as clauses are accepted,
 * and gives up at the first mismatch with a fixed description. Both entry points parse into a
 * local statement and move it out only on success, so a failed call leaves the caller's statement
 * as it was. The stricter entry point runs the one that allows a marker and then refuses a marker
 * it found.
 */
#include "core/data/CSelectParser.h"

#include "core/data/OleDbCodes.h"
#include "core/text/Ascii.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>

namespace {

struct Token
{
    enum class Kind { Name, Bracketed, Number, Symbol, End, Bad };
    Kind kind = Kind::End;
    // For a bracketed name this is the part between the brackets; it stays empty for End and Bad.
    std::string text;
    std::size_t nOffset = 0; // in the statement's text
};

bool IsNameChar(char c)
{
    // The cast keeps bytes above 0x7F from reaching isalnum as negative values, which is
    // undefined. Such bytes count as name characters, so a multi-byte character in a bare name is
    // not split.
    const auto u = static_cast<unsigned char>(c);
    return std::isalnum(u) || c == '_' || u >= 0x80;
}

class Lexer
{
public:
    explicit Lexer(const std::string& text)
        : m_text(text)
    {
    }

    // At the end of the text it returns End, however often it is called.
    Token Next()
    {
        while (m_pos < m_text.size() && std::isspace(static_cast<unsigned char>(m_text[m_pos])))
            ++m_pos;
        Token token;
        token.nOffset = m_pos;
        if (m_pos >= m_text.size())
            return token;
        const char c = m_text[m_pos];
        if (c == '[') {
            const auto end = m_text.find(']', m_pos + 1);
            if (end == std::string::npos) {
                // No rule of the parser accepts Bad, so an unclosed bracket ends in the error of
                // the clause where it stands.
                token.kind = Token::Kind::Bad;
                m_pos = m_text.size();
                return token;
            }
            token.kind = Token::Kind::Bracketed;
            token.text = m_text.substr(m_pos + 1, end - m_pos - 1);
            m_pos = end + 1;
        } else if (std::isdigit(static_cast<unsigned char>(c))) {
            token.kind = Token::Kind::Number;
            const auto start = m_pos;
            // Letters and dots are taken along, so 12abc or 1.5 is one token that ReadInteger
            // refuses as a whole, instead of a valid 12 or 1 with something left over.
            while (m_pos < m_text.size() && (IsNameChar(m_text[m_pos]) || m_text[m_pos] == '.'))
                ++m_pos;
            token.text = m_text.substr(start, m_pos - start);
        } else if (IsNameChar(c)) {
            token.kind = Token::Kind::Name;
            const auto start = m_pos;
            while (m_pos < m_text.size() && IsNameChar(m_text[m_pos]))
                ++m_pos;
            token.text = m_text.substr(start, m_pos - start);
        } else {
            token.kind = Token::Kind::Symbol;
            token.text = std::string(1, c);
            ++m_pos;
        }
        return token;
    }

private:
    const std::string& m_text;
    std::size_t m_pos = 0;
};

// Matches bare words only: [Order] in brackets is never a keyword and can name a table or column.
bool IsKeyword(const Token& token, const char* keyword)
{
    return token.kind == Token::Kind::Name && ascii::EqualsNoCase(token.text, keyword);
}

// Keeps a missing name from swallowing the next keyword: in SELECT * FROM WHERE Id = 1, WHERE is
// not taken as the table, and the FROM clause is reported.
bool IsReserved(const Token& token)
{
    for (const char* keyword : { "SELECT", "FROM", "WHERE", "ORDER", "BY", "ASC", "DESC" }) {
        if (IsKeyword(token, keyword))
            return true;
    }
    return false;
}

bool IsSymbol(const Token& token, char c)
{
    return token.kind == Token::Kind::Symbol && token.text[0] == c;
}

class Parser
{
public:
    Parser(const std::string& text, SelectStatement& statement)
        : m_lexer(text)
        , m_statement(statement)
    {
        // Run and the Read methods expect the current token to be loaded already.
        Advance();
    }

    // Where the parameter marker stood; npos when there was none.
    std::size_t GetMarker() const { return m_nMarker; }

    // Returns the description of the first error, or nullptr.
    const char* Run()
    {
        if (!IsKeyword(m_token, "SELECT"))
            return "Invalid SQL statement; expected 'DELETE', 'INSERT', 'PROCEDURE', 'SELECT', or 'UPDATE'.";
        Advance();
        if (!IsSymbol(m_token, '*'))
            return "Only SELECT * statements are supported.";
        Advance();
        if (!IsKeyword(m_token, "FROM"))
            return "The SELECT statement includes a reserved word or an argument name that is misspelled or "
                   "missing, or the punctuation is incorrect.";
        Advance();
        if (!ReadName(m_statement.strTable))
            return "Syntax error in FROM clause.";
        if (IsKeyword(m_token, "WHERE")) {
            Advance();
            std::string column;
            if (!ReadName(column) || !IsSymbol(m_token, '='))
                return "Syntax error in WHERE clause.";
            Advance();
            if (IsSymbol(m_token, '?')) {
                // nWhereValue keeps its default here; the offset is what tells the caller that a
                // value is still to come. In SELECT * FROM T WHERE Id = ? it is 27.
                m_nMarker = m_token.nOffset;
                Advance();
            } else if (!ReadInteger(m_statement.nWhereValue)) {
                return "Syntax error in WHERE clause.";
            }
            m_statement.whereColumn = column;
        }
        if (IsKeyword(m_token, "ORDER")) {
            Advance();
            std::string column;
            if (!IsKeyword(m_token, "BY"))
                return "Syntax error in ORDER BY clause.";
            Advance();
            if (!ReadName(column))
                return "Syntax error in ORDER BY clause.";
            if (IsKeyword(m_token, "ASC")) {
                Advance();
            } else if (IsKeyword(m_token, "DESC")) {
                m_statement.bDescending = true;
                Advance();
            }
            m_statement.orderColumn = column;
        }
        // One semicolon is accepted; a second one counts as characters after the end.
        if (IsSymbol(m_token, ';'))
            Advance();
        if (m_token.kind != Token::Kind::End)
            return "Characters found after end of SQL statement.";
        return nullptr;
    }

private:
    void Advance() { m_token = m_lexer.Next(); }

    // On false the current token is not consumed and name is unchanged.
    bool ReadName(std::string& name)
    {
        if ((m_token.kind == Token::Kind::Name && !IsReserved(m_token))
            || (m_token.kind == Token::Kind::Bracketed && !m_token.text.empty())) {
            name = m_token.text;
            Advance();
            return true;
        }
        return false;
    }

    // The sign is a token of its own, so "- 5" reads as -5. On false a sign may already be
    // consumed and value overwritten, which does no harm because Run stops there.
    bool ReadInteger(std::int64_t& value)
    {
        bool bNegative = false;
        if (IsSymbol(m_token, '-') || IsSymbol(m_token, '+')) {
            bNegative = m_token.text[0] == '-';
            Advance();
        }
        if (m_token.kind != Token::Kind::Number)
            return false;
        for (const char c : m_token.text) {
            if (!std::isdigit(static_cast<unsigned char>(c)))
                return false;
        }
        // strtoll sets errno on overflow but does not clear it on success, so an old ERANGE would
        // refuse a good number.
        errno = 0;
        // The sign goes in before the conversion so that the lowest value, -9223372036854775808,
        // fits; its digits alone would overflow.
        const std::string digits = (bNegative ? "-" : "") + m_token.text;
        char* end = nullptr;
        value = std::strtoll(digits.c_str(), &end, 10);
        if (errno == ERANGE)
            return false;
        Advance();
        return true;
    }

    Lexer m_lexer;
    SelectStatement& m_statement;
    Token m_token;
    std::size_t m_nMarker = std::string::npos;
};

void SetError(EngineError& error, std::uint32_t dwCode, const char* description)
{
    error.dwCode = dwCode;
    error.source = kJetErrorSource;
    error.description = description;
}

} // namespace

bool CSelectParser::Parse(const std::string& strQuery, SelectStatement& statement, EngineError& error)
{
    SelectStatement parsed;
    std::size_t nMarker = std::string::npos;
    if (!ParseWithParameter(strQuery, parsed, nMarker, error))
        return false;
    // Checked after the whole text has parsed, so a syntax error is reported in preference to the
    // missing value.
    if (nMarker != std::string::npos) {
        SetError(error, oledb::DB_E_PARAMNOTOPTIONAL, "No value given for one or more required parameters.");
        return false;
    }
    statement = std::move(parsed);
    return true;
}

bool CSelectParser::ParseWithParameter(
    const std::string& strQuery, SelectStatement& statement, std::size_t& nMarker, EngineError& error)
{
    SelectStatement parsed;
    Parser parser(strQuery, parsed);
    const char* description = parser.Run();
    // Must come before the early return, since the caller gets the offset on failure too.
    nMarker = parser.GetMarker();
    if (description) {
        SetError(error, oledb::DB_E_ERRORSINCOMMAND, description);
        return false;
    }
    statement = std::move(parsed);
    return true;
}
