#include "core/app/CIniFile.h"

#include <cstdlib>

// Placeholder until the profile engine lands: every read gives its default.
int CIniFile::ReadInt(const std::string&, const std::string&, int nDefault)
{
    m_strDefault = std::to_string(nDefault);
    return std::atoi(m_strDefault.c_str());
}

std::string CIniFile::ReadString(const std::string&, const std::string&, const std::string& strDefault)
{
    return strDefault;
}

void CIniFile::WriteString(const std::string&, const std::string&, const std::string&)
{
}
