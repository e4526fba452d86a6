#pragma once

// Loads the version block of a file and answers questions about it: the numbers of its
// fixed part and its named texts in the language of its first translation. The texts come
// back in UTF-8. Without a translation table the texts are looked up under language 0000
// and code page 04e4.

#include "core/details/VersionInfoLayout.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class CVersionInfoReader final
{
public:
    CVersionInfoReader();
    ~CVersionInfoReader();
    CVersionInfoReader(const CVersionInfoReader&) = delete;
    CVersionInfoReader& operator=(const CVersionInfoReader&) = delete;

    void Reset();
    bool ReadVersion(const std::string& path);
    // The same from a block already in memory; the reader keeps a copy.
    bool ReadVersionBlock(const std::uint8_t* pBlock, std::size_t nSize);

    std::string GetString(const std::string& key) const;
    std::string GetComments() const;
    std::string GetCompanyName() const;
    std::string GetFileDescription() const;
    std::string GetInternalName() const;
    std::string GetLegalCopyright() const;
    std::string GetLegalTrademarks() const;
    std::string GetOriginalFilename() const;
    std::string GetPrivateBuild() const;
    std::string GetProductName() const;
    std::string GetSpecialBuild() const;

    // The fixed part; null when nothing is loaded. The numbers below are 0 then.
    const VS_FIXEDFILEINFO* GetFixedInfo() const;
    std::uint32_t GetFileFlags() const;
    std::uint32_t GetFileOS() const;
    std::uint32_t GetFileType() const;
    std::uint32_t GetFileSubtype() const;
    // The file date as a Windows file time (100 ns units since 1601-01-01 UTC).
    std::uint64_t GetFileDate() const;

    std::uint16_t GetLanguage() const { return m_wLanguage; }
    std::uint16_t GetCodePage() const { return m_wCodePage; }
    std::uint32_t GetTranslationCount() const { return m_nTranslations; }
    // The errno of the last failed ReadVersion, ENODATA when the file holds no block.
    int GetLastError() const { return m_nLastError; }

private:
    // Takes the block as the reader's own and finds its fixed part and translations.
    bool Adopt(std::vector<std::uint8_t> block);

    std::uint16_t m_wLanguage;
    std::uint16_t m_wCodePage;
    std::vector<std::uint8_t> m_data;
    const std::uint8_t* m_pTranslations;
    std::uint32_t m_nTranslations;
    const VS_FIXEDFILEINFO* m_pFixedInfo;
    int m_nLastError;
};
