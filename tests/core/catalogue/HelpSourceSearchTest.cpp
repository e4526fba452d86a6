/*
 * Tests the search for the folder that help files are copied from. A folder remembered in the
 * configuration file is used while it holds the marker file; the other candidates are the Browse
 * folder, the mounted discs and the default stored in the database. The searches of one test share
 * the configuration file, so what one search writes there decides where the next one begins.
 * Database, configuration and mount table are all made in a temporary folder.
 */
#include "core/catalogue/HelpSourceSearch.h"

#include "CJet4Writer.h"
#include "core/app/CIniFile.h"
#include "core/data/CADODatabase.h"
#include "core/data/CTextLookup.h"
#include "platform/Platform.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace {

// A data folder with a database whose default source (90010) is given, and a mount table.
class SourceSearchTest : public ::testing::Test
{
protected:
    // Not called by the test framework: a test must call it before Search, which needs the open
    // database and the configuration file's name set here.
    void SetUpSuite(const std::string& defaultSource, const std::string& mounts)
    {
        const std::string description = "table T7SYS\ncolumn ID long\ncolumn V1 text 255\ncolumn V2 text 255\n"
                                        "row 90010, \""
            + defaultSource + "\", \"\"\n";
        std::string error;
        m_dir.MakeDir("DB");
        ASSERT_TRUE(jet4::WriteDescription(description, m_dir.Path("DB/TRVT_T7MGR.mdb"), error)) << error;
        ASSERT_TRUE(m_database.OpenFile(m_dir.Path("DB/TRVT_T7MGR.mdb")));
        m_ini.m_strFileName = m_dir.Path("DB/trovent.ini");
        platform::OverrideMountTable(m_dir.Write("mountinfo", mounts));
    }
    void TearDown() override { platform::OverrideMountTable(""); }

    HelpSource Search()
    {
        const CTextLookup texts(m_database, 1);
        return FindHelpSource(m_ini, texts);
    }
    // A folder counts as a help source by the presence of this one file; its content plays no part
    // in these tests.
    std::string Marker(const std::string& folder) { return m_dir.Write(folder + "/T7I10T10.chm", "m"); }
    std::string Ini() { return ReadWholeFile(m_ini.m_strFileName); }

    TempDir m_dir;
    CADODatabase m_database;
    CIniFile m_ini;
};

// One line in the format of Linux's mountinfo; the lone dash ends the mount fields, and the file
// system type and device follow it.
std::string MountLine(int id, const std::string& mountPoint)
{
    return std::to_string(id) + " 1 11:0 / " + mountPoint + " ro - iso9660 /dev/sr" + std::to_string(id) + " ro\n";
}

} // namespace

TEST_F(SourceSearchTest, RememberedFolderWithMarkerIsKeptWithoutWriting)
{
    SetUpSuite("", "");
    Marker("help");
    const std::string ini = "[DIR]\r\nHELPSOURCE=" + m_dir.Path("help") + "\r\n";
    m_dir.Write("DB/trovent.ini", ini);

    const HelpSource found = Search();
    EXPECT_EQ(found.folder, m_dir.Path("help"));
    EXPECT_EQ(found.kind, HelpSourceKind::Remembered);
    EXPECT_EQ(Ini(), ini);
}

TEST_F(SourceSearchTest, LostMarkerFallsBackOnceToTheBrowseFolder)
{
    SetUpSuite("", "");
    m_dir.MakeDir("help");
    m_dir.Write("DB/trovent.ini",
        "[DIR]\r\nHELPSOURCE=" + m_dir.Path("help") + "\r\nHELPSOURCE2=" + m_dir.Path("other") + "\r\n");

    HelpSource found = Search();
    EXPECT_EQ(found.folder, m_dir.Path("other")); // taken without a marker test
    EXPECT_EQ(found.kind, HelpSourceKind::Browsed);
    // With "?" as the default, an empty answer shows that the key is still there but was emptied,
    // not removed.
    EXPECT_EQ(m_ini.ReadString("DIR", "HELPSOURCE", "?"), "");

    // The next search starts from the drives and no longer considers the Browse folder.
    found = Search();
    // HELPSOURCE2 is still in the file, but an empty HELPSOURCE no longer leads to it.
    EXPECT_EQ(found.kind, HelpSourceKind::None);
    EXPECT_EQ(found.folder, "");
}

TEST_F(SourceSearchTest, DiscsAreRememberedAndTheFirstWithTheMarkerWins)
{
    const std::string first = m_dir.MakeDir("media/cd0");
    const std::string second = m_dir.MakeDir("media/cd1");
    SetUpSuite("", MountLine(40, first) + MountLine(41, second));
    Marker("media/cd1/Documentation");
    m_dir.Write("DB/trovent.ini", "[T7HELPER]\r\nCD3=/stale/\r\n");

    const HelpSource found = Search();
    EXPECT_EQ(found.folder, second + "/Documentation");
    EXPECT_EQ(found.kind, HelpSourceKind::Disc);
    // Discs are stored with a trailing slash, and the first one is stored even though it lacks the
    // marker. Two discs fill CD1 and CD2 only.
    EXPECT_EQ(m_ini.ReadString("T7HELPER", "CD1", ""), first + "/");
    EXPECT_EQ(m_ini.ReadString("T7HELPER", "CD2", ""), second + "/");
    EXPECT_EQ(m_ini.ReadString("T7HELPER", "CD3", ""), "/stale/"); // left as it was
    EXPECT_EQ(m_ini.ReadString("DIR", "HELPSOURCE", ""), second + "/Documentation");
}

TEST_F(SourceSearchTest, DatabaseDefaultNeedsItsMarker)
{
    SetUpSuite(m_dir.Path("default"), "");
    m_dir.MakeDir("default");
    // The default folder exists at this point, so the missing marker alone rules it out.
    EXPECT_EQ(Search().kind, HelpSourceKind::None);
    EXPECT_EQ(Ini(), ""); // nothing written

    Marker("default");
    const HelpSource found = Search();
    EXPECT_EQ(found.folder, m_dir.Path("default"));
    EXPECT_EQ(found.kind, HelpSourceKind::DatabaseDefault);
    // The default is now the remembered folder, from which a later search would start.
    EXPECT_EQ(m_ini.ReadString("DIR", "HELPSOURCE", ""), m_dir.Path("default"));
}
