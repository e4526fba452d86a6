#pragma once

// Where the suite's files live: the data folder chosen between the folder next to the
// program and the machine's shared per-release folder, and the paths below it.
// Folders are joined with "/" and never normalised.

#include <string>
#include <vector>

inline constexpr const char* kDatabaseFileName = "TRVT_T7MGR.mdb";
inline constexpr const char* kConfigFileName = "trovent.ini";
inline constexpr const char* kReleaseFileName = "Release.nfo";
inline constexpr const char* kDefaultReleaseName = "R09-60";

// The folder of path without its trailing separator; the root "/" is never removed.
std::string GetParentFolder(const std::string& path);
// GetParentFolder(path), then "/" and name when name is not empty.
std::string GetSiblingPath(const std::string& path, const std::string& name);
// True when the path names a file or a folder.
bool PathExists(const std::string& path);
// The local data folder when it holds an openable database, else the shared one.
std::string FindDataFolder();
// The folders FindDataFolder chooses between, in its order: the local one, then the
// shared one when the machine has a place for it.
std::vector<std::string> GetDataFolderCandidates();
// "<dataDir>/TRVT_T7MGR.mdb".
std::string GetDatabasePath(const std::string& dataDir);
// Clears the read-only attribute of the database at path when it can be opened: the
// suite's installers leave it read-only, and the programs write to it. A missing file is
// passed over.
void MakeDatabaseWritable(const std::string& path);
// "<dataDir>/trovent.ini".
std::string GetConfigPath(const std::string& dataDir);
// "<dataDir>/CHM": the installed help files.
std::string GetInstalledFolder(const std::string& dataDir);
