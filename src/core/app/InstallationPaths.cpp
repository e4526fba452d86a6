/*
 * Works out where the database, the settings and the installed help files lie, starting from the
 * path of the running program. The folder beside the program is tried first, with a shared
 * per-release folder as the fallback; the other paths are plain joins below the data folder the
 * caller passes in. No choice is remembered, so a later call looks at the disk again.
 */
#include "core/app/InstallationPaths.h"

#include "core/app/CIniFile.h"
#include "platform/Platform.h"

#include <optional>

std::string GetParentFolder(const std::string& path)
{
    // Windows stops at position 3 so that "C:\" survives; here the root is one character.
    std::string folder = path;
    // The index is signed so that an empty path gives -1, which skips both the loop and the last
    // erase.
    auto i = static_cast<long>(folder.size()) - 1;
    while (i > 1 && folder[static_cast<std::size_t>(i)] != '/') {
        folder.erase(static_cast<std::size_t>(i), 1);
        --i;
    }
    // In "/opt/t7/prog" the loop stops at the slash at index 7, which goes here and leaves
    // "/opt/t7"; in "/ab" it stops at index 1, leaving "/".
    if (i >= 0)
        folder.erase(static_cast<std::size_t>(i), 1);
    return folder;
}

std::string GetSiblingPath(const std::string& path, const std::string& name)
{
    std::string sibling = GetParentFolder(path);
    if (!name.empty())
        sibling += "/" + name;
    return sibling;
}

bool PathExists(const std::string& path)
{
    return platform::PathExists(path);
}

namespace {

// The machine's shared folder for the release named beside the program, when there is a
// place for shared data.
std::optional<std::string> SharedDataFolder(const std::string& program)
{
    CIniFile release;
    release.m_strFileName = GetSiblingPath(program, kReleaseFileName);
    const std::string releaseName = release.ReadString("RELEASE", "VERSION", kDefaultReleaseName);

    const auto root = platform::CommonDataRoot();
    if (!root)
        return std::nullopt;
    return *root + "/Morvane/T7MGR2_" + releaseName + "/DB";
}

} // namespace

std::string FindDataFolder()
{
    const std::string program = platform::ProgramPath();
    std::string local = GetSiblingPath(program, "DB");
    if (PathExists(local) && platform::FileCanBeOpened(local + "/TRVT_T7MGR.MDB"))
        return local;
    // The shared folder is not tested, and without a shared root the local path comes back
    // although its test failed, so a result is no proof of a database.
    return SharedDataFolder(program).value_or(local);
}

std::vector<std::string> GetDataFolderCandidates()
{
    const std::string program = platform::ProgramPath();
    std::vector<std::string> folders { GetSiblingPath(program, "DB") };
    if (auto shared = SharedDataFolder(program))
        folders.push_back(std::move(*shared));
    return folders;
}

std::string GetDatabasePath(const std::string& dataDir)
{
    return dataDir + "/" + kDatabaseFileName;
}

void MakeDatabaseWritable(const std::string& path)
{
    if (platform::FileCanBeOpened(path))
        platform::ClearReadOnlyAttribute(path);
}

std::string GetConfigPath(const std::string& dataDir)
{
    return dataDir + "/" + kConfigFileName;
}

std::string GetInstalledFolder(const std::string& dataDir)
{
    return dataDir + "/CHM";
}
