/*
 * Builds a Jet 4 database file as an image in memory and then writes it out in one step. Build
 * first reserves the header page, the page for usage-map rows and one definition page per table,
 * so that these have known numbers. A TableWriter per table then encodes the literals and fills
 * data and long-value pages through RowPages, and only after that can the usage maps and
 * definitions be written, since they name the pages the rows landed on. The Image is shared by
 * these steps; failures travel as WriteError up to Build.
 */
#include "CJet4Writer.h"

#include "CJet4DescriptionParser.h"
#include "core/data/CivilDays.h"
#include "core/text/LittleEndian.h"
#include "core/text/Utf8.h"
#include "platform/Platform.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace jet4 {

namespace {

constexpr int kPageSize = 4096;
constexpr int kDataHeaderSize = 14; // data and long-value pages: header before the row offsets
constexpr int kMaxRowsPerPage = 255; // row numbers are one byte in page/row pointers
// The largest row an empty page takes, together with its own two-byte offset: 4096 - 14 - 2 =
// 4080.
constexpr int kMaxRowSize = kPageSize - kDataHeaderSize - 2;
constexpr int kMemoHeaderSize = 12;
constexpr int kUsageMapSize = 69; // type 0: 5 header bytes + 64 bytes = 512 pages
constexpr int kUsageMapPages = (kUsageMapSize - 5) * 8;
// 4092 bitmap bytes behind a four-byte header give 32736 pages.
constexpr int kMapPageBits = (kPageSize - 4) * 8; // pages covered by one usage-map page (type 1)
constexpr std::uint32_t kTableMagic = 1625; // the "unknown" word Access writes in definitions
constexpr std::uint32_t kTablesContainer = 0x0F000001;
constexpr std::uint32_t kSystemTableFlags = 0x80000002;

// Its own type, so that WriteRows can catch it to add the table and row, and Build can turn it
// into the error message.
class WriteError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

using Page = std::array<std::uint8_t, kPageSize>;
using Bytes = std::vector<std::uint8_t>;

// RC4 in place. The data is XORed with the key stream, so a second run with the same key restores
// it. keyLength must not be zero, as it is used as a divisor.
void Rc4(const std::uint8_t* key, std::size_t keyLength, std::uint8_t* data, std::size_t length)
{
    std::array<std::uint8_t, 256> s {};
    for (int i = 0; i < 256; ++i)
        s[i] = static_cast<std::uint8_t>(i);
    for (int i = 0, j = 0; i < 256; ++i) {
        j = (j + s[i] + key[i % keyLength]) & 0xFF;
        std::swap(s[i], s[j]);
    }
    for (std::size_t n = 0, i = 0, j = 0; n < length; ++n) {
        i = (i + 1) & 0xFF;
        j = (j + s[i]) & 0xFF;
        std::swap(s[i], s[j]);
        // The sum of two bytes is an int of up to 510, hence the mask before indexing.
        data[n] ^= s[(s[i] + s[j]) & 0xFF];
    }
}

// --- Text ----------------------------------------------------------------------------------

std::vector<std::uint16_t> Utf8ToUtf16(const std::string& text)
{
    // The smallest code point that needs a given number of bytes, indexed by that number. It
    // rejects overlong forms: C0 80 would decode to 0 from two bytes, but two bytes start at 0x80.
    static constexpr std::uint32_t kShortest[] = { 0, 0, 0x80, 0x800, 0x10000 };
    std::vector<std::uint16_t> units;
    for (std::size_t i = 0; i < text.size();) {
        std::uint32_t cp = 0;
        std::size_t length = 0;
        if (!utf::DecodeUtf8At(text, i, cp, length) || cp < kShortest[length] || cp > 0x10FFFF
            || utf::IsHighSurrogate(cp) || utf::IsLowSurrogate(cp))
            throw WriteError("text is not valid UTF-8");
        // A code point above 0xFFFF becomes two units, and text lengths further on are counted in
        // units.
        utf::AppendUtf16(units, cp);
        i += length;
    }
    return units;
}
// Jet's "Unicode compression": FF FE, then one byte per character whose high byte is
// zero; a 00 byte switches to two-byte characters and back. A character whose low byte
// is zero cannot be written this way, and the form is used only when it is shorter.
Bytes EncodeText(const std::vector<std::uint16_t>& units, bool bCompress)
{
    Bytes plain;
    plain.reserve(units.size() * 2);
    for (const auto u : units)
        le::Append16(plain, u);
    // With one or two characters the two marker bytes eat up the gain: two narrow characters take
    // 4 bytes either way.
    if (!bCompress || units.size() < 3)
        return plain;
    // "abc" becomes FF FE 61 62 63, five bytes instead of six.
    Bytes packed { 0xFF, 0xFE };
    bool bCompressedMode = true;
    for (const auto u : units) {
        // Its low byte would be read as the mode switch; one such character makes the whole text
        // plain.
        if ((u & 0xFF) == 0)
            return plain;
        const bool bNarrow = u < 0x100;
        if (bNarrow != bCompressedMode) {
            packed.push_back(0);
            bCompressedMode = bNarrow;
        }
        if (bNarrow) {
            packed.push_back(static_cast<std::uint8_t>(u));
        } else {
            le::Append16(packed, u);
        }
        // Tested after each character, so a text that gets past the loop is really shorter. Four
        // characters above 0xFF are 8 bytes plain; packed they reach 7 after two and 9 after the
        // third, and the plain form is returned.
        if (packed.size() >= plain.size())
            return plain;
    }
    return packed;
}

// --- Values ----------------------------------------------------------------------------------

std::int64_t ParseInteger(const Value& value, std::int64_t nMin, std::int64_t nMax)
{
    if (value.kind != Value::Kind::Number)
        throw WriteError("expected an integer");
    // strtoll does not reset errno on success, so an older ERANGE would look like a failure of
    // this call.
    errno = 0;
    char* end = nullptr;
    const long long n = std::strtoll(value.strText.c_str(), &end, 10);
    // The whole literal must be used up, so "1e3" and "2.0" are not integers. The bounds are
    // inclusive.
    if (*end || errno == ERANGE || n < nMin || n > nMax)
        throw WriteError("integer out of range or malformed: " + value.strText);
    return n;
}

double ParseReal(const Value& value)
{
    if (value.kind != Value::Kind::Number)
        throw WriteError("expected a number");
    char* end = nullptr;
    const double d = std::strtod(value.strText.c_str(), &end);
    // A literal such as 1e999 turns into infinity and is refused here.
    if (*end || !std::isfinite(d))
        throw WriteError("malformed number: " + value.strText);
    return d;
}

// Currency is a 64-bit integer of 1/10000 units; parsed from the literal so that no
// binary rounding creeps in.
std::int64_t ParseCurrency(const Value& value)
{
    if (value.kind != Value::Kind::Number)
        throw WriteError("expected an amount");
    // Digits are gathered as one whole number and then padded to four decimals. "-12.5" gives 125
    // with one decimal, three more zeros make 125000, and the sign makes it -125000.
    const std::string& s = value.strText;
    std::size_t i = 0;
    bool bNegative = false;
    if (i < s.size() && (s[i] == '-' || s[i] == '+'))
        bNegative = s[i++] == '-';
    // 2^63, the magnitude of the lowest 64-bit value. It is allowed for negative amounts only; the
    // check after the padding refuses it for positive ones.
    constexpr std::uint64_t kLimit = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) + 1;
    std::uint64_t units = 0;
    // -1 until the decimal point is seen, then the number of decimals read. A second point is
    // therefore no longer taken as one and counts as malformed.
    int nFraction = -1;
    bool bDigits = false;
    auto scale = [&](std::uint64_t digit) {
        // units * 10 + digit <= kLimit, rearranged so that the test itself cannot overflow.
        if (units > (kLimit - digit) / 10)
            throw WriteError("amount out of range: " + s);
        units = units * 10 + digit;
    };
    for (; i < s.size(); ++i) {
        if (s[i] == '.' && nFraction < 0) {
            nFraction = 0;
            continue;
        }
        if (s[i] < '0' || s[i] > '9' || nFraction >= 4)
            throw WriteError("malformed amount (at most 4 decimals): " + s);
        bDigits = true;
        scale(static_cast<std::uint64_t>(s[i] - '0'));
        if (nFraction >= 0)
            ++nFraction;
    }
    if (!bDigits)
        throw WriteError("malformed amount: " + s);
    // An amount without a point still has nFraction at -1 and needs all four zeros.
    for (int k = std::max(nFraction, 0); k < 4; ++k)
        scale(0);
    if (!bNegative && units == kLimit)
        throw WriteError("amount out of range: " + s);
    // Negated while unsigned, because 2^63 has no positive signed counterpart to negate.
    return bNegative ? static_cast<std::int64_t>(0 - units) : static_cast<std::int64_t>(units);
}

// Date/time: days since 1899-12-30; before that day the day part is negative and the
// time of day is still counted forward, as Jet stores it. A number is taken as that
// count itself.
double ParseDateTime(const Value& value)
{
    if (value.kind == Value::Kind::Number)
        return ParseReal(value);
    if (value.kind != Value::Kind::String)
        throw WriteError("expected a date as \"YYYY-MM-DD[ HH:MM[:SS]]\"");
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, consumed = 0;
    const char* text = value.strText.c_str();
    // sscanf counts only the numbers: 3 is a bare date, 5 adds hours and minutes, 6 seconds, while
    // 4 is an hour without minutes and is refused. Each %n notes how far the match got without
    // being counted, so text[consumed] exposes trailing characters, as in "2024-01-02x".
    const int n
        = std::sscanf(text, "%4d-%2d-%2d%n %2d:%2d%n:%2d%n", &y, &mo, &d, &consumed, &h, &mi, &consumed, &s, &consumed);
    if (n < 3 || n == 4 || text[consumed] != '\0' || y < 100 || y > 9999 || mo < 1 || mo > 12 || d < 1 || d > 31
        || h > 23 || mi > 59 || s > 59)
        throw WriteError("malformed date: " + value.strText);
    const std::int64_t days = civil::DaysFromCivil(y, static_cast<unsigned>(mo), static_cast<unsigned>(d))
        - civil::DaysFromCivil(1899, 12, 30);
    const double frac = (h * 3600 + mi * 60 + s) / 86400.0;
    // 1899-12-31 06:00 is 1.25. 1899-12-29 06:00 has days = -1 and frac = 0.25 and becomes -1.25,
    // not -0.75.
    return days >= 0 ? static_cast<double>(days) + frac : static_cast<double>(days) - frac;
}

// A bool column has no null state, so NULL counts as false. Words are compared in lower case, the
// form the description parser delivers. Otherwise an integer is required, and whatever is not zero
// is true.
bool ParseBool(const Value& value)
{
    if (value.kind == Value::Kind::Null)
        return false;
    if (value.kind == Value::Kind::Word && (value.strText == "true" || value.strText == "yes"))
        return true;
    if (value.kind == Value::Kind::Word && (value.strText == "false" || value.strText == "no"))
        return false;
    return ParseInteger(value, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()) != 0;
}

std::uint64_t DoubleBits(double d)
{
    std::uint64_t bits = 0;
    // Copies the bytes, since reading a double through an integer pointer is undefined behaviour.
    std::memcpy(&bits, &d, sizeof bits);
    return bits;
}

// --- Columns -----------------------------------------------------------------------------------

bool IsFixed(ColumnType type)
{
    return type != ColumnType::Text && type != ColumnType::Memo && type != ColumnType::Ole;
}

// The bytes a type takes in the fixed part of a row. Encode must produce exactly this many for a
// non-null value, because WriteRow copies them to an offset computed from these sizes; a new fixed
// type has to be added in both places.
int FixedSize(ColumnType type)
{
    switch (type) {
    case ColumnType::Bool:
        return 0; // the value lives in the null mask
    case ColumnType::Byte:
        return 1;
    case ColumnType::Integer:
        return 2;
    case ColumnType::LongInteger:
        return 4;
    case ColumnType::Single:
        return 4;
    case ColumnType::Currency:
    case ColumnType::Double:
    case ColumnType::DateTime:
        return 8;
    default:
        return 0;
    }
}

// The codes go into the first byte of each column entry in the table definition. Without a default
// label a compiler can warn when a new type is not handled.
std::uint8_t TypeCode(ColumnType type)
{
    switch (type) {
    case ColumnType::Bool:
        return 0x01;
    case ColumnType::Byte:
        return 0x02;
    case ColumnType::Integer:
        return 0x03;
    case ColumnType::LongInteger:
        return 0x04;
    case ColumnType::Currency:
        return 0x05;
    case ColumnType::Single:
        return 0x06;
    case ColumnType::Double:
        return 0x07;
    case ColumnType::DateTime:
        return 0x08;
    case ColumnType::Text:
        return 0x0A;
    case ColumnType::Ole:
        return 0x0B;
    case ColumnType::Memo:
        return 0x0C;
    }
    return 0;
}

// The length in bytes as the definition states it. This differs from the space in the row: a bool
// has 1 here but takes no fixed bytes, and "text 64" gives 128, two bytes per character.
int DefinedLength(const Column& column)
{
    switch (column.type) {
    case ColumnType::Bool:
        return 1;
    case ColumnType::Text:
        return column.nLength * 2;
    case ColumnType::Memo:
    case ColumnType::Ole:
        return 0;
    default:
        return FixedSize(column.type);
    }
}

// Places the columns within a row. WriteRow and WriteDefinition both derive their positions from
// it, so the rows agree with the definition. For the columns long, text, double the offsets are 0,
// 0, 4, the variable indexes -1, 0, -1, the fixed size 12 and the variable count 1.
struct TableLayout
{
    std::vector<int> fixedOffset; // per column, fixed columns only
    // -1 marks a fixed column, which is how the code below tells the two kinds apart. Both vectors
    // have an entry for every column, so a column number indexes them directly.
    std::vector<int> varIndex; // per column, variable columns only
    int nFixedSize = 0;
    int nVarColumns = 0;

    explicit TableLayout(const Table& table)
    {
        for (const auto& column : table.columns) {
            if (IsFixed(column.type)) {
                fixedOffset.push_back(nFixedSize);
                varIndex.push_back(-1);
                nFixedSize += FixedSize(column.type);
            } else {
                fixedOffset.push_back(0);
                varIndex.push_back(nVarColumns++);
            }
        }
    }
};

// --- Pages -------------------------------------------------------------------------------------

class Image
{
public:
    // Page numbers are positions in the vector and do not change. References do: adding a page may
    // move the others, so a Page& must not be kept across a call to Allocate.
    std::uint32_t Allocate()
    {
        m_pages.emplace_back();
        m_pages.back().fill(0);
        return static_cast<std::uint32_t>(m_pages.size() - 1);
    }
    Page& operator[](std::uint32_t page) { return m_pages[page]; }
    std::size_t Count() const { return m_pages.size(); }
    // Joins the pages in order, which puts page n at byte n * 4096 of the file.
    Bytes Flatten() const
    {
        Bytes out;
        out.reserve(m_pages.size() * kPageSize);
        for (const auto& page : m_pages)
            out.insert(out.end(), page.begin(), page.end());
        return out;
    }

private:
    std::vector<Page> m_pages;
};

// Fills data pages (owner = the table's definition page) or long-value pages with rows
// packed from the end of the page, and hands out page/row pointers (page << 8 | row).
class RowPages
{
public:
    RowPages(Image& image, std::uint32_t owner, bool bLongValues)
        : m_image(image)
        , m_owner(owner)
        , m_bLongValues(bLongValues)
    {
    }

    // Starts on a page that is already allocated (the map rows on page 1).
    void UsePage(std::uint32_t page) { Begin(page); }

    // Stores the row on the current page, or on a new one when it does not fit, and returns its
    // pointer. Rows grow down from the end of the page while their offsets grow up behind the
    // header. Earlier pages are not tried again.
    std::uint32_t Add(const Bytes& row)
    {
        // Checked first, because even a fresh page would not hold such a row.
        if (static_cast<int>(row.size()) > kMaxRowSize)
            throw WriteError("row of " + std::to_string(row.size()) + " bytes does not fit on a page");
        // The space needed includes the offset of the new row. On an empty page a row of 4080
        // bytes ends up at 4096 - 4080 = 16, exactly behind the header and its one offset.
        if (!m_bOpen || m_nRows >= kMaxRowsPerPage
            || m_nEnd - static_cast<int>(row.size()) < kDataHeaderSize + 2 * (m_nRows + 1))
            Begin(m_image.Allocate());
        // Taken after Begin, since allocating a page may have moved the others.
        Page& page = m_image[m_current];
        m_nEnd -= static_cast<int>(row.size());
        std::memcpy(page.data() + m_nEnd, row.data(), row.size());
        le::Write16(page.data() + kDataHeaderSize + 2 * m_nRows, static_cast<std::uint32_t>(m_nEnd));
        ++m_nRows;
        le::Write16(page.data() + 12, static_cast<std::uint32_t>(m_nRows));
        // The free space lies between the last offset and the lowest row. After a first row of 100
        // bytes that is 3996 - 16 = 3980.
        le::Write16(page.data() + 2, static_cast<std::uint32_t>(m_nEnd - (kDataHeaderSize + 2 * m_nRows)));
        // Rows count from zero, so the fourth row on page 20 gets 0x1403. With at most 255 rows
        // the number fits into the low byte.
        return (m_current << 8) | static_cast<std::uint32_t>(m_nRows - 1);
    }

    // The pages used so far, in the order they were begun; for data pages this becomes the table's
    // usage map.
    const std::vector<std::uint32_t>& Pages() const { return m_pages; }

private:
    // Makes an allocated, zeroed page the current one. Bytes 4 to 7 tell the kinds apart: the text
    // LVAL on long-value pages, the owner's page number on the others.
    void Begin(std::uint32_t pageNumber)
    {
        Page& page = m_image[pageNumber];
        page[0] = 0x01;
        page[1] = 0x01;
        if (m_bLongValues)
            std::memcpy(page.data() + 4, "LVAL", 4);
        else
            le::Write32(page.data() + 4, m_owner);
        le::Write16(page.data() + 2, kPageSize - kDataHeaderSize);
        m_current = pageNumber;
        m_nRows = 0;
        m_nEnd = kPageSize;
        m_bOpen = true;
        m_pages.push_back(pageNumber);
    }

    Image& m_image;
    std::uint32_t m_owner;
    bool m_bLongValues;
    // Until the first row arrives no page is taken, so a table without rows owns none and gets an
    // empty usage map.
    bool m_bOpen = false;
    std::uint32_t m_current = 0;
    int m_nRows = 0;
    int m_nEnd = kPageSize;
    std::vector<std::uint32_t> m_pages;
};

// --- Rows --------------------------------------------------------------------------------------

struct EncodedField
{
    // True until Encode has a value to store; bool columns clear it even for NULL.
    bool bNull = true;
    bool bTrue = false; // bool columns
    Bytes data; // fixed bytes, or the stored text
    // Tells WriteRow to pass the data through StoreMemo instead of copying it into the row.
    bool bMemo = false;
};

// Turns the rows of one table into page contents. Encode converts each value, WriteRow decides
// which memos leave the row and assembles the bytes, and two RowPages of its own take the rows and
// the moved memos, so tables do not share these pages.
class TableWriter
{
public:
    TableWriter(Image& image, const Table& table, std::uint32_t tdefPage, const Database& database)
        : m_table(table)
        , m_layout(table)
        , m_nInlineLimit(database.nMemoInlineLimit)
        , m_data(image, tdefPage, false)
        , m_longValues(image, 0, true)
    {
    }

    void WriteRows()
    {
        for (std::size_t r = 0; r < m_table.rows.size(); ++r) {
            try {
                WriteRow(m_table.rows[r]);
            } catch (const WriteError& error) {
                // Wrapped here, where table and row are known; rows are numbered from 1 in the
                // message.
                throw WriteError("table " + m_table.strName + ", row " + std::to_string(r + 1) + ": " + error.what());
            }
        }
    }

    const std::vector<std::uint32_t>& DataPages() const { return m_data.Pages(); }

private:
    // Converts a literal to the bytes of its column type, or throws when kind, range or length do
    // not fit. The result does not depend on the other columns; where it goes is up to WriteRow.
    EncodedField Encode(const Column& column, const Value& value)
    {
        EncodedField field;
        // Handled ahead of the null check, because NULL has to become false here. The value lives
        // in bTrue and data stays empty.
        if (column.type == ColumnType::Bool) {
            field.bNull = false;
            field.bTrue = ParseBool(value);
            return field;
        }
        if (value.kind == Value::Kind::Null)
            return field;
        field.bNull = false;
        Bytes& out = field.data;
        switch (column.type) {
        case ColumnType::Byte:
            out.push_back(static_cast<std::uint8_t>(ParseInteger(value, 0, 255)));
            break;
        case ColumnType::Integer:
            le::Append16(out, static_cast<std::uint32_t>(ParseInteger(value, -32768, 32767)));
            break;
        case ColumnType::LongInteger:
            le::Append32(out,
                static_cast<std::uint32_t>(ParseInteger(
                    value, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max())));
            break;
        case ColumnType::Currency:
        case ColumnType::Double:
        case ColumnType::DateTime: {
            std::uint64_t bits = 0;
            if (column.type == ColumnType::Currency)
                bits = static_cast<std::uint64_t>(ParseCurrency(value));
            else if (column.type == ColumnType::Double)
                bits = DoubleBits(ParseReal(value));
            else
                bits = DoubleBits(ParseDateTime(value));
            out.resize(8);
            le::Write64(out.data(), bits);
            break;
        }
        case ColumnType::Single: {
            const double d = ParseReal(value);
            // Compared as double before the cast, since converting a value beyond the range of
            // float is undefined.
            if (std::fabs(d) > std::numeric_limits<float>::max())
                throw WriteError("number out of range for single: " + value.strText);
            const float f = static_cast<float>(d);
            std::uint32_t bits = 0;
            std::memcpy(&bits, &f, sizeof bits);
            le::Append32(out, bits);
            break;
        }
        case ColumnType::Text:
        case ColumnType::Memo: {
            if (value.kind != Value::Kind::String)
                throw WriteError("column " + column.strName + " needs a \"string\"");
            const auto units = Utf8ToUtf16(value.strText);
            // Counts UTF-16 units before compression, so a character above U+FFFF takes two of the
            // column's places.
            if (column.type == ColumnType::Text && static_cast<int>(units.size()) > column.nLength)
                throw WriteError("text of " + std::to_string(units.size()) + " characters is longer than column "
                    + column.strName + " (" + std::to_string(column.nLength) + ")");
            out = EncodeText(units, column.bCompressed);
            field.bMemo = column.type == ColumnType::Memo;
            // The memo reference holds the length and the storage flags in one 32-bit word;
            // lengths below 2^24 leave the top byte to the flags.
            if (out.size() >= (1u << 24))
                throw WriteError("memo too long");
            break;
        }
        case ColumnType::Ole:
            throw WriteError("OLE columns hold only NULL");
        case ColumnType::Bool:
            break;
        }
        return field;
    }

    // The 12-byte memo reference: length with the storage flag, then a page/row pointer.
    Bytes StoreMemo(const Bytes& text, bool bInline)
    {
        Bytes header(kMemoHeaderSize, 0);
        const auto length = static_cast<std::uint32_t>(text.size());
        if (bInline) {
            // The text follows its reference directly within the row; a memo of 10 bytes has
            // 0x8000000A as its first word.
            le::Write32(header.data(), length | 0x80000000u);
            header.insert(header.end(), text.begin(), text.end());
        } else if (static_cast<int>(text.size()) <= kMaxRowSize) {
            // The text fits into a single long-value row, and the second word points to it.
            le::Write32(header.data(), length | 0x40000000u);
            le::Write32(header.data() + 4, m_longValues.Add(text));
        } else {
            // A chain of rows, each with the pointer to the next; written from the end so
            // that every row knows its successor.
            constexpr std::size_t kChunk = kMaxRowSize - 4;
            // Rounded up: 10000 bytes at 4076 per row make three rows of 4076, 4076 and 1848
            // bytes. The other four bytes of each row hold the pointer.
            const std::size_t nChunks = (text.size() + kChunk - 1) / kChunk;
            std::uint32_t next = 0;
            // The unsigned index is tested before it is lowered, so the loop ends after chunk 0
            // without wrapping round. The last chunk is stored first and keeps next = 0 as the end
            // of the chain.
            for (std::size_t k = nChunks; k-- > 0;) {
                const std::size_t begin = k * kChunk;
                const std::size_t end = std::min(text.size(), begin + kChunk);
                Bytes row;
                le::Append32(row, next);
                row.insert(row.end(), text.begin() + static_cast<std::ptrdiff_t>(begin),
                    text.begin() + static_cast<std::ptrdiff_t>(end));
                next = m_longValues.Add(row);
            }
            // No flag marks a chain. The length is that of the text alone, without the pointers,
            // and next now points to the first chunk.
            le::Write32(header.data(), length);
            le::Write32(header.data() + 4, next);
        }
        return header;
    }

    // Must add up to exactly what WriteRow assembles; a change to the row format has to be made in
    // both. A long and a text stored in 5 bytes give 2 for the column count, 4 fixed, 1 for the
    // mask, 6 for the variable table and 5 of text, 18 in all.
    int RowSize(const std::vector<EncodedField>& fields, const std::vector<bool>& inlineMemo) const
    {
        int size = 2 + m_layout.nFixedSize + (static_cast<int>(fields.size()) + 7) / 8;
        if (m_layout.nVarColumns > 0)
            size += 2 + 2 * m_layout.nVarColumns + 2;
        for (std::size_t i = 0; i < fields.size(); ++i) {
            if (fields[i].bNull || m_layout.varIndex[i] < 0)
                continue;
            if (!fields[i].bMemo)
                size += static_cast<int>(fields[i].data.size());
            else if (!fields[i].data.empty())
                size += kMemoHeaderSize + (inlineMemo[i] ? static_cast<int>(fields[i].data.size()) : 0);
        }
        return size;
    }

    // A row consists of the column count, the fixed values, the variable values, the table of
    // their offsets and, at the very end, the null mask. The sizes are settled before anything is
    // stored, because StoreMemo puts rows on long-value pages at once and nothing takes them back.
    void WriteRow(const std::vector<Value>& values)
    {
        const auto& columns = m_table.columns;
        std::vector<EncodedField> fields;
        fields.reserve(columns.size());
        for (std::size_t i = 0; i < columns.size(); ++i)
            fields.push_back(Encode(columns[i], values[i]));

        // Memos stay in the row up to the limit; when the row is then too large, the
        // largest inline memos move to long-value pages until it fits.
        std::vector<bool> inlineMemo(fields.size(), false);
        for (std::size_t i = 0; i < fields.size(); ++i)
            inlineMemo[i] = fields[i].bMemo && static_cast<int>(fields[i].data.size()) <= m_nInlineLimit;
        // Each round clears one flag or throws, so the loop ends. Moving a memo out saves its
        // text, but the 12-byte reference remains, so a row with many memos can still be too
        // large.
        while (RowSize(fields, inlineMemo) > kMaxRowSize) {
            std::size_t largest = fields.size();
            for (std::size_t i = 0; i < fields.size(); ++i) {
                // The strict comparison picks the first among memos of equal size.
                if (inlineMemo[i] && (largest == fields.size() || fields[i].data.size() > fields[largest].data.size()))
                    largest = i;
            }
            if (largest == fields.size())
                throw WriteError("row is larger than a page");
            inlineMemo[largest] = false;
        }

        const int nColumns = static_cast<int>(columns.size());
        Bytes row;
        le::Append16(row, static_cast<std::uint32_t>(nColumns));
        // A null column keeps its place, filled with zeros, so the offsets are the same in every
        // row of the table.
        Bytes fixed(static_cast<std::size_t>(m_layout.nFixedSize), 0);
        for (int i = 0; i < nColumns; ++i) {
            if (m_layout.varIndex[i] < 0 && !fields[i].bNull)
                std::copy(fields[i].data.begin(), fields[i].data.end(), fixed.begin() + m_layout.fixedOffset[i]);
        }
        row.insert(row.end(), fixed.begin(), fixed.end());

        std::vector<std::uint32_t> varOffsets;
        for (int i = 0; i < nColumns; ++i) {
            if (m_layout.varIndex[i] < 0)
                continue;
            // Counted from the start of the row, column count included. A null or empty value
            // shares its offset with whatever follows, which gives it length zero.
            varOffsets.push_back(static_cast<std::uint32_t>(row.size()));
            if (fields[i].bNull)
                continue;
            if (fields[i].bMemo) {
                if (!fields[i].data.empty()) {
                    const Bytes stored = StoreMemo(fields[i].data, inlineMemo[i]);
                    row.insert(row.end(), stored.begin(), stored.end());
                }
            } else {
                row.insert(row.end(), fields[i].data.begin(), fields[i].data.end());
            }
        }
        if (m_layout.nVarColumns > 0) {
            le::Append16(row, static_cast<std::uint32_t>(row.size())); // end of the variable data
            // The offsets are stored last column first. They fit into 16 bits because the row has
            // at most 4080 bytes.
            for (auto it = varOffsets.rbegin(); it != varOffsets.rend(); ++it)
                le::Append16(row, *it);
            le::Append16(row, static_cast<std::uint32_t>(m_layout.nVarColumns));
        }
        Bytes mask(static_cast<std::size_t>((nColumns + 7) / 8), 0);
        for (int i = 0; i < nColumns; ++i) {
            // For a bool column the bit is the value itself; for the others it means "not null".
            // Column 9 is bit 1 of byte 1.
            const bool bBit = columns[i].type == ColumnType::Bool ? fields[i].bTrue : !fields[i].bNull;
            if (bBit)
                mask[static_cast<std::size_t>(i / 8)] |= static_cast<std::uint8_t>(1 << (i % 8));
        }
        row.insert(row.end(), mask.begin(), mask.end());
        m_data.Add(row);
    }

    // Refers to the caller's table, which must neither move nor go away while the writer is in
    // use.
    const Table& m_table;
    TableLayout m_layout;
    int m_nInlineLimit;
    RowPages m_data;
    RowPages m_longValues;
};

// --- Usage maps and definitions --------------------------------------------------------------

Bytes BuildUsageMap(Image& image, const std::vector<std::uint32_t>& pages)
{
    // Byte 0 is the type of the map and stays 0 for the inline form.
    Bytes map(kUsageMapSize, 0);
    if (pages.empty())
        return map; // type 0, nothing owned
    const auto [lowest, highest] = std::minmax_element(pages.begin(), pages.end());
    // The inline bitmap starts at the lowest page, so what counts is the spread, not the page
    // numbers. Pages 10, 11 and 20 set bits 0, 1 and 10, that is 0x03 in byte 5 and 0x04 in byte
    // 6.
    if (*highest - *lowest < static_cast<std::uint32_t>(kUsageMapPages)) {
        le::Write32(map.data() + 1, *lowest);
        for (const auto page : pages) {
            const auto bit = page - *lowest;
            map[5 + bit / 8] |= static_cast<std::uint8_t>(1 << (bit % 8));
        }
        return map;
    }
    // Type 1: pointers to map pages, each a bitmap of kMapPageBits pages from
    // index * kMapPageBits on.
    map[0] = 0x01;
    // 68 bytes hold 17 pointers, enough for 17 * 32736 = 556512 pages. Zero can stand for "no map
    // page" because page 0 is the header.
    std::vector<std::uint32_t> mapPages((kUsageMapSize - 1) / 4, 0);
    for (const auto page : pages) {
        const auto index = page / kMapPageBits;
        if (index >= mapPages.size())
            throw WriteError("database too large for its usage maps");
        if (mapPages[index] == 0) {
            mapPages[index] = image.Allocate();
            // Fetched after Allocate, which may have moved the pages.
            Page& mapPage = image[mapPages[index]];
            mapPage[0] = 0x05;
            mapPage[1] = 0x01;
        }
        // Page 40000 falls under index 1 as bit 7264, which is bit 0 of byte 4 + 908.
        const auto bit = page % kMapPageBits;
        image[mapPages[index]][4 + bit / 8] |= static_cast<std::uint8_t>(1 << (bit % 8));
    }
    for (std::size_t k = 0; k < mapPages.size(); ++k)
        le::Write32(map.data() + 1 + 4 * k, mapPages[k]);
    return map;
}

// Assembles the definition in a buffer of its own: 63 fixed bytes, 25 per column, the names, and
// an end mark. It must run after the table's rows are stored, because both map pointers are
// derived from them or written behind them.
void WriteDefinition(Page& page, const Table& table, bool bSystem, std::uint32_t usageMap, std::uint32_t freeMap)
{
    const TableLayout layout(table);
    Bytes def(63, 0);
    def[0] = 0x02;
    def[1] = 0x01;
    le::Write32(def.data() + 12, kTableMagic);
    le::Write32(def.data() + 16, static_cast<std::uint32_t>(table.rows.size()));
    def[24] = 0x01;
    // The ASCII letters S for the system table and N for the others.
    def[40] = bSystem ? 0x53 : 0x4E;
    const auto nColumns = static_cast<std::uint32_t>(table.columns.size());
    le::Write16(def.data() + 41, nColumns);
    le::Write16(def.data() + 43, static_cast<std::uint32_t>(layout.nVarColumns));
    le::Write16(def.data() + 45, nColumns);
    le::Write32(def.data() + 55, usageMap);
    le::Write32(def.data() + 59, freeMap);
    for (std::uint32_t i = 0; i < nColumns; ++i) {
        const Column& column = table.columns[i];
        // Cleared for each column, so fields not set below are zero.
        std::uint8_t entry[25] = {};
        entry[0] = TypeCode(column.type);
        le::Write32(entry + 1, kTableMagic);
        le::Write16(entry + 5, i);
        le::Write16(entry + 7, layout.varIndex[i] < 0 ? 0 : static_cast<std::uint32_t>(layout.varIndex[i]));
        le::Write16(entry + 9, i);
        if (column.type == ColumnType::Text || column.type == ColumnType::Memo)
            le::Write16(entry + 11, 0x0409); // sort order "General"
        const bool bFixed = IsFixed(column.type);
        entry[15] = bFixed ? 0x13 : 0x12;
        // This allows compression for the column; a single text may still be stored plain when
        // EncodeText finds no gain.
        entry[16]
            = (column.type == ColumnType::Text || column.type == ColumnType::Memo) && column.bCompressed ? 0x01 : 0x00;
        le::Write16(entry + 21, bFixed ? static_cast<std::uint32_t>(layout.fixedOffset[i]) : 0);
        le::Write16(entry + 23, static_cast<std::uint32_t>(DefinedLength(column)));
        def.insert(def.end(), entry, entry + 25);
    }
    for (const auto& column : table.columns) {
        // Names are stored uncompressed, each behind its length in bytes, in the order of the
        // column entries.
        const Bytes name = EncodeText(Utf8ToUtf16(column.strName), false);
        le::Append16(def, static_cast<std::uint32_t>(name.size()));
        def.insert(def.end(), name.begin(), name.end());
    }
    le::Append16(def, 0xFFFF); // no per-column usage maps follow
    // The page usually fills up long before 255 columns: with one-letter names a column takes 25 +
    // 2 + 2 = 29 bytes, so 63 + 139 * 29 + 2 = 4096 is the most that fits. The test also keeps the
    // subtraction below from wrapping.
    if (def.size() > kPageSize)
        throw WriteError("definition of table " + table.strName + " does not fit on one page");
    // Both sizes are filled in last, when the buffer has its final length. The second does not
    // count the first 8 bytes.
    le::Write16(def.data() + 2, static_cast<std::uint32_t>(kPageSize - def.size()));
    le::Write32(def.data() + 8, static_cast<std::uint32_t>(def.size() - 8));
    std::copy(def.begin(), def.end(), page.begin());
}

void WriteHeaderPage(Page& page, double dCreated)
{
    static const char kSignature[] = "Standard Jet DB";
    page[1] = 0x01;
    // sizeof includes the closing zero, so 16 bytes are copied.
    std::memcpy(page.data() + 4, kSignature, sizeof kSignature);
    page[0x14] = 0x01; // Jet 4
    le::Write16(page.data() + 0x3C, 1252); // code page
    le::Write32(page.data() + 0x3E, 0); // database key: pages are not encrypted
    le::Write16(page.data() + 0x6E, 0x0409); // sort order "General"
    le::Write64(page.data() + 0x72, DoubleBits(dCreated));
    static const std::uint8_t kKey[4] = { 0xC7, 0xDA, 0x39, 0x6B };
    // Has to stay the last step. It covers bytes 0x18 to 0x97, in which the code page, database
    // key, sort order and creation date lie; a field set there afterwards would not be encoded.
    // The signature and the version byte are outside.
    Rc4(kKey, sizeof kKey, page.data() + 0x18, 128);
}

// Describes MSysObjects as an ordinary table made of literals, so that its rows go through the
// same encoding and paging as the user's tables.
Table CatalogueTable(const Database& database)
{
    Table catalogue;
    catalogue.strName = "MSysObjects";
    catalogue.columns = {
        { "Id", ColumnType::LongInteger, 0, false },
        { "ParentId", ColumnType::LongInteger, 0, false },
        { "Name", ColumnType::Text, 255, true },
        { "Type", ColumnType::Integer, 0, false },
        { "DateCreate", ColumnType::DateTime, 0, false },
        { "DateUpdate", ColumnType::DateTime, 0, false },
        { "Flags", ColumnType::LongInteger, 0, false },
        { "LvProp", ColumnType::Ole, 0, false },
    };
    const std::string created = std::to_string(database.dCreated);
    auto addRow = [&](std::uint32_t id, std::uint32_t parent, const std::string& name, std::uint32_t flags) {
        // Parent and flags pass through int32 because the columns are signed: 0x80000002 becomes
        // -2147483646, whereas its unsigned value would fail the range check in Encode.
        catalogue.rows.push_back(
            { Value::Number(std::to_string(id)), Value::Number(std::to_string(static_cast<std::int32_t>(parent))),
                Value::String(name), Value::Number("1"), Value::Number(created), Value::Number(created),
                Value::Number(std::to_string(static_cast<std::int32_t>(flags))), Value::Null() });
    };
    // An Id is the number of the table's definition page: 2 for the catalogue itself and 3 + t for
    // the others. This has to match the order in which Build allocates pages.
    addRow(2, kTablesContainer, "MSysObjects", kSystemTableFlags);
    for (std::size_t t = 0; t < database.tables.size(); ++t)
        addRow(static_cast<std::uint32_t>(3 + t), kTablesContainer, database.tables[t].strName, 0);
    return catalogue;
}

} // namespace

// On success out receives the complete file; on failure it is left as it was, and the message is
// in m_strLastError.
bool CJet4Writer::Build(const Database& database, std::vector<std::uint8_t>& out)
{
    m_strLastError.clear();
    try {
        for (const auto& table : database.tables) {
            // The description parser lets a table without columns through, so it is refused here.
            if (table.columns.empty())
                throw WriteError("table " + table.strName + " has no columns");
        }
        Image image;
        // The order of these calls fixes the page numbers the rest relies on: 0, 1 and then 2 + t.
        image.Allocate(); // 0: header
        image.Allocate(); // 1: usage-map rows
        std::vector<Table> tables;
        // The catalogue must come first, as it takes page 2 and is recognised below by t == 0.
        tables.push_back(CatalogueTable(database));
        tables.insert(tables.end(), database.tables.begin(), database.tables.end());
        for (std::size_t t = 0; t < tables.size(); ++t)
            image.Allocate(); // 2 + t: definitions

        std::vector<std::vector<std::uint32_t>> dataPages;
        for (std::size_t t = 0; t < tables.size(); ++t) {
            TableWriter writer(image, tables[t], static_cast<std::uint32_t>(2 + t), database);
            writer.WriteRows();
            dataPages.push_back(writer.DataPages());
        }

        RowPages mapRows(image, 0, false);
        // A map row takes 69 bytes and a two-byte offset, so page 1 holds 57 of them, and Add
        // opens a further page for the 58th. With two maps per table that happens at the 29th
        // table, the catalogue included.
        mapRows.UsePage(1);
        for (std::size_t t = 0; t < tables.size(); ++t) {
            // May allocate pages for a large table, so the definition page is looked up only
            // afterwards, in the call below.
            const std::uint32_t usageMap = mapRows.Add(BuildUsageMap(image, dataPages[t]));
            // An empty map: no page is listed as having free space.
            const std::uint32_t freeMap = mapRows.Add(Bytes(kUsageMapSize, 0));
            WriteDefinition(image[static_cast<std::uint32_t>(2 + t)], tables[t], t == 0, usageMap, freeMap);
        }
        WriteHeaderPage(image[0], database.dCreated);
        out = image.Flatten();
        return true;
    } catch (const WriteError& error) {
        m_strLastError = error.what();
        return false;
    }
}

// Nothing is written unless the whole image could be built. m_strLastError takes the message of
// either step.
bool CJet4Writer::WriteFile(const Database& database, const std::string& path)
{
    std::vector<std::uint8_t> image;
    if (!Build(database, image))
        return false;
    // The view refers to image without copying it, so image has to live until the call returns.
    return platform::WriteFileReplacing(
        path, std::string_view(reinterpret_cast<const char*>(image.data()), image.size()), m_strLastError);
}

// Parses, builds and writes in one call. error is set only on failure, with the message of the
// step that failed.
bool WriteDescription(const std::string& description, const std::string& path, std::string& error)
{
    CJet4DescriptionParser parser;
    Database database;
    if (!parser.Parse(description, database)) {
        error = parser.GetLastError();
        return false;
    }
    CJet4Writer writer;
    if (!writer.WriteFile(database, path)) {
        error = writer.GetLastError();
        return false;
    }
    return true;
}

} // namespace jet4
