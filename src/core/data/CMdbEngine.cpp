#include "core/data/CMdbEngine.h"

#include "core/data/DatabaseFile.h"
#include "core/data/FileIdentity.h"
#include "core/data/JetValueText.h"
#include "core/data/OleDbCodes.h"
#include "core/text/Ascii.h"
#include "core/text/LittleEndian.h"
#include "platform/Platform.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <map>
#include <optional>
#include <vector>

// mdbtools.h needs glib's declarations first when compiled as C++.
#include <glib.h>
#include <mdbtools.h>

namespace {

// MSysObjects, the list of the tables, is defined on page 2.
constexpr std::uint32_t kSystemTablePage = 2;

EngineError UnrecognizedFormat(const std::string& path)
{
    return JetError(oledb::E_FAIL, "Unrecognized database format '" + path + "'.");
}

double ReadDouble(const unsigned char* p)
{
    return std::bit_cast<double>(le::Read64(p));
}

float ReadSingle(const unsigned char* p)
{
    return std::bit_cast<float>(le::Read32(p));
}

// Where a row lives: its slot in one of the table's data pages.
struct RowRef
{
    std::uint32_t page = 0;
    int row = 0;
};

struct RowSpan
{
    int start = 0;
    int size = 0;
};

enum class SlotKind { Normal, Deleted, Overflow, Bad };

// Row flags: 0x8000 marks a deleted row, 0x4000 a row that moved to another page and
// left a 4-byte pointer (page << 8 | row) in its slot.
SlotKind GetSlot(const unsigned char* page, const MdbFormatConstants& fmt, int row, RowSpan& span)
{
    const int rco = fmt.row_count_offset;
    const int pageSize = static_cast<int>(fmt.pg_size);
    const int nRows = static_cast<int>(le::Read16(page + rco));
    if (row < 0 || row >= nRows || rco + 2 + 2 * nRows > pageSize)
        return SlotKind::Bad;
    const std::uint32_t raw = le::Read16(page + rco + 2 + 2 * row);
    const int start = static_cast<int>(raw & 0x1FFF);
    const int end = row == 0 ? pageSize : static_cast<int>(le::Read16(page + rco + 2 * row) & 0x1FFF);
    if (start < rco + 2 + 2 * nRows || start >= end || end > pageSize)
        return SlotKind::Bad;
    span = { start, end - start };
    if (raw & 0x8000)
        return SlotKind::Deleted;
    if (raw & 0x4000)
        return SlotKind::Overflow;
    return SlotKind::Normal;
}

struct TableData
{
    MdbCatalogEntry entry {};
    MdbTableDef* def = nullptr;
    std::vector<std::uint32_t> pages;
    // Per column: (value, row) sorted by value; built on first use.
    std::map<int, std::optional<std::vector<std::pair<std::int64_t, RowRef>>>> locators;

    TableData() = default;
    TableData(const TableData&) = delete;
    TableData& operator=(const TableData&) = delete;
    ~TableData()
    {
        if (def)
            mdb_free_tabledef(def);
    }

    unsigned ColumnCount() const { return def && def->columns ? def->columns->len : 0; }
    MdbColumn* Column(unsigned i) const { return static_cast<MdbColumn*>(g_ptr_array_index(def->columns, i)); }
    std::uint32_t Owner() const { return static_cast<std::uint32_t>(entry.table_pg); }
};

// A cracked row: the fields point into the handle's page buffer, valid until the next
// page read.
struct CrackedRow
{
    RowSpan span;
    std::vector<MdbField> fields;
};

} // namespace

struct CMdbEngine::State
{
    MdbHandle* mdb = nullptr;
    std::string strPath; // resolved; empty for a file given open
    FileIdentity identity;
    std::uint32_t nPages = 0;
    // The first page beyond the end of the file that a query wanted (a memo's), else 0.
    std::uint32_t nMissingPage = 0;
    std::map<std::string, std::uint32_t> tablePages; // lower-case name -> definition page
    std::map<std::string, std::unique_ptr<TableData>> tables;

    State() = default;
    State(const State&) = delete;
    State& operator=(const State&) = delete;
    ~State()
    {
        tables.clear(); // the table definitions point into the handle
        if (mdb)
            mdb_close(mdb);
    }

    const MdbFormatConstants& Format() const { return *mdb->fmt; }
    int PageSize() const { return static_cast<int>(mdb->fmt->pg_size); }
    bool IsJet3() const { return mdb->f->jet_version == MDB_VER_JET3; }

    // A page of the file into buffer, in one system call (libmdb asks for the file's size
    // and seeks twice for every page it reads); false for page 0, one beyond the file, or a
    // short read.
    bool ReadPageInto(std::uint32_t page, unsigned char* buffer) const
    {
        const auto nSize = static_cast<std::size_t>(mdb->fmt->pg_size);
        return page != 0 && page < nPages
            && platform::ReadFileAt(::fileno(mdb->f->stream), std::uint64_t { page } * nSize, buffer, nSize);
    }

    // A page into libmdb's page buffer, kept as mdb_read_pg keeps it.
    bool ReadPage(std::uint32_t page)
    {
        if (page != 0 && mdb->cur_pg == page)
            return true;
        if (!ReadPageInto(page, mdb->pg_buf)) {
            mdb->cur_pg = 0; // the buffer holds no page
            return false;
        }
        mdb->cur_pg = page;
        mdb->cur_pos = 0;
        return true;
    }

    // A page into the second buffer, which libmdb keeps for no page in particular.
    bool ReadAltPage(std::uint32_t page) { return ReadPageInto(page, mdb->alt_pg_buf); }

    bool LoadDataPage(std::uint32_t page, std::uint32_t owner)
    {
        return ReadPage(page) && mdb->pg_buf[0] == MDB_PAGE_DATA && le::Read32(mdb->pg_buf + 4) == owner;
    }

    std::string DecodeText(const unsigned char* bytes, std::size_t n)
    {
        if (!IsJet3())
            return jettext::DecodeJet4Text(bytes, n);
        if (mdb->f->code_page == 1252 || mdb->f->code_page == 0)
            return jettext::DecodeWindows1252(bytes, n);
        std::vector<char> buffer(4 * n + 16);
        const int len = mdb_unicode2ascii(mdb, reinterpret_cast<const char*>(bytes), n, buffer.data(), buffer.size());
        return std::string(buffer.data(), static_cast<std::size_t>(std::max(len, 0)));
    }

    // One row of a long-value page, read through the second page buffer so that the
    // row being converted stays in the first.
    bool ReadLongValueRow(std::uint32_t pageRow, std::vector<unsigned char>& out)
    {
        const std::uint32_t page = pageRow >> 8;
        if (page >= nPages && nMissingPage == 0)
            nMissingPage = page; // the file is cut short: the query fails
        if (!ReadAltPage(page))
            return false;
        if (mdb->alt_pg_buf[0] != MDB_PAGE_DATA)
            return false;
        RowSpan span;
        if (GetSlot(mdb->alt_pg_buf, Format(), static_cast<int>(pageRow & 0xFF), span) == SlotKind::Bad)
            return false;
        out.assign(mdb->alt_pg_buf + span.start, mdb->alt_pg_buf + span.start + span.size);
        return true;
    }

    // Memo: a 12-byte reference (length and flags, page/row pointer), with the text in
    // the row (0x80), in one long-value row (0x40) or in a chain of rows each starting
    // with the pointer to the next (no flag).
    std::optional<std::string> ReadMemo(const unsigned char* field, int size)
    {
        if (size == 0)
            return std::string();
        if (size < MDB_MEMO_OVERHEAD)
            return std::nullopt;
        const std::uint32_t header = le::Read32(field);
        const std::uint32_t pointer = le::Read32(field + 4);
        std::vector<unsigned char> bytes;
        if (header & 0x80000000u) {
            bytes.assign(field + MDB_MEMO_OVERHEAD, field + size);
        } else if (header & 0x40000000u) {
            if (!ReadLongValueRow(pointer, bytes))
                return std::nullopt;
        } else {
            const std::size_t length = header & 0x3FFFFFFFu;
            // A damaged length must not make the chain walk (or its buffer) any longer
            // than the file itself.
            if (length > static_cast<std::size_t>(nPages) * static_cast<std::size_t>(PageSize()))
                return std::nullopt;
            std::uint32_t next = pointer;
            std::vector<unsigned char> chunk;
            while (next != 0 && bytes.size() < length) {
                if (!ReadLongValueRow(next, chunk) || chunk.size() <= 4)
                    return std::nullopt;
                next = le::Read32(chunk.data());
                bytes.insert(bytes.end(), chunk.begin() + 4, chunk.end());
            }
            if (bytes.size() < length)
                return std::nullopt;
            bytes.resize(length);
        }
        return DecodeText(bytes.data(), bytes.size());
    }

    static bool FieldInRow(const MdbField& field, const RowSpan& span)
    {
        return field.siz >= 0 && field.start >= span.start && field.start + field.siz <= span.start + span.size;
    }

    EngineField ConvertField(const TableData& table, const CrackedRow& row, unsigned i)
    {
        const MdbColumn* column = table.Column(i);
        const MdbField& field = row.fields[i];
        EngineField out;
        if (column->col_type == MDB_BOOL) {
            out.bNull = false;
            out.strText = jettext::FormatBool(!field.is_null); // the mask bit is the value
            return out;
        }
        if (field.is_null || !FieldInRow(field, row.span))
            return out;
        const unsigned char* p = mdb->pg_buf + field.start;
        const int size = field.siz;
        std::optional<std::string> text;
        switch (column->col_type) {
        case MDB_BYTE:
            if (size >= 1)
                text = jettext::FormatInteger(p[0]);
            break;
        case MDB_INT:
            if (size >= 2)
                text = jettext::FormatInteger(static_cast<std::int16_t>(le::Read16(p)));
            break;
        case MDB_LONGINT:
        case MDB_COMPLEX:
            if (size >= 4)
                text = jettext::FormatInteger(static_cast<std::int32_t>(le::Read32(p)));
            break;
        case MDB_MONEY:
            if (size >= 8)
                text = jettext::FormatCurrency(static_cast<std::int64_t>(le::Read64(p)));
            break;
        case MDB_FLOAT:
            if (size >= 4)
                text = jettext::FormatSingle(ReadSingle(p));
            break;
        case MDB_DOUBLE:
            if (size >= 8)
                text = jettext::FormatDouble(ReadDouble(p));
            break;
        case MDB_DATETIME:
            if (size >= 8)
                text = jettext::FormatDateTime(ReadDouble(p));
            break;
        case MDB_REPID:
            if (size >= 16)
                text = jettext::FormatGuid(p);
            break;
        case MDB_NUMERIC:
            if (size >= 17) {
                char* s = mdb_numeric_to_string(mdb, field.start, column->col_scale, column->col_prec);
                if (s) {
                    text = s;
                    g_free(s);
                }
            }
            break;
        case MDB_TEXT:
            text = DecodeText(p, static_cast<std::size_t>(size));
            break;
        case MDB_MEMO:
            text = ReadMemo(p, size);
            break;
        default: // binary and OLE values have no text form
            break;
        }
        if (text) {
            out.bNull = false;
            out.strText = std::move(*text);
        }
        return out;
    }

    // The value of a numeric field as an integer, when it is one exactly.
    std::optional<std::int64_t> IntegerKey(const TableData& table, const CrackedRow& row, unsigned i)
    {
        const MdbColumn* column = table.Column(i);
        const MdbField& field = row.fields[i];
        if (column->col_type == MDB_BOOL)
            return field.is_null ? 0 : -1;
        if (field.is_null || !FieldInRow(field, row.span))
            return std::nullopt;
        const unsigned char* p = mdb->pg_buf + field.start;
        const int size = field.siz;
        double d = 0;
        switch (column->col_type) {
        case MDB_BYTE:
            return size >= 1 ? std::optional<std::int64_t>(p[0]) : std::nullopt;
        case MDB_INT:
            return size >= 2 ? std::optional<std::int64_t>(static_cast<std::int16_t>(le::Read16(p))) : std::nullopt;
        case MDB_LONGINT:
        case MDB_COMPLEX:
            return size >= 4 ? std::optional<std::int64_t>(static_cast<std::int32_t>(le::Read32(p))) : std::nullopt;
        case MDB_MONEY: {
            if (size < 8)
                return std::nullopt;
            const auto units = static_cast<std::int64_t>(le::Read64(p));
            if (units % 10000 != 0)
                return std::nullopt;
            return units / 10000;
        }
        case MDB_FLOAT:
            if (size < 4)
                return std::nullopt;
            d = ReadSingle(p);
            break;
        case MDB_DOUBLE:
        case MDB_DATETIME:
            if (size < 8)
                return std::nullopt;
            d = ReadDouble(p);
            break;
        default:
            return std::nullopt;
        }
        if (!std::isfinite(d) || d != std::trunc(d) || std::fabs(d) >= 9.2e18)
            return std::nullopt;
        return static_cast<std::int64_t>(d);
    }

    // Cracks the row in the current page buffer; for a moved row, follows its pointer
    // (which loads the other page).
    bool CrackSlot(const TableData& table, int row, CrackedRow& cracked)
    {
        SlotKind kind = GetSlot(mdb->pg_buf, Format(), row, cracked.span);
        if (kind == SlotKind::Overflow) {
            if (cracked.span.size < 4)
                return false;
            const std::uint32_t target = le::Read32(mdb->pg_buf + cracked.span.start);
            if (!LoadDataPage(target >> 8, table.Owner()))
                return false;
            // The moved row itself is marked deleted so that scans pass over it.
            kind = GetSlot(mdb->pg_buf, Format(), static_cast<int>(target & 0xFF), cracked.span);
            if (kind == SlotKind::Deleted)
                kind = SlotKind::Normal;
        }
        if (kind != SlotKind::Normal)
            return false;
        cracked.fields.assign(table.ColumnCount(), MdbField {});
        if (cracked.fields.empty())
            return true;
        return mdb_crack_row(
                   table.def, cracked.span.start, static_cast<std::size_t>(cracked.span.size), cracked.fields.data())
            >= 0;
    }

    // Calls fn(ref, cracked) for every live row of the table, in page order.
    template <typename Fn> void ForEachRow(const TableData& table, Fn fn)
    {
        CrackedRow cracked;
        for (const std::uint32_t page : table.pages) {
            if (!LoadDataPage(page, table.Owner()))
                continue;
            const int nRows = static_cast<int>(le::Read16(mdb->pg_buf + Format().row_count_offset));
            for (int row = 0; row < nRows; ++row) {
                if (!LoadDataPage(page, table.Owner())) // a moved row loaded another page
                    break;
                if (CrackSlot(table, row, cracked))
                    fn(RowRef { page, row }, cracked);
            }
        }
    }

    bool CrackAt(const TableData& table, const RowRef& ref, CrackedRow& cracked)
    {
        return LoadDataPage(ref.page, table.Owner()) && CrackSlot(table, ref.row, cracked);
    }

    // The pages a usage map marks: type 0 holds a start page and a bitmap, type 1
    // pointers to map pages whose bitmaps cover (page size - 4) * 8 pages each. A page the
    // map names beyond the end of the file is left out; the first of them goes to beyond.
    std::vector<std::uint32_t> ListPages(const unsigned char* map, std::size_t size, std::uint32_t* beyond = nullptr)
    {
        std::vector<std::uint32_t> pages;
        const auto note = [&](std::uint64_t page) {
            if (beyond && *beyond == 0)
                *beyond = static_cast<std::uint32_t>(std::min<std::uint64_t>(page, UINT32_MAX));
        };
        if (!map || size < 1)
            return pages;
        if (map[0] == 0 && size >= 5) {
            const std::uint32_t first = le::Read32(map + 1);
            for (std::size_t bit = 0; bit < (size - 5) * 8; ++bit) {
                if (!(map[5 + bit / 8] & (1u << (bit % 8))))
                    continue;
                const std::uint64_t page = static_cast<std::uint64_t>(first) + bit;
                if (page >= nPages) {
                    note(page); // and every later one is beyond too
                    break;
                }
                pages.push_back(static_cast<std::uint32_t>(page));
            }
        } else if (map[0] == 1) {
            const std::uint64_t bitsPerPage = (static_cast<std::uint64_t>(PageSize()) - 4) * 8;
            for (std::size_t k = 0; k < (size - 1) / 4; ++k) {
                const std::uint32_t mapPage = le::Read32(map + 1 + 4 * k);
                if (mapPage >= nPages)
                    note(mapPage);
                if (!ReadAltPage(mapPage) || mdb->alt_pg_buf[0] != MDB_PAGE_MAP)
                    continue;
                for (std::uint64_t bit = 0; bit < bitsPerPage; ++bit) {
                    if (!(mdb->alt_pg_buf[4 + bit / 8] & (1u << (bit % 8))))
                        continue;
                    const std::uint64_t page = k * bitsPerPage + bit;
                    if (page >= nPages) {
                        note(page);
                        break;
                    }
                    pages.push_back(static_cast<std::uint32_t>(page));
                }
            }
        }
        return pages;
    }

    // The first page of the table's that lies beyond the end of the file, else 0: of its
    // definition and the pages that continue it, of its usage map and of the pages the map
    // marks. A file cut short (a copy that stopped, a full disk) still opens in libmdb, whose
    // reads of the missing pages then fail one by one, and its tables would seem to hold
    // fewer rows or none. Pages that are there but damaged are the queries' concern.
    std::uint32_t MissingPageOf(std::uint32_t tdefPage)
    {
        std::vector<unsigned char> definition(static_cast<std::size_t>(PageSize()));
        std::uint32_t usageMap = 0;
        std::uint32_t page = tdefPage;
        for (std::uint32_t hop = 0; page != 0 && hop < nPages; ++hop) {
            if (page >= nPages)
                return page;
            if (!ReadPageInto(page, definition.data()) || definition[0] != MDB_PAGE_TABLE)
                return 0;
            if (hop == 0)
                usageMap = le::Read32(definition.data() + Format().tab_usage_map_offset);
            page = le::Read32(definition.data() + 4); // the next page of a long definition
        }
        if ((usageMap >> 8) >= nPages)
            return usageMap >> 8;
        std::vector<unsigned char> map;
        if (!ReadLongValueRow(usageMap, map))
            return 0;
        std::uint32_t beyond = 0;
        ListPages(map.data(), map.size(), &beyond);
        return beyond;
    }

    // Reads a table definition through libmdb after checking what libmdb would
    // otherwise trust: the page type and the pointers to the usage maps.
    std::unique_ptr<TableData> LoadTable(const std::string& name, std::uint32_t tdefPage)
    {
        if (!ReadPage(tdefPage) || mdb->pg_buf[0] != MDB_PAGE_TABLE)
            return nullptr;
        const auto& fmt = Format();
        for (const std::uint16_t offset : { fmt.tab_usage_map_offset, fmt.tab_free_map_offset }) {
            const std::uint32_t pageRow = le::Read32(mdb->pg_buf + offset);
            if ((pageRow >> 8) == 0 || (pageRow >> 8) >= nPages)
                return nullptr;
        }
        auto table = std::make_unique<TableData>();
        table->entry.mdb = mdb;
        table->entry.object_type = MDB_TABLE;
        table->entry.table_pg = tdefPage;
        std::snprintf(table->entry.object_name, sizeof table->entry.object_name, "%s", name.c_str());
        table->def = mdb_read_table(&table->entry);
        if (!table->def || !mdb_read_columns(table->def) || !table->def->usage_map || table->def->map_sz < 1)
            return nullptr;
        table->pages = ListPages(table->def->usage_map, table->def->map_sz);
        return table;
    }

    int FindColumn(const TableData& table, const std::string& name) const
    {
        for (unsigned i = 0; i < table.ColumnCount(); ++i) {
            if (g_ascii_strcasecmp(table.Column(i)->name, name.c_str()) == 0)
                return static_cast<int>(i);
        }
        return -1;
    }

    // The tables of MSysObjects, read here rather than by libmdb's mdb_read_catalog, which
    // trusts every pointer of the file.
    bool ReadTableList()
    {
        auto system = LoadTable("MSysObjects", kSystemTablePage);
        if (!system)
            return false;
        const int idColumn = FindColumn(*system, "Id");
        const int nameColumn = FindColumn(*system, "Name");
        const int typeColumn = FindColumn(*system, "Type");
        if (idColumn < 0 || nameColumn < 0 || typeColumn < 0)
            return false;
        ForEachRow(*system, [&](const RowRef&, const CrackedRow& row) {
            const auto id = IntegerKey(*system, row, static_cast<unsigned>(idColumn));
            const auto type = IntegerKey(*system, row, static_cast<unsigned>(typeColumn));
            const EngineField name = ConvertField(*system, row, static_cast<unsigned>(nameColumn));
            if (!id || !type || name.bNull || (*type & 0x7F) != MDB_TABLE)
                return;
            tablePages.emplace(ascii::Lower(name.strText), static_cast<std::uint32_t>(*id & 0x00FFFFFF));
        });
        tablePages.emplace("msysobjects", kSystemTablePage);
        tables.emplace("msysobjects", std::move(system));
        return true;
    }
};

namespace {

struct SortKey
{
    int nKind = 0; // 0 null, 1 number, 2 text
    double dNumber = 0;
    std::string strText;
};

int CompareText(const std::string& a, const std::string& b)
{
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const auto ca = static_cast<unsigned char>(ascii::Lower(a[i]));
        const auto cb = static_cast<unsigned char>(ascii::Lower(b[i]));
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// Nulls first, then numbers, then texts (case-insensitive, as Jet's general sort order).
bool KeyLess(const SortKey& a, const SortKey& b)
{
    if (a.nKind != b.nKind)
        return a.nKind < b.nKind;
    if (a.nKind == 1)
        return a.dNumber < b.dNumber;
    if (a.nKind == 2)
        return CompareText(a.strText, b.strText) < 0;
    return false;
}

bool IsComparableWithInteger(int type)
{
    switch (type) {
    case MDB_BOOL:
    case MDB_BYTE:
    case MDB_INT:
    case MDB_LONGINT:
    case MDB_COMPLEX:
    case MDB_MONEY:
    case MDB_FLOAT:
    case MDB_DOUBLE:
    case MDB_DATETIME:
        return true;
    default:
        return false;
    }
}

} // namespace

CMdbEngine::CMdbEngine()
    : CMdbEngine(Options {})
{
}

CMdbEngine::CMdbEngine(Options options, OpeningSteps steps)
    : m_options(options)
    , m_steps(std::move(steps))
{
}

CMdbEngine::~CMdbEngine()
{
    Close();
}

namespace {

// The file ends before a page one of its tables needs.
EngineError CutShort(
    const std::string& path, const std::string& table, std::uint32_t page, std::uint64_t pageSize, std::int64_t size)
{
    return JetError(oledb::E_FAIL,
        "The database file '" + path + "' is cut short: it ends after " + std::to_string(size)
            + " bytes, and its table '" + table + "' needs page " + std::to_string(page) + " (bytes "
            + std::to_string(page * pageSize) + " to " + std::to_string((page + 1) * pageSize - 1) + ").");
}

// Reads the open file: the checks that make a database, libmdb on its first page, then the
// list of tables. strPath is the file's path when it was opened by name (Refresh looks at
// it), empty otherwise; strName is what errors call it.
std::unique_ptr<CMdbEngine::State> OpenState(platform::FileHandle file, const std::string& strName,
    const std::string& strPath, const CMdbEngine::OpeningSteps& steps, EngineError& error)
{
    FileIdentity identity;
    unsigned char header[0x20] = {};
    const bool bHeader
        = GetOpenFileIdentity(file.Get(), identity) && platform::ReadFileAt(file.Get(), 0, header, sizeof header);

    // libmdb "opens" empty, zero-filled and foreign files; check what makes a database.
    const bool bSignature
        = std::memcmp(header + 4, "Standard Jet DB", 16) == 0 || std::memcmp(header + 4, "Standard ACE DB", 16) == 0;
    const unsigned version = header[0x14];
    const bool bJet3 = version == MDB_VER_JET3;
    const off_t pageSize = bJet3 ? 2048 : 4096;
    if (!bHeader || header[0] != 0 || !bSignature || version > MDB_VER_ACCDB_2019 || identity.size < 3 * pageSize) {
        error = UnrecognizedFormat(strName);
        return nullptr;
    }
    if (steps.beforeFirstPage && !steps.beforeFirstPage(bJet3, error))
        return nullptr;

    // libmdb opens files only by name: it reads the first page from a copy, then the rest
    // from the file itself. The copy must outlive its stream, which the state closes.
    std::vector<unsigned char> firstPage(static_cast<std::size_t>(pageSize));
    if (!platform::ReadFileAt(file.Get(), 0, firstPage.data(), firstPage.size())) {
        error = UnrecognizedFormat(strName);
        return nullptr;
    }
    auto state = std::make_unique<CMdbEngine::State>();
    state->strPath = strPath;
    state->mdb = mdb_open_buffer(firstPage.data(), firstPage.size(), MDB_NOFLAGS);
    if (!state->mdb || state->mdb->fmt->pg_size != pageSize) {
        error = UnrecognizedFormat(strName);
        return nullptr;
    }
    if (steps.afterFirstPage && !steps.afterFirstPage(bJet3, error))
        return nullptr;
    FILE* stream = ::fdopen(file.Get(), "r");
    if (!stream) {
        error = UnrecognizedFormat(strName);
        return nullptr;
    }
    file.Release(); // the stream's now
    std::fclose(state->mdb->f->stream);
    state->mdb->f->stream = stream;

    state->identity = identity;
    // Only whole pages: a last page cut in two cannot be read.
    state->nPages = static_cast<std::uint32_t>(
        std::min<off_t>(state->identity.size / pageSize, std::numeric_limits<std::uint32_t>::max()));
    const auto cutShort = [&](const std::string& table, std::uint32_t page) {
        error = CutShort(strName, table, page, static_cast<std::uint64_t>(pageSize), state->identity.size);
        return nullptr;
    };
    if (const std::uint32_t missing = state->MissingPageOf(kSystemTablePage))
        return cutShort("MSysObjects", missing);
    if (!state->ReadTableList()) {
        error = UnrecognizedFormat(strName);
        return nullptr;
    }
    for (const auto& [name, page] : state->tablePages) {
        if (const std::uint32_t missing = state->MissingPageOf(page))
            return cutShort(name, missing);
    }
    return state;
}

} // namespace

std::uint32_t CMdbEngine::Open(const std::string& strPath, EngineError& error)
{
    Close();
    std::string resolved;
    platform::FileHandle file = OpenDatabaseFile(strPath, strPath, error, &resolved);
    if (file.IsOpen())
        m_pState = OpenState(std::move(file), strPath, resolved, m_steps, error);
    if (!m_pState)
        return error.dwCode;
    m_strPath = strPath;
    return oledb::S_OK;
}

std::uint32_t CMdbEngine::OpenFile(platform::FileHandle file, const std::string& strName, EngineError& error)
{
    Close();
    m_pState = OpenState(std::move(file), strName, {}, m_steps, error);
    if (!m_pState)
        return error.dwCode;
    m_strPath.clear();
    return oledb::S_OK;
}

void CMdbEngine::Close()
{
    m_pState.reset();
}

bool CMdbEngine::IsOpen() const
{
    return m_pState != nullptr;
}

bool CMdbEngine::Refresh(EngineError& error)
{
    FileIdentity now;
    // A file given open is its owner's to look at. A file that is gone stays readable
    // through the open handle.
    if (m_pState->strPath.empty() || !GetFileIdentity(m_pState->strPath, now) || now == m_pState->identity) {
        m_pState->mdb->cur_pg = 0; // read pages from the file again
        return true;
    }
    std::string resolved;
    platform::FileHandle file = OpenDatabaseFile(m_strPath, m_strPath, error, &resolved);
    auto state = file.IsOpen() ? OpenState(std::move(file), m_strPath, resolved, m_steps, error) : nullptr;
    if (!state)
        return false;
    m_pState = std::move(state);
    return true;
}

namespace {

using State = CMdbEngine::State;
using Locator = std::vector<std::pair<std::int64_t, RowRef>>;
using KeyedRow = std::pair<SortKey, std::vector<EngineField>>;

// What a statement asks of one table, its columns found.
struct Query
{
    TableData* pTable = nullptr;
    int nWhereColumn = -1; // -1: every row
    std::int64_t nWhereValue = 0;
    int nOrderColumn = -1; // -1: page order
    bool bDescending = false;
};

// The table by name, its definition read on first use.
TableData* FindTable(State& state, const std::string& name, EngineError& error)
{
    const std::string key = ascii::Lower(name);
    auto it = state.tables.find(key);
    if (it != state.tables.end())
        return it->second.get();
    const auto entry = state.tablePages.find(key);
    auto table = entry == state.tablePages.end() ? nullptr : state.LoadTable(name, entry->second);
    if (!table) {
        error = JetError(oledb::DB_E_NOTABLE,
            "The Microsoft Jet database engine cannot find the input table or query '" + name
                + "'.  Make sure it exists and its name is spelled correctly.");
        return nullptr;
    }
    return state.tables.emplace(key, std::move(table)).first->second.get();
}

// A column the statement names, or -1 for none; false when the table has no such column.
bool FindQueryColumn(
    State& state, const TableData& table, const std::optional<std::string>& name, int& nIndex, EngineError& error)
{
    nIndex = name ? state.FindColumn(table, *name) : -1;
    if (name && nIndex < 0) {
        error = JetError(oledb::DB_E_PARAMNOTOPTIONAL, "No value given for one or more required parameters.");
        return false;
    }
    return true;
}

// The table and columns the statement names; false with Jet's error when one is missing or
// the criterion's column cannot be compared with an integer.
bool PlanQuery(State& state, const SelectStatement& statement, Query& query, EngineError& error)
{
    query.pTable = FindTable(state, statement.strTable, error);
    if (!query.pTable)
        return false;
    const TableData& table = *query.pTable;
    if (!FindQueryColumn(state, table, statement.whereColumn, query.nWhereColumn, error)
        || !FindQueryColumn(state, table, statement.orderColumn, query.nOrderColumn, error))
        return false;
    if (query.nWhereColumn >= 0
        && !IsComparableWithInteger(table.Column(static_cast<unsigned>(query.nWhereColumn))->col_type)) {
        error = JetError(oledb::DB_E_CANTCONVERTVALUE, "Data type mismatch in criteria expression.");
        return false;
    }
    query.nWhereValue = statement.nWhereValue;
    query.bDescending = statement.bDescending;
    return true;
}

bool Matches(State& state, const Query& query, const CrackedRow& cracked)
{
    if (query.nWhereColumn < 0)
        return true;
    const auto value = state.IntegerKey(*query.pTable, cracked, static_cast<unsigned>(query.nWhereColumn));
    return value && *value == query.nWhereValue;
}

// The row's fields as text, with the key it sorts by: numeric columns by number, others
// by text.
KeyedRow TakeRow(State& state, const Query& query, const CrackedRow& cracked)
{
    const TableData& table = *query.pTable;
    std::vector<EngineField> fields;
    fields.reserve(table.ColumnCount());
    for (unsigned i = 0; i < table.ColumnCount(); ++i)
        fields.push_back(state.ConvertField(table, cracked, i));
    SortKey sortKey;
    if (query.nOrderColumn >= 0) {
        const auto column = static_cast<unsigned>(query.nOrderColumn);
        if (IsComparableWithInteger(table.Column(column)->col_type)) {
            if (const auto number = state.IntegerKey(table, cracked, column)) {
                sortKey.nKind = 1;
                sortKey.dNumber = static_cast<double>(*number);
            } else if (!fields[column].bNull) {
                sortKey.nKind = 1;
                sortKey.dNumber = std::strtod(fields[column].strText.c_str(), nullptr);
            }
        } else if (!fields[column].bNull) {
            sortKey.nKind = 2;
            sortKey.strText = fields[column].strText;
        }
    }
    return { std::move(sortKey), std::move(fields) };
}

std::vector<KeyedRow> ScanRows(State& state, const Query& query)
{
    std::vector<KeyedRow> rows;
    state.ForEachRow(*query.pTable, [&](const RowRef&, const CrackedRow& cracked) {
        if (Matches(state, query, cracked))
            rows.push_back(TakeRow(state, query, cracked));
    });
    return rows;
}

// Value and place of every row whose criterion column holds an integer, by value; one scan.
Locator BuildLocator(State& state, const Query& query)
{
    Locator locator;
    // Room for as many rows as the pages can hold, up to a million (room not written costs
    // no memory), and a sort in place: a table of a hundred thousand rows then costs no
    // copies of its locator.
    const std::size_t nRowsPerPage = static_cast<std::size_t>(state.PageSize()) / 16;
    locator.reserve(std::min<std::size_t>(query.pTable->pages.size() * nRowsPerPage, std::size_t { 1 } << 20));
    const auto column = static_cast<unsigned>(query.nWhereColumn);
    state.ForEachRow(*query.pTable, [&](const RowRef& ref, const CrackedRow& cracked) {
        if (const auto value = state.IntegerKey(*query.pTable, cracked, column))
            locator.emplace_back(*value, ref);
    });
    // Rows of one value stay in page order: the place breaks the tie.
    std::sort(locator.begin(), locator.end(), [](const auto& a, const auto& b) {
        if (a.first != b.first)
            return a.first < b.first;
        return a.second.page != b.second.page ? a.second.page < b.second.page : a.second.row < b.second.row;
    });
    return locator;
}

// The rows the locator names for the criterion's value, read from the file again; false
// when one of them moved or changed since the locator was built.
bool ReadLocatedRows(State& state, const Query& query, const Locator& locator, std::vector<KeyedRow>& rows)
{
    rows.clear();
    const auto range = std::equal_range(locator.begin(), locator.end(), std::make_pair(query.nWhereValue, RowRef {}),
        [](const auto& a, const auto& b) { return a.first < b.first; });
    CrackedRow cracked;
    for (auto it = range.first; it != range.second; ++it) {
        if (!state.CrackAt(*query.pTable, it->second, cracked) || !Matches(state, query, cracked))
            return false;
        rows.push_back(TakeRow(state, query, cracked));
    }
    return true;
}

// The matching rows through the column's locator, built on first use and built again once
// when stale; false when even the new one is stale (the file changes under us: scan).
bool ReadThroughLocator(State& state, const Query& query, std::vector<KeyedRow>& rows)
{
    auto& slot = query.pTable->locators[query.nWhereColumn];
    if (!slot)
        slot = BuildLocator(state, query);
    if (ReadLocatedRows(state, query, *slot, rows))
        return true;
    slot = BuildLocator(state, query);
    return ReadLocatedRows(state, query, *slot, rows);
}

void SortRows(const Query& query, std::vector<KeyedRow>& rows)
{
    if (query.nOrderColumn < 0)
        return;
    std::stable_sort(rows.begin(), rows.end(), [&](const auto& a, const auto& b) {
        return query.bDescending ? KeyLess(b.first, a.first) : KeyLess(a.first, b.first);
    });
}

} // namespace

namespace {

// The plan of the statement before, for the next of a batch that names the same table and
// columns (a batch of lookups differs only in the value).
struct PlanCache
{
    bool bValid = false;
    SelectStatement statement;
    Query query;

    bool Reuse(const SelectStatement& next, Query& out) const
    {
        if (!bValid || next.strTable != statement.strTable || next.whereColumn != statement.whereColumn
            || next.orderColumn != statement.orderColumn)
            return false;
        out = query;
        out.nWhereValue = next.nWhereValue;
        out.bDescending = next.bDescending;
        return true;
    }
};

EngineError NotOpen()
{
    return JetError(oledb::E_FAIL, "The database is not open.");
}

// One statement on a state whose file was looked at.
bool Run(State& state, const SelectStatement& statement, bool bUseLocator, PlanCache& plans, EngineResult& result,
    EngineError& error)
{
    Query query;
    if (!plans.Reuse(statement, query)) {
        if (!PlanQuery(state, statement, query, error))
            return false;
        plans.bValid = true;
        plans.statement = statement;
        plans.query = query;
    }
    const TableData& table = *query.pTable;
    state.nMissingPage = 0;
    result.columns.reserve(table.ColumnCount());
    for (unsigned i = 0; i < table.ColumnCount(); ++i)
        result.columns.emplace_back(table.Column(i)->name);
    std::vector<KeyedRow> rows;
    const bool bLocated = query.nWhereColumn >= 0 && bUseLocator && ReadThroughLocator(state, query, rows);
    if (!bLocated)
        rows = ScanRows(state, query);
    if (state.nMissingPage != 0) {
        // Long values the open does not look at: their pages are named by the rows alone.
        result = EngineResult {};
        error = CutShort(state.strPath, statement.strTable, state.nMissingPage,
            static_cast<std::uint64_t>(state.PageSize()), state.identity.size);
        return false;
    }
    SortRows(query, rows);
    result.rows.reserve(rows.size());
    for (auto& row : rows)
        result.rows.push_back(std::move(row.second));
    return true;
}

} // namespace

bool CMdbEngine::Select(const SelectStatement& statement, EngineResult& result, EngineError& error)
{
    result = EngineResult {};
    if (!m_pState) {
        error = NotOpen();
        return false;
    }
    if (!Refresh(error))
        return false;
    PlanCache plans;
    return Run(*m_pState, statement, m_options.bUseLocator, plans, result, error);
}

void CMdbEngine::SelectEach(const std::vector<SelectStatement>& statements, const OutcomeSink& sink)
{
    if (statements.empty())
        return;
    // The file is looked at once for the batch, and a page that the lookups before read is
    // not read again: the batch reads the file as it was when it began.
    EngineError failure;
    if (!m_pState)
        failure = NotOpen();
    const bool bReady = m_pState && Refresh(failure);
    PlanCache plans;
    for (std::size_t i = 0; i < statements.size(); ++i) {
        SelectOutcome outcome;
        if (bReady)
            outcome.bSucceeded
                = Run(*m_pState, statements[i], m_options.bUseLocator, plans, outcome.result, outcome.error);
        else
            outcome.error = failure;
        if (!sink(i, outcome))
            return;
    }
}

std::unique_ptr<IDatabaseEngine> CreateMdbEngine()
{
    return std::make_unique<CMdbEngine>();
}
