#pragma once

// For the length of a scope the program lives in <folder>/Tools/T7Helper and the machine's
// shared data sits below <folder>/common, so that a data folder is looked for only inside a
// test's own folder.

#include "platform/Platform.h"
#include "support/TempDir.h"

#include <optional>
#include <string>

class ScopedInstallationPaths final
{
public:
    explicit ScopedInstallationPaths(const TempDir& dir)
    {
        platform::OverrideProgramPath(dir.Path("Tools/T7Helper"));
        platform::OverrideCommonDataRoot(std::optional<std::string> { dir.Path("common") });
    }
    ~ScopedInstallationPaths()
    {
        platform::OverrideProgramPath(std::nullopt);
        platform::OverrideCommonDataRoot(std::nullopt);
    }
    ScopedInstallationPaths(const ScopedInstallationPaths&) = delete;
    ScopedInstallationPaths& operator=(const ScopedInstallationPaths&) = delete;
};
