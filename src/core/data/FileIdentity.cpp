/*
 * Condenses a file's status, asked by path or by open descriptor, into the values that tell one
 * file, and one state of it, from another. Both ways go through Describe, so their results can be
 * compared field by field.
 */
#include "core/data/FileIdentity.h"

#include "platform/Platform.h"

namespace {

// Wraps around for times before 1678 or after 2262 instead of overflowing: two states of a
// file still compare as they should.
std::int64_t Nanoseconds(std::int64_t seconds, std::int32_t nanoseconds)
{
    // Unsigned arithmetic makes the wrap well defined; 2 s and 5 ns give 2000000005.
    return static_cast<std::int64_t>(
        static_cast<std::uint64_t>(seconds) * 1000000000u + static_cast<std::uint64_t>(nanoseconds));
}

bool Describe(const std::optional<platform::FileStatus>& status, FileIdentity& identity)
{
    // Cleared first, so a failed status leaves no values of an earlier file behind.
    identity = FileIdentity {};
    if (!status)
        return false;
    identity.device = static_cast<dev_t>(status->device);
    identity.inode = static_cast<ino_t>(status->inode);
    identity.size = static_cast<off_t>(status->size);
    identity.modified = Nanoseconds(status->modifiedSeconds, status->modifiedNanoseconds);
    identity.changed = Nanoseconds(status->changedSeconds, status->changedNanoseconds);
    return true;
}

} // namespace

bool GetFileIdentity(const std::string& path, FileIdentity& identity)
{
    return Describe(platform::StatusOf(path), identity);
}

bool GetOpenFileIdentity(int fd, FileIdentity& identity)
{
    return Describe(platform::StatusOfOpenFile(fd), identity);
}
