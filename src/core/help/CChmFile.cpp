/*
 * Wraps one chmlib handle to find objects, read them whole and list them. Both ways of opening end
 * in Opened, and the reading methods use m_pFile without testing it, so an Open must have
 * succeeded before they are called. Lookup asks chmlib first and then a table of lower-case names,
 * built at the first miss and kept as long as the object lives.
 */
#include "core/help/CChmFile.h"

#include "core/help/ChmPassedFile.h"
#include "core/text/Ascii.h"

#include <chm_lib.h>

namespace {

// More decompressed blocks kept than chmlib's default: pages are read in the order of the
// contents, and neighbours share blocks.
constexpr int kBlocksCached = 64;

// Names that differ only in case share a key, and emplace keeps the first one listed.
int AddName(chmFile*, chmUnitInfo* unit, void* context)
{
    auto& names = *static_cast<std::map<std::string, std::string>*>(context);
    names.emplace(ascii::Lower(unit->path), unit->path);
    return CHM_ENUMERATOR_CONTINUE;
}

int AddObject(chmFile*, chmUnitInfo* unit, void* context)
{
    auto& objects = *static_cast<std::vector<ChmObject>*>(context);
    objects.push_back(ChmObject { unit->path, unit->length });
    return CHM_ENUMERATOR_CONTINUE;
}

} // namespace

CChmFile::~CChmFile()
{
    if (m_pFile)
        chm_close(m_pFile);
}

bool CChmFile::Open(const std::string& strPath, std::string& strError)
{
    return Opened(chm_open(strPath.c_str()), strPath, strError);
}

bool CChmFile::Open(platform::FileHandle file, const std::string& strName, std::string& strError)
{
    // Release ends the handle's own care for the descriptor, so whatever is left in fd after the
    // call is closed here, whether or not the opening worked.
    int fd = file.Release();
    chmFile* pFile = OpenChmFromFile(fd);
    if (fd >= 0)
        platform::CloseFile(fd);
    return Opened(pFile, strName, strError);
}

// Overwrites m_pFile without closing an earlier file, so it is for an object that holds none yet.
bool CChmFile::Opened(chmFile* pFile, const std::string& strName, std::string& strError)
{
    m_pFile = pFile;
    if (!m_pFile) {
        strError = "'" + strName + "' could not be opened as a help file.";
        return false;
    }
    chm_set_param(m_pFile, CHM_PARAM_MAX_BLOCKS_CACHED, kBlocksCached);
    return true;
}

bool CChmFile::Resolve(const std::string& strObject, chmUnitInfo& unit)
{
    // chmlib keeps an object's path in a buffer of CHM_MAX_PATHLEN characters and a terminator, so
    // a longer name cannot match.
    if (strObject.empty() || strObject.size() > CHM_MAX_PATHLEN)
        return false;
    if (chm_resolve_object(m_pFile, strObject.c_str(), &unit) == CHM_RESOLVE_SUCCESS)
        return true;
    // The flag is set before the enumeration, so a file that yields no names is not walked again
    // at each miss.
    if (!m_bNamesListed) {
        m_bNamesListed = true;
        chm_enumerate(m_pFile, CHM_ENUMERATE_ALL, AddName, &m_namesByLower);
    }
    const auto found = m_namesByLower.find(ascii::Lower(strObject));
    // The exact spelling has just failed above; only a different one is worth a second lookup.
    return found != m_namesByLower.end() && found->second != strObject
        && chm_resolve_object(m_pFile, found->second.c_str(), &unit) == CHM_RESOLVE_SUCCESS;
}

ChmStatus CChmFile::Read(const std::string& strObject, std::size_t nMaxSize, std::string& bytes, std::string& strError)
{
    bytes.clear();
    chmUnitInfo unit {};
    // A name ending in a slash is a folder and has no bytes to give, so it is reported as not
    // found even when it resolves.
    if (!Resolve(strObject, unit) || (!strObject.empty() && strObject.back() == '/')) {
        strError = "'" + strObject + "' is not in the help file.";
        return ChmStatus::NotFound;
    }
    // The length is what the file claims, so it is held to the limit before memory is set aside
    // for it.
    if (unit.length > nMaxSize) {
        strError = "'" + strObject + "' is too large (" + std::to_string(unit.length) + " bytes).";
        return ChmStatus::Failed;
    }
    bytes.resize(static_cast<std::size_t>(unit.length));
    const LONGINT64 nRead = unit.length == 0
        ? 0
        : chm_retrieve_object(
            m_pFile, &unit, reinterpret_cast<unsigned char*>(bytes.data()), 0, static_cast<LONGINT64>(unit.length));
    // After a short read the rest of the buffer would still be the zeros from resize, so nothing
    // is handed out.
    if (nRead != static_cast<LONGINT64>(unit.length)) {
        bytes.clear();
        strError = "'" + strObject + "' could not be read from the help file; the file may be damaged.";
        return ChmStatus::Failed;
    }
    return ChmStatus::Ok;
}

ChmStatus CChmFile::List(std::vector<ChmObject>& objects, std::string& strError)
{
    objects.clear();
    // These flags leave out folders and chmlib's special entries, which the name table of Resolve
    // does include.
    if (chm_enumerate(m_pFile, CHM_ENUMERATE_NORMAL | CHM_ENUMERATE_FILES, AddObject, &objects) == 0) {
        // The callback may have added entries before the failure; a partial list is not passed on.
        objects.clear();
        strError = "The help file's list of contents could not be read; the file may be damaged.";
        return ChmStatus::Failed;
    }
    return ChmStatus::Ok;
}

std::optional<std::string> CChmFile::ReadRecord(const std::string& strName, std::size_t nMaxSize)
{
    std::string bytes;
    std::string strError;
    // The reason is dropped here: a missing, oversized or damaged record looks the same to the
    // caller.
    if (Read(strName, nMaxSize, bytes, strError) != ChmStatus::Ok)
        return std::nullopt;
    return bytes;
}
