/*
 * Holds one version block in memory and looks up its numbers and texts on demand. Both ways of
 * loading start with a reset and end in the same adopting step, which takes over the buffer,
 * requires a fixed part and notes the first translation. The fixed part and the translation table
 * are kept as pointers into that buffer, so they live only as long as it stays unchanged. The text
 * getters build a query path from the noted language and code page each time.
 */
#include "core/details/CVersionInfoReader.h"

#include "core/details/VerQueryValue.h"
#include "core/details/VersionBlockLoader.h"
#include "core/text/LittleEndian.h"

#include <bit>
#include <cerrno>
#include <cstdio>
#include <utility>
#include <vector>

namespace {

constexpr std::uint16_t kDefaultLanguage = 0x0000;
constexpr std::uint16_t kDefaultCodePage = 0x04E4;

} // namespace

CVersionInfoReader::CVersionInfoReader()
    : m_wLanguage(kDefaultLanguage)
    , m_wCodePage(kDefaultCodePage)
    , m_pTranslations(nullptr)
    , m_nTranslations(0)
    , m_pFixedInfo(nullptr)
    , m_nLastError(0)
{
}

CVersionInfoReader::~CVersionInfoReader() = default;

void CVersionInfoReader::Reset()
{
    // The two pointers refer to this buffer and have to go with it. The last error stays, so a
    // caller can still ask for it after a failed load.
    m_data.clear();
    m_pFixedInfo = nullptr;
    m_pTranslations = nullptr;
    m_nTranslations = 0;
    // Without this, a block that has no translation table would be searched under the language of
    // the block loaded before it.
    m_wLanguage = kDefaultLanguage;
    m_wCodePage = kDefaultCodePage;
}

bool CVersionInfoReader::ReadVersion(const std::string& path)
{
    Reset();
    std::vector<std::uint8_t> block;
    if (!LoadVersionBlock(path, block, m_nLastError))
        return false;
    return Adopt(std::move(block));
}

bool CVersionInfoReader::ReadVersionBlock(const std::uint8_t* pBlock, std::size_t nSize)
{
    Reset();
    if (!pBlock || nSize == 0) {
        m_nLastError = ENODATA;
        return false;
    }
    return Adopt(std::vector<std::uint8_t>(pBlock, pBlock + nSize));
}

bool CVersionInfoReader::Adopt(std::vector<std::uint8_t> block)
{
    // The buffer comes from operator new, so the fixed part at its 4-byte boundary is aligned.
    m_data = std::move(block);

    // The path "\\" asks for the root value, the fixed part. A text or a value shorter than the
    // structure is refused, because the getters read its fields without further checks.
    VerValue value;
    if (!VerQueryValue(m_data.data(), m_data.size(), "\\", value) || value.bText
        || value.nSize < sizeof(VS_FIXEDFILEINFO)) {
        Reset();
        m_nLastError = ENODATA;
        return false;
    }
    // The query gives a pointer to const; its distance from the start of the buffer yields a
    // writable pointer to the same byte, which the swap below needs.
    std::uint8_t* pFixed = m_data.data() + (value.pData - m_data.data());
    if constexpr (std::endian::native == std::endian::big) {
        // The block is little-endian; turn the fixed part round once so that it reads as numbers.
        for (std::size_t i = 0; i < sizeof(VS_FIXEDFILEINFO); i += 4) {
            // Reverses each 4-byte word: 01 02 03 04 becomes 04 03 02 01. This works only while
            // the structure consists of 32-bit fields.
            std::swap(pFixed[i], pFixed[i + 3]);
            std::swap(pFixed[i + 1], pFixed[i + 2]);
        }
    }
    m_pFixedInfo = reinterpret_cast<const VS_FIXEDFILEINFO*>(pFixed);

    // The table is optional: if it is missing or too short, the load still succeeds with the
    // defaults set by Reset.
    if (VerQueryValue(m_data.data(), m_data.size(), "\\VarFileInfo\\Translation", value) && !value.bText
        && value.nSize >= 4) {
        m_pTranslations = value.pData;
        // Each translation is a 16-bit language followed by a 16-bit code page, so 8 bytes give 2
        // entries. Only the first one is used for lookups.
        m_nTranslations = value.nSize / 4;
        m_wLanguage = le::Read16(m_pTranslations);
        m_wCodePage = le::Read16(m_pTranslations + 2);
    }
    m_nLastError = 0;
    return true;
}

std::string CVersionInfoReader::GetString(const std::string& key) const
{
    if (m_data.empty())
        return {};
    char table[16];
    // Language 0x0409 with code page 0x04B0 gives "040904b0", the name of the string table; eight
    // digits and the terminator fit the buffer.
    std::snprintf(table, sizeof table, "%04x%04x", unsigned(m_wLanguage), unsigned(m_wCodePage));
    const std::string path = std::string("\\StringFileInfo\\") + table + "\\" + key;
    VerValue value;
    // A missing key gives an empty string, so a caller cannot tell it from a text that is stored
    // empty.
    if (!VerQueryValue(m_data.data(), m_data.size(), path, value))
        return {};
    // A binary value where a text belongs is no text.
    return value.bText ? value.strText : std::string();
}

std::string CVersionInfoReader::GetComments() const
{
    return GetString("Comments");
}
std::string CVersionInfoReader::GetCompanyName() const
{
    return GetString("CompanyName");
}
std::string CVersionInfoReader::GetFileDescription() const
{
    return GetString("FileDescription");
}
std::string CVersionInfoReader::GetInternalName() const
{
    return GetString("InternalName");
}
std::string CVersionInfoReader::GetLegalCopyright() const
{
    return GetString("LegalCopyright");
}
std::string CVersionInfoReader::GetLegalTrademarks() const
{
    return GetString("LegalTrademarks");
}
std::string CVersionInfoReader::GetOriginalFilename() const
{
    return GetString("OriginalFilename");
}
std::string CVersionInfoReader::GetPrivateBuild() const
{
    return GetString("PrivateBuild");
}
// Keys match ignoring case, so this finds the usual "ProductName".
std::string CVersionInfoReader::GetProductName() const
{
    return GetString("Productname");
}
std::string CVersionInfoReader::GetSpecialBuild() const
{
    return GetString("SpecialBuild");
}

const VS_FIXEDFILEINFO* CVersionInfoReader::GetFixedInfo() const
{
    // The pointer leads into the reader's buffer and becomes invalid with the next load, a Reset
    // or the reader's end.
    return m_pFixedInfo;
}

std::uint32_t CVersionInfoReader::GetFileFlags() const
{
    // A 0 may also be the stored value; GetFixedInfo tells whether anything is loaded.
    return m_pFixedInfo ? m_pFixedInfo->dwFileFlags : 0;
}

std::uint32_t CVersionInfoReader::GetFileOS() const
{
    return m_pFixedInfo ? m_pFixedInfo->dwFileOS : 0;
}

std::uint32_t CVersionInfoReader::GetFileType() const
{
    return m_pFixedInfo ? m_pFixedInfo->dwFileType : 0;
}

std::uint32_t CVersionInfoReader::GetFileSubtype() const
{
    return m_pFixedInfo ? m_pFixedInfo->dwFileSubtype : 0;
}

std::uint64_t CVersionInfoReader::GetFileDate() const
{
    if (!m_pFixedInfo)
        return 0;
    // The high half is widened before the shift, since shifting a 32-bit value by 32 is undefined.
    // Halves of 0x01D00000 and 5 give 0x01D0000000000005.
    return std::uint64_t(m_pFixedInfo->dwFileDateMS) << 32 | m_pFixedInfo->dwFileDateLS;
}
