#include "core/installation/CInstallation.h"

#include "CJet4Writer.h"
#include "platform/Platform.h"
#include "support/ScopedInstallationPaths.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <ctime>
#include <optional>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

// A suite laid out as installed: the program in Tools/, its local data folder Tools/DB, and
// the machine's shared folder for the default release below common/.
class InstallationTest : public ::testing::Test
{
protected:
    // A database in folder whose text 1003 is "German", "English" or "French" by language,
    // and whose catalogue runs from 5 to 7.
    std::string WriteDatabase(const std::string& folder) const
    {
        const std::string description
            = "table CommonSTR\ncolumn ID long\ncolumn Name text 64\ncolumn L0 memo\ncolumn L1 memo\ncolumn L2 memo\n"
              "row 1003, \"\", \"German\", \"English\", \"French\"\n"
              "table T7SYS\ncolumn ID long\ncolumn V1 text 255\ncolumn V2 text 255\n"
              "row 90001, \"5\", \"\"\nrow 90002, \"7\", \"\"\n";
        m_dir.MakeDir(folder);
        std::string error;
        EXPECT_TRUE(jet4::WriteDescription(description, m_dir.Path(folder + "/TRVT_T7MGR.mdb"), error)) << error;
        return m_dir.Path(folder);
    }

    // A temporary file of a copy cut short an hour ago, and one a copy may still be writing.
    struct Copies
    {
        std::string leftover;
        std::string fresh;
    };
    Copies WriteCopies(const std::string& folder) const
    {
        Copies copies { m_dir.Write(folder + "/CHM/.t7copy-AbC123", "left over"),
            m_dir.Write(folder + "/CHM/.t7copy-Fresh1", "under way") };
        const timespec anHourAgo[2] = { { ::time(nullptr) - 3600, 0 }, { ::time(nullptr) - 3600, 0 } };
        EXPECT_EQ(::utimensat(AT_FDCWD, copies.leftover.c_str(), anHourAgo, 0), 0);
        return copies;
    }

    TempDir m_dir;
    ScopedInstallationPaths m_paths { m_dir };
};

bool IsWritable(const std::string& path)
{
    struct stat st = {};
    return ::stat(path.c_str(), &st) == 0 && (st.st_mode & S_IWUSR) != 0;
}

} // namespace

// The data folder: DB beside the program when it holds a database, else the shared folder;
// a folder given is taken as it is, database or not.
TEST_F(InstallationTest, DataFolderIsTheGivenOneOrTheOneFoundAndSaysWhereItCameFrom)
{
    const std::string shared = m_dir.Path("common/Morvane/T7MGR2_R09-60/DB");
    const std::string local = m_dir.Path("Tools/DB");
    const std::string given = m_dir.Path("elsewhere");

    CInstallation none;
    none.FindDataFolder();
    EXPECT_EQ(none.m_strDataDir, shared);
    EXPECT_EQ(none.m_origin, DataFolderOrigin::Shared);

    WriteDatabase("Tools/DB");
    const struct
    {
        std::optional<std::string> given;
        std::string folder;
        DataFolderOrigin origin;
    } cases[] = {
        { std::nullopt, local, DataFolderOrigin::Local },
        { given, given, DataFolderOrigin::Option },
    };
    for (const auto& c : cases) {
        CInstallation alone;
        alone.FindDataFolder(c.given);
        EXPECT_EQ(alone.m_strDataDir, c.folder);
        EXPECT_EQ(alone.m_origin, c.origin);
        EXPECT_EQ(alone.GetInstalledFolder(), c.folder + "/CHM");

        CInstallation opened;
        opened.Open({ c.given, std::nullopt });
        EXPECT_EQ(opened.m_strDataDir, c.folder);
        EXPECT_EQ(opened.m_origin, c.origin);
        EXPECT_EQ(opened.m_strDatabasePath, c.folder + "/TRVT_T7MGR.mdb");
        EXPECT_EQ(opened.m_ini.m_strFileName, c.folder + "/trovent.ini");
    }
}

// Open makes the database writable, opens it, reads the language of the configuration file
// unless one is given, and looks texts up in that language.
TEST_F(InstallationTest, OpenReadsTheDatabaseInTheLanguageOfTheConfigurationFileOrTheGivenOne)
{
    const std::string folder = WriteDatabase("Tools/DB");
    const std::string database = folder + "/TRVT_T7MGR.mdb";
    const struct
    {
        const char* ini; // nullptr: no configuration file
        std::optional<int> given;
        int language;
        const char* text;
    } cases[] = {
        { nullptr, std::nullopt, 1, "English" },
        { "[SYSTEM]\r\nLANG=0\r\n", std::nullopt, 0, "German" },
        { "[system]\nlang = 2x\n", std::nullopt, 2, "French" },
        { "[SYSTEM]\r\nLANG=0\r\n", 2, 2, "French" },
        { nullptr, 0, 0, "German" },
    };
    for (const auto& c : cases) {
        const std::string what
            = std::string(c.ini ? c.ini : "(none)") + " given " + std::to_string(c.given.value_or(-1));
        ::unlink(m_dir.Path("Tools/DB/trovent.ini").c_str());
        if (c.ini)
            m_dir.Write("Tools/DB/trovent.ini", c.ini);
        ASSERT_EQ(::chmod(database.c_str(), 0444), 0);

        CInstallation installation;
        installation.Open({ std::nullopt, c.given });
        EXPECT_TRUE(IsWritable(database)) << what;
        EXPECT_TRUE(installation.IsDatabaseOpen()) << what;
        EXPECT_EQ(installation.m_nLanguage, c.language) << what;
        EXPECT_EQ(installation.m_bLanguageGiven, c.given.has_value()) << what;
        EXPECT_EQ(installation.Texts().GetCommonText(1003), c.text) << what;
        EXPECT_EQ(installation.Catalogue().GetFirstEntry(), 5) << what;
        EXPECT_EQ(installation.Catalogue().GetLastEntry(), 7) << what;
    }
}

// A database that cannot be opened stops nothing: its report is kept, texts are empty, and
// the configuration file and the installed folder are seen to all the same.
TEST_F(InstallationTest, ADatabaseThatCannotBeOpenedLeavesTheRestOfTheStart)
{
    m_dir.Write("Tools/DB/TRVT_T7MGR.mdb", "not a database");
    m_dir.Write("Tools/DB/trovent.ini", "[SYSTEM]\nLANG=2\n");
    const Copies copies = WriteCopies("Tools/DB");

    CInstallation installation;
    installation.Open();
    EXPECT_EQ(installation.m_strDataDir, m_dir.Path("Tools/DB"));
    EXPECT_FALSE(installation.IsDatabaseOpen());
    EXPECT_FALSE(installation.m_database.GetLastErrorString().empty());
    EXPECT_EQ(installation.m_nLanguage, 2);
    EXPECT_EQ(installation.Texts().GetCommonText(1003), "");
    EXPECT_EQ(installation.Catalogue().GetLastEntry(), 0);
    EXPECT_FALSE(platform::PathExists(copies.leftover));
    EXPECT_TRUE(platform::PathExists(copies.fresh));
}

// The data folder alone opens nothing and changes nothing: the database keeps its
// attributes, the leftover copies stay, and texts are empty.
TEST_F(InstallationTest, TheDataFolderAloneTouchesNothing)
{
    const std::string folder = WriteDatabase("Tools/DB");
    const std::string database = folder + "/TRVT_T7MGR.mdb";
    ASSERT_EQ(::chmod(database.c_str(), 0444), 0);
    const Copies copies = WriteCopies("Tools/DB");

    CInstallation installation;
    installation.FindDataFolder();
    EXPECT_EQ(installation.m_strDataDir, folder);
    EXPECT_FALSE(installation.IsDatabaseOpen());
    EXPECT_FALSE(IsWritable(database));
    EXPECT_TRUE(platform::PathExists(copies.leftover));
    EXPECT_EQ(installation.Texts().GetCommonText(1003), "");

    // Opened afterwards, the same installation is whole.
    installation.Open();
    EXPECT_TRUE(installation.IsDatabaseOpen());
    EXPECT_EQ(installation.Texts().GetCommonText(1003), "English");
    EXPECT_FALSE(platform::PathExists(copies.leftover));
    EXPECT_TRUE(platform::PathExists(copies.fresh));
}
