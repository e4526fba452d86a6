// The demo installation's database as the build writes it next to the program: every
// text the window uses exists in the three languages, and the catalogue and download
// values point at the demo's own folders and server.

#include "core/data/CADODatabase.h"
#include "core/data/CTextLookup.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

namespace {

const std::string kProgramDir = std::string(T7_BINARY_DIR) + "/bin";

bool IsRealText(const std::string& text)
{
    return !text.empty() && text != "? :-(" && text.rfind("NOT FOUND", 0) != 0;
}

class DemoDatabaseTest : public testing::Test
{
protected:
    void SetUp() override
    {
        const std::string path = kProgramDir + "/DB/TRVT_T7MGR.mdb";
        if (!std::filesystem::exists(path))
            GTEST_SKIP() << "the demo is not built";
        ASSERT_TRUE(m_database.OpenFile(path)) << m_database.GetLastErrorString();
    }

    CADODatabase m_database;
};

TEST_F(DemoDatabaseTest, EveryWindowTextInEveryLanguage)
{
    const int common[] = { 1003, 1013, 1016, 1017, 1026, 19000, 19001, 19002, 19003, 19010, 19011, 19020, 19031, 19032,
        19033, 19034, 19050, 19300, 19301, 19302 };
    const int constants[] = { 10100, 10101, 35100, 35101 };
    for (int language = 0; language <= 2; ++language) {
        CTextLookup texts(m_database, language);
        for (const int number : common)
            EXPECT_TRUE(IsRealText(texts.GetCommonText(number))) << "language " << language << ", Common " << number;
        for (const int number : constants)
            EXPECT_TRUE(IsRealText(texts.GetConstText(number))) << "language " << language << ", const " << number;
        EXPECT_NE(texts.GetConstText(10100), texts.GetConstText(10101));
    }
    EXPECT_EQ(CTextLookup(m_database, 1).GetCommonText(19000), "T7 Help Manager");
    EXPECT_EQ(CTextLookup(m_database, 0).GetConstText(10100), "Deutsch");
    EXPECT_EQ(CTextLookup(m_database, 2).GetConstText(10101), "Anglais");
}

TEST_F(DemoDatabaseTest, CatalogueAndDownloadLocations)
{
    CTextLookup texts(m_database, 1);
    EXPECT_EQ(texts.GetSystemText(8000, 1), "http://127.0.0.1:8787/t7help/index.txt");
    EXPECT_EQ(texts.GetSystemText(8001, 1), "T7HELP.IDX");
    EXPECT_EQ(texts.GetSystemText(8002, 1), "http://127.0.0.1:8787/t7help/files");
    // Relative to the data folder, so that a copy of the demo reads its own help files.
    EXPECT_EQ(texts.GetSystemText(90010, 1), "../Documentation");
    const int first = texts.GetSystemValue(90001);
    const int last = texts.GetSystemValue(90002);
    EXPECT_EQ(last - first + 1, 10);
    std::set<std::string> baseNames;
    for (int n = first; n <= last; ++n) {
        // Entry n reads row 90000 + n, which must not be the range's or the folder's row.
        EXPECT_TRUE(90000 + n != 90001 && 90000 + n != 90002 && 90000 + n != 90010) << n;
        EXPECT_TRUE(IsRealText(texts.GetSystemText(90000 + n, 1))) << n;
        baseNames.insert(texts.GetSystemText(90000 + n, 2));
    }
    EXPECT_EQ(baseNames.size(), 10u);
    EXPECT_EQ(baseNames.count("T7I10T10"), 1u); // the source marker is a catalogue entry too
}

} // namespace
