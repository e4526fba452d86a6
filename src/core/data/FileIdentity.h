#pragma once

// What tells one state of a file from another without reading it: device, inode, size,
// modification and change time. Engines compare it to notice a database file that was
// replaced or written since they last looked.

#include <sys/types.h>

#include <cstdint>
#include <string>

struct FileIdentity
{
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    std::int64_t modified = 0; // nanoseconds since the epoch
    std::int64_t changed = 0;
    bool operator==(const FileIdentity&) const = default;
};

// False, with an all-zero identity, when the file cannot be stat'ed.
bool GetFileIdentity(const std::string& path, FileIdentity& identity);
// The same of an open file.
bool GetOpenFileIdentity(int fd, FileIdentity& identity);
