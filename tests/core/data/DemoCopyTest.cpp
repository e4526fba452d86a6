// A copy of the demo installation, as the build lays it out, works on its own: its source
// search finds the copy's help files, never the build folder's.

#include "core/app/CIniFile.h"
#include "core/catalogue/HelpSourceSearch.h"
#include "core/data/CADODatabase.h"
#include "core/data/CTextLookup.h"
#include "platform/Platform.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

const std::string kProgramDir = std::string(T7_BINARY_DIR) + "/bin";

TEST(DemoCopy, ACopiedDemoFindsItsOwnDocumentationFolder)
{
    if (!fs::exists(kProgramDir + "/DB/TRVT_T7MGR.mdb") || !fs::exists(kProgramDir + "/Documentation"))
        GTEST_SKIP() << "the demo is not built";
    TempDir copy;
    platform::OverrideMountTable(copy.Write("mountinfo", ""));
    fs::create_directories(copy.Path("bin/DB"));
    // Only what the search reads: the database, and the folder with its marker.
    fs::copy_file(kProgramDir + "/DB/TRVT_T7MGR.mdb", copy.Path("bin/DB/TRVT_T7MGR.mdb"));
    fs::copy(kProgramDir + "/Documentation", copy.Path("bin/Documentation"), fs::copy_options::recursive);

    CADODatabase database;
    ASSERT_TRUE(database.OpenFile(copy.Path("bin/DB/TRVT_T7MGR.mdb"))) << database.GetLastErrorString();
    CIniFile ini;
    ini.m_strFileName = copy.Path("bin/DB/trovent.ini");
    const HelpSource found = FindHelpSource(ini, CTextLookup(database, 1));
    platform::OverrideMountTable("");
    EXPECT_EQ(found.kind, HelpSourceKind::DatabaseDefault);
    EXPECT_EQ(found.folder, copy.Path("bin/Documentation"));
}

} // namespace
