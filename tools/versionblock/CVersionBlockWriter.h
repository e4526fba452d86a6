#pragma once

// Builds a version block (VS_VERSIONINFO) in the published layout from a fixed part, a
// translation table and string tables, for the program's own block and for test files.
// Texts are given in UTF-8 and stored as UTF-16.

#include "core/details/VersionInfoLayout.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class CVersionBlockWriter final
{
public:
    CVersionBlockWriter();

    // Version numbers as "major.minor.build.revision"; missing parts are 0. False when the
    // text is not up to four numbers of 0 to 65535.
    static bool ParseVersion(const std::string& text, std::uint32_t& ms, std::uint32_t& ls);

    VS_FIXEDFILEINFO& FixedInfo() { return m_fixed; }
    void AddTranslation(std::uint16_t language, std::uint16_t codePage);
    // Adds a text to the string table named by eight hex digits (e.g. "040904b0"), which is
    // created on first use; tables and texts keep the order of their first addition.
    void AddString(const std::string& table, const std::string& key, const std::string& value);
    // Writes the VarFileInfo node even without translations (an empty table).
    void SetEmptyTranslationTable(bool empty) { m_bEmptyTranslations = empty; }

    // The block; empty when it would exceed the 64 KiB its length field allows.
    std::vector<std::uint8_t> Build() const;

private:
    struct StringTable
    {
        std::string strName;
        std::vector<std::pair<std::string, std::string>> strings;
    };

    VS_FIXEDFILEINFO m_fixed;
    std::vector<std::pair<std::uint16_t, std::uint16_t>> m_translations;
    std::vector<StringTable> m_tables;
    bool m_bEmptyTranslations = false;
};
