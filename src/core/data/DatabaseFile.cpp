/*
 * Resolves a name to a path, accepts it only when it is a regular file, and opens that file for
 * reading. Each of the three ways to fail gives its own E_FAIL description and a closed handle.
 */
#include "core/data/DatabaseFile.h"

#include "core/data/OleDbCodes.h"

platform::FileHandle OpenDatabaseFile(
    const std::string& strPath, const std::string& strName, EngineError& error, std::string* pResolved)
{
    const std::string resolved = platform::ResolvePath(strPath);
    // Set ahead of the checks, so the caller learns the resolved path even when the open then
    // fails.
    if (pResolved)
        *pResolved = resolved;
    const auto status = platform::StatusOf(resolved);
    if (!status) {
        error = JetError(oledb::E_FAIL, "Could not find file '" + strName + "'.");
        return {};
    }
    // Tested before opening, so a directory gets this message rather than the one about
    // permissions below.
    if (status->kind != platform::FileStatus::Kind::Regular) {
        error = JetError(oledb::E_FAIL,
            "'" + strName
                + "' is not a valid path.  Make sure that the path name is spelled correctly and that you are "
                  "connected to the server on which the file resides.");
        return {};
    }
    std::uint64_t nSize = 0;
    platform::FileHandle file(platform::OpenFileForReading(resolved, nSize));
    if (!file.IsOpen())
        error = JetError(oledb::E_FAIL,
            "The Microsoft Jet database engine cannot open the file '" + strName
                + "'.  It is already opened exclusively by another user, or you need permission to view its data.");
    return file;
}
