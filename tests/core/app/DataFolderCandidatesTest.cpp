#include "core/app/InstallationPaths.h"

#include "platform/Platform.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

// The folders a message about a missing database names: the same two the choice looks at,
// whichever it took.
TEST(DataFolderCandidates, NamesTheLocalThenTheSharedFolderOfTheRelease)
{
    const struct
    {
        const char* name;
        const char* release; // Release.nfo beside the program, or none
        bool sharedRoot;
        std::vector<std::string> expected; // below the temporary folder
    } cases[] = {
        { "default release", nullptr, true, { "Tools/DB", "common/Morvane/T7MGR2_R09-60/DB" } },
        { "release named", "[RELEASE]\nVERSION=R10-01\n", true, { "Tools/DB", "common/Morvane/T7MGR2_R10-01/DB" } },
        { "no shared place", nullptr, false, { "Tools/DB" } },
    };
    for (const auto& c : cases) {
        TempDir dir;
        platform::OverrideProgramPath(dir.Path("Tools/T7Helper"));
        if (c.release)
            dir.Write("Tools/Release.nfo", c.release);
        platform::OverrideCommonDataRoot(
            c.sharedRoot ? std::optional<std::string> { dir.Path("common") } : std::nullopt);
        std::vector<std::string> expected;
        for (const std::string& relative : c.expected)
            expected.push_back(dir.Path(relative));
        EXPECT_EQ(GetDataFolderCandidates(), expected) << c.name;
        // The folder chosen is always one of them.
        EXPECT_EQ(FindDataFolder(), expected.back()) << c.name;
    }
    platform::OverrideProgramPath(std::nullopt);
    platform::OverrideCommonDataRoot(std::nullopt);
}

} // namespace
