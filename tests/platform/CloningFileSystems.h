#pragma once

// The file systems that share blocks between files (XFS, btrfs), each made fresh for a test
// where the machine can (ScopedImageFs).

#include "support/ScopedImageFs.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

// Runs test on each; returns the ones left out and why, empty when none was.
inline std::string OnEachCloningFileSystem(const std::function<void(const ScopedImageFs& image)>& test)
{
    std::string skipped;
    for (const char* type : { "xfs", "btrfs" }) {
        SCOPED_TRACE(type);
        const ScopedImageFs image(type, 512 * 1024 * 1024);
        if (image.Available())
            test(image);
        else
            skipped += std::string(" ") + type + ": " + image.Reason();
    }
    return skipped;
}
