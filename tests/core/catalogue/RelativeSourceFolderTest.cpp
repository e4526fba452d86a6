#include "core/catalogue/HelpSourceSearch.h"

#include "CJet4Writer.h"
#include "core/app/CIniFile.h"
#include "core/data/CADODatabase.h"
#include "core/data/CTextLookup.h"
#include "platform/Platform.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// An installation laid out as the demo is: Tools/DB (database and configuration file) and
// Tools/Documentation beside it, with the default folder given relative to the data folder.
class RelativeSourceFolderTest : public ::testing::Test
{
protected:
    void MakeInstallation(const TempDir& dir, const std::string& defaultSource)
    {
        const std::string description = "table T7SYS\ncolumn ID long\ncolumn V1 text 255\ncolumn V2 text 255\n"
                                        "row 90010, \""
            + defaultSource + "\", \"\"\n";
        std::string error;
        dir.MakeDir("Tools/DB");
        ASSERT_TRUE(jet4::WriteDescription(description, dir.Path("Tools/DB/TRVT_T7MGR.mdb"), error)) << error;
        dir.Write("Tools/Documentation/T7I10T10.chm", "m");
    }
    HelpSource Search(const std::string& dataDir, CIniFile& ini)
    {
        CADODatabase database;
        EXPECT_TRUE(database.OpenFile(dataDir + "/TRVT_T7MGR.mdb"));
        ini.m_strFileName = dataDir + "/trovent.ini";
        const CTextLookup texts(database, 1);
        return FindHelpSource(ini, texts);
    }
    void SetUp() override { platform::OverrideMountTable(m_mounts.Write("mountinfo", "")); }
    void TearDown() override { platform::OverrideMountTable(""); }

    TempDir m_mounts;
};

TEST_F(RelativeSourceFolderTest, ARelativeDefaultFolderIsTakenFromTheDataFolderAndRememberedAsItStands)
{
    for (const char* value : { "../Documentation", "../Documentation/", "./../Documentation" }) {
        TempDir dir;
        MakeInstallation(dir, value);
        CIniFile ini;
        const HelpSource found = Search(dir.Path("Tools/DB"), ini);
        EXPECT_EQ(found.kind, HelpSourceKind::DatabaseDefault) << value;
        EXPECT_EQ(found.folder, dir.Path("Tools/Documentation")) << value;
        EXPECT_EQ(ini.ReadString("DIR", "HELPSOURCE", ""), value);

        // The next search takes the remembered folder, relative as well.
        const HelpSource again = Search(dir.Path("Tools/DB"), ini);
        EXPECT_EQ(again.kind, HelpSourceKind::Remembered) << value;
        EXPECT_EQ(again.folder, dir.Path("Tools/Documentation")) << value;
    }
}

// A copy of the whole installation reads its own help files, not the original's, even
// after the original remembered its folder.
TEST_F(RelativeSourceFolderTest, ACopiedInstallationFindsItsOwnFolder)
{
    TempDir original;
    MakeInstallation(original, "../Documentation");
    CIniFile ini;
    ASSERT_EQ(Search(original.Path("Tools/DB"), ini).folder, original.Path("Tools/Documentation"));

    TempDir copy;
    std::filesystem::copy(original.Path("Tools"), copy.Path("Tools"), std::filesystem::copy_options::recursive);
    std::filesystem::remove_all(original.Path("Tools"));
    CIniFile copiedIni;
    const HelpSource found = Search(copy.Path("Tools/DB"), copiedIni);
    EXPECT_EQ(found.kind, HelpSourceKind::Remembered);
    EXPECT_EQ(found.folder, copy.Path("Tools/Documentation"));
}

// Values that name nothing here stay nothing: a Windows path, a relative folder without the
// marker, and an empty value (which must not stand for the data folder itself).
TEST_F(RelativeSourceFolderTest, ValuesThatNameNoFolderWithTheMarkerFindNothing)
{
    // (The backslash is escaped for the database description.)
    for (const char* value : { "D:\\\\Documentation", "Documentation", "", "../Missing" }) {
        TempDir dir;
        MakeInstallation(dir, value);
        dir.Write("Tools/DB/T7I10T10.chm", "a marker in the data folder itself");
        CIniFile ini;
        const HelpSource found = Search(dir.Path("Tools/DB"), ini);
        EXPECT_EQ(found.kind, HelpSourceKind::None) << value;
        EXPECT_EQ(found.folder, "") << value;
        EXPECT_EQ(ini.ReadString("DIR", "HELPSOURCE", ""), "") << value;
    }
}

} // namespace
