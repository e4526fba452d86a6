#pragma once

// Opening a database file by name, as an engine reports it. The engine in the helper
// t7mdbhost opens no path: the program opens the file with this and passes it over, and
// the engine in this process opens its files the same way, so that both word a missing
// or unreadable file alike.

#include "core/data/IDatabaseEngine.h"
#include "platform/Platform.h"

#include <string>

// The file strPath names (matched ignoring case), open for reading; strName is what the
// errors call it. A closed handle, with error as Jet words it, when there is no such file,
// it is no regular file, or it cannot be opened. pResolved, when given, gets the path
// that was opened.
platform::FileHandle OpenDatabaseFile(
    const std::string& strPath, const std::string& strName, EngineError& error, std::string* pResolved = nullptr);
