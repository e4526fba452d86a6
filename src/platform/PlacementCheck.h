#pragma once

// What a finished file must pass before it may replace its target: the one place where a
// rule about what may replace an installed file is applied, for copies and downloads alike.
// CFilePlacement runs the check on each file just before its rename.

#include <functional>
#include <string>

namespace platform {

// The file a check is asked about.
struct PlacementTarget
{
    std::string strTemp; // the finished temporary file, beside its target
    std::string strTarget; // the name it is to take
};

// Called with a descriptor of the finished file, open for reading (read it with pread: the
// offset is the writer's), and what it is to replace. 0 lets the file replace its target;
// any other value refuses it and is the errno its placement fails with (EBADMSG for content
// that is not what it should be). A refused file never takes the target's name.
using PlacementCheck = std::function<int(int fd, const PlacementTarget& target)>;

} // namespace platform
