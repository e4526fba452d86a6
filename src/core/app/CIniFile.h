#pragma once

// Reads and writes one INI file by the rules of the Windows profile functions, since the
// suite's own programs write these files with them.

#include <string>

class CIniFile
{
public:
    CIniFile() = default;
    virtual ~CIniFile() = default;

    int ReadInt(const std::string& section, const std::string& key, int nDefault);
    std::string ReadString(const std::string& section, const std::string& key, const std::string& strDefault);
    void WriteString(const std::string& section, const std::string& key, const std::string& value);

    std::string m_strDefault;
    std::string m_strFileName;
};
