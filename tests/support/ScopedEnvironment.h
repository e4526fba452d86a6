#pragma once

// Sets an environment variable, which the programs run as children inherit, until the end
// of the scope.

#include <cstdlib>
#include <optional>
#include <string>

class ScopedEnvironment final
{
public:
    ScopedEnvironment(const char* pszName, const std::string& value)
        : m_pszName(pszName)
    {
        if (const char* old = std::getenv(pszName))
            m_old = old;
        ::setenv(pszName, value.c_str(), 1);
    }
    ~ScopedEnvironment()
    {
        if (m_old)
            ::setenv(m_pszName, m_old->c_str(), 1);
        else
            ::unsetenv(m_pszName);
    }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    const char* m_pszName;
    std::optional<std::string> m_old;
};
