#pragma once

// One help file opened with chmlib, for the helper t7chmhost only: chmlib trusts what it
// reads, so nothing else links it. Object names are matched ignoring ASCII case, as the
// help viewer on Windows does; chmlib's own lookup does so only when the file's directory
// is sorted that way, so a miss falls back to a table of every name.

#include "core/help/ChmHost.h"
#include "platform/Platform.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

struct chmFile;

class CChmFile final
{
public:
    CChmFile() = default;
    ~CChmFile();
    CChmFile(const CChmFile&) = delete;
    CChmFile& operator=(const CChmFile&) = delete;

    bool Open(const std::string& strPath, std::string& strError);
    // The same on a file already open (which it takes over), as the confined helper reads;
    // strName names it in the message.
    bool Open(platform::FileHandle file, const std::string& strName, std::string& strError);
    // Ok, NotFound, or Failed when the object cannot be read in full or is too large.
    ChmStatus Read(const std::string& strObject, std::size_t nMaxSize, std::string& bytes, std::string& strError);
    ChmStatus List(std::vector<ChmObject>& objects, std::string& strError);
    // An internal record ("/#SYSTEM") as stored; empty when the file has none or it cannot
    // be read.
    std::optional<std::string> ReadRecord(const std::string& strName, std::size_t nMaxSize);

private:
    bool Resolve(const std::string& strObject, struct chmUnitInfo& unit);
    bool Opened(chmFile* pFile, const std::string& strName, std::string& strError);

    chmFile* m_pFile = nullptr;
    bool m_bNamesListed = false;
    std::map<std::string, std::string> m_namesByLower;
};
