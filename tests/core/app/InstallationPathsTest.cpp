/*
 * Checks how the suite's paths are derived from the program's own path, and how the data folder is
 * chosen. The path helpers are tested on plain strings, which pins their exact joins. The fixture
 * tests build a temporary tree and redirect the program path and shared root into it, so each
 * starts from the same state: no local database, no release file.
 */
#include "core/app/InstallationPaths.h"

#include "platform/Platform.h"
#include "support/ScopedInstallationPaths.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <optional>

#include <sys/stat.h>

// Cutting at the last slash would turn "/T7Helper" into an empty string, so the root keeps its
// slash; "/" itself has no parent and gives "".
TEST(InstallationPaths, ParentFolderKeepsTheRoot)
{
    const struct
    {
        const char* path;
        const char* parent;
    } cases[] = {
        { "/opt/Suite/Tools/T7Helper", "/opt/Suite/Tools" },
        { "/T7Helper", "/" },
        { "/opt/", "/opt" },
        { "T7Helper", "T" }, // no folder at all: meaningless, as on Windows
        { "/", "" },
        { "", "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetParentFolder(c.path), c.parent) << c.path;
}

TEST(InstallationPaths, FilesBelowTheDataFolderJoinWithoutNormalising)
{
    EXPECT_EQ(GetInstalledFolder("/opt/Suite/DB"), "/opt/Suite/DB/CHM");
    EXPECT_EQ(GetInstalledFolder("/"), "//CHM");
    EXPECT_EQ(GetConfigPath("/opt/Suite/DB"), "/opt/Suite/DB/trovent.ini");
}

TEST(InstallationPaths, SiblingPathJoinsWithoutNormalising)
{
    EXPECT_EQ(GetSiblingPath("/opt/Suite/Tools/T7Helper", "DB"), "/opt/Suite/Tools/DB");
    EXPECT_EQ(GetSiblingPath("/T7Helper", "DB"), "//DB");
    // An empty name gives the program's folder itself, without a slash at the end.
    EXPECT_EQ(GetSiblingPath("/opt/Suite/T7Helper", ""), "/opt/Suite");
}

class FindDataFolderTest : public ::testing::Test
{
protected:
    TempDir m_dir;
    // Built from m_dir, so it must stay declared after it.
    ScopedInstallationPaths m_paths { m_dir };
};

TEST_F(FindDataFolderTest, LocalFolderWithUsableDatabaseWins)
{
    // The lower-case name is deliberate: the database must be found in any case.
    m_dir.Write("Tools/DB/trvt_t7mgr.mdb", "db");
    EXPECT_EQ(FindDataFolder(), m_dir.Path("Tools/DB"));
}

TEST_F(FindDataFolderTest, UnopenableLocalDatabaseLeadsToSharedFolder)
{
    // A folder in the database's place cannot be opened as a file.
    m_dir.MakeDir("Tools/DB/TRVT_T7MGR.mdb");
    m_dir.Write("Tools/Release.nfo", "[RELEASE]\nVERSION=R10-01\n");
    EXPECT_EQ(FindDataFolder(), m_dir.Path("common") + "/Morvane/T7MGR2_R10-01/DB");
}

TEST_F(FindDataFolderTest, MissingReleaseFileGivesDefaultRelease)
{
    EXPECT_EQ(FindDataFolder(), m_dir.Path("common") + "/Morvane/T7MGR2_R09-60/DB");
}

TEST_F(FindDataFolderTest, UnavailableCommonRootFallsBackToLocal)
{
    // With no shared root the local folder is returned even though it holds no database.
    platform::OverrideCommonDataRoot(std::optional<std::string> {});
    EXPECT_EQ(FindDataFolder(), m_dir.Path("Tools/DB"));
}

TEST_F(FindDataFolderTest, ProgramInRootOrWithoutFolder)
{
    platform::OverrideProgramPath("/T7Helper");
    EXPECT_EQ(FindDataFolder(), m_dir.Path("common") + "/Morvane/T7MGR2_R09-60/DB"); // "//DB" has no database
    platform::OverrideProgramPath("T7Helper");
    EXPECT_EQ(FindDataFolder(), m_dir.Path("common") + "/Morvane/T7MGR2_R09-60/DB");
}

TEST(InstallationPaths, DatabasePathOnlyNamesTheFile)
{
    TempDir dir;
    const std::string db = dir.Write("TRVT_T7MGR.mdb", "db");
    ::chmod(db.c_str(), 0444);
    EXPECT_EQ(GetDatabasePath(dir.Path()), db);
    // Still read-only: asking for the path must not change the file's mode.
    EXPECT_TRUE(platform::IsReadOnly(db));
}

TEST(InstallationPaths, MakeDatabaseWritableClearsReadOnlyAndTouchesNothingElse)
{
    TempDir dir;
    const std::string db = dir.Write("TRVT_T7MGR.mdb", "db");
    ::chmod(db.c_str(), 0444);
    MakeDatabaseWritable(db);
    EXPECT_FALSE(platform::IsReadOnly(db));

    // A missing database must be tolerated, and neither it nor its folder created.
    MakeDatabaseWritable(dir.Path("missing") + "/TRVT_T7MGR.mdb");
    EXPECT_FALSE(platform::PathExists(dir.Path("missing")));
}
