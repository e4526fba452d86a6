/*
 * Serialises version data into one byte vector as a tree of nodes. The setters only collect
 * translations and string tables, and nothing is encoded until Build, which is const and can be
 * called again after more additions. Build nests callbacks: PutNode writes a node's header, key
 * and value, then calls back to append the children to the same buffer, so offsets and alignment
 * count from the start of the block. A false result from any node travels up through the callbacks
 * and Build drops the partial bytes.
 */
#include "versionblock/CVersionBlockWriter.h"

#include "core/text/LittleEndian.h"
#include "core/text/Utf8.h"

#include <charconv>
#include <functional>

namespace {

using Bytes = std::vector<std::uint8_t>;

// A byte that starts no whole sequence becomes U+FFFD, and so does a sequence beyond
// U+10FFFF.
std::u16string Utf8ToUtf16(const std::string& text)
{
    std::u16string out;
    for (std::size_t i = 0; i < text.size();) {
        std::uint32_t cp = 0;
        std::size_t length = 0;
        if (!utf::DecodeUtf8At(text, i, cp, length)) {
            cp = 0xFFFD;
            // Stepping over one byte keeps the loop moving and lets decoding resume at the next
            // byte.
            length = 1;
        } else if (cp > 0x10FFFF) {
            // The decoded length is kept, so the whole sequence gives a single replacement
            // character.
            cp = 0xFFFD;
        }
        utf::AppendUtf16(out, cp);
        i += length;
    }
    return out;
}
void Pad(Bytes& out)
{
    while (out.size() % 4 != 0)
        out.push_back(0);
}

// Appends one node: header, key, value and the children that addChildren writes. Its
// length covers everything up to the end of its last child, without trailing padding.
bool PutNode(Bytes& out, const std::string& key, bool text, const Bytes& value, std::uint16_t valueLength,
    const std::function<bool(Bytes&)>& addChildren)
{
    // Padding comes before the start is taken, so it counts in the parent's length but not in this
    // node's or the previous sibling's.
    Pad(out);
    const std::size_t start = out.size();
    // Placeholder for the length, which is known only once the children are written.
    le::Append16(out, 0);
    le::Append16(out, valueLength);
    le::Append16(out, text ? 1 : 0);
    for (char16_t unit : Utf8ToUtf16(key))
        le::Append16(out, unit);
    le::Append16(out, 0);
    // Aligns the value to four bytes: the key "Translation" ends at 6 + 22 + 2 = 30 bytes, so two
    // zeros follow and the value starts at 32.
    Pad(out);
    out.insert(out.end(), value.begin(), value.end());
    if (addChildren && !addChildren(out))
        return false;
    const std::size_t length = out.size() - start;
    if (length > kMaxVersionBlockSize)
        return false;
    // Addressed by offset because the appends may have reallocated the buffer; the size check must
    // come before this narrowing to 16 bits.
    le::Write16(out.data() + start, static_cast<std::uint16_t>(length));
    return true;
}

} // namespace

CVersionBlockWriter::CVersionBlockWriter()
    : m_fixed()
{
    m_fixed.dwSignature = VS_FFI_SIGNATURE;
    m_fixed.dwStrucVersion = VS_FFI_STRUCVERSION;
    m_fixed.dwFileFlagsMask = VS_FFI_FILEFLAGSMASK;
}

// Reads one number per pass and leaves ms and ls untouched on failure. "1.2" gives ms 0x00010002
// and ls 0; an empty text, "1." and a fifth part all fail.
bool CVersionBlockWriter::ParseVersion(const std::string& text, std::uint32_t& ms, std::uint32_t& ls)
{
    std::uint32_t parts[4] = {};
    const char* p = text.data();
    const char* end = text.data() + text.size();
    for (int i = 0; i < 4; ++i) {
        std::uint32_t value = 0;
        const auto [next, error] = std::from_chars(p, end, value);
        if (error != std::errc() || value > 0xFFFF)
            return false;
        parts[i] = value;
        p = next;
        if (p == end)
            break;
        if (*p != '.' || i == 3)
            return false;
        ++p;
    }
    ms = parts[0] << 16 | parts[1];
    ls = parts[2] << 16 | parts[3];
    return true;
}

void CVersionBlockWriter::AddTranslation(std::uint16_t language, std::uint16_t codePage)
{
    m_translations.emplace_back(language, codePage);
}

// Table names are compared exactly, including case, and a repeated key is appended as a second
// entry rather than replacing the first.
void CVersionBlockWriter::AddString(const std::string& table, const std::string& key, const std::string& value)
{
    for (StringTable& existing : m_tables) {
        if (existing.strName == table) {
            existing.strings.emplace_back(key, value);
            return;
        }
    }
    m_tables.push_back({ table, { { key, value } } });
}

std::vector<std::uint8_t> CVersionBlockWriter::Build() const
{
    Bytes fixed;
    for (std::uint32_t field :
        { m_fixed.dwSignature, m_fixed.dwStrucVersion, m_fixed.dwFileVersionMS, m_fixed.dwFileVersionLS,
            m_fixed.dwProductVersionMS, m_fixed.dwProductVersionLS, m_fixed.dwFileFlagsMask, m_fixed.dwFileFlags,
            m_fixed.dwFileOS, m_fixed.dwFileType, m_fixed.dwFileSubtype, m_fixed.dwFileDateMS, m_fixed.dwFileDateLS })
        le::Append32(fixed, field);

    auto stringFileInfo = [this](Bytes& out) {
        // Without tables the node is left out, which counts as success.
        if (m_tables.empty())
            return true;
        return PutNode(out, "StringFileInfo", true, {}, 0, [this](Bytes& tables) {
            for (const StringTable& table : m_tables) {
                const bool ok = PutNode(tables, table.strName, true, {}, 0, [&table](Bytes& strings) {
                    for (const auto& [key, value] : table.strings) {
                        const std::u16string text = Utf8ToUtf16(value);
                        Bytes bytes;
                        for (char16_t unit : text)
                            le::Append16(bytes, unit);
                        le::Append16(bytes, 0);
                        // Text lengths count UTF-16 units with the terminator.
                        if (!PutNode(strings, key, true, bytes, static_cast<std::uint16_t>(text.size() + 1), nullptr))
                            return false;
                    }
                    return true;
                });
                if (!ok)
                    return false;
            }
            return true;
        });
    };
    auto varFileInfo = [this](Bytes& out) {
        if (m_translations.empty() && !m_bEmptyTranslations)
            return true;
        return PutNode(out, "VarFileInfo", true, {}, 0, [this](Bytes& vars) {
            Bytes pairs;
            for (const auto& [language, codePage] : m_translations) {
                le::Append16(pairs, language);
                le::Append16(pairs, codePage);
            }
            // A binary value's length is in bytes, four per pair, unlike the unit count used for
            // texts.
            return PutNode(vars, "Translation", false, pairs, static_cast<std::uint16_t>(pairs.size()), nullptr);
        });
    };

    Bytes block;
    const bool ok = PutNode(block, kVersionInfoKey, false, fixed, static_cast<std::uint16_t>(fixed.size()),
        [&](Bytes& out) { return stringFileInfo(out) && varFileInfo(out); });
    return ok ? block : Bytes();
}
