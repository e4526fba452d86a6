#include "core/catalogue/HelpDownload.h"

#include "CJet4Writer.h"
#include "ScopedHelpFileCheck.h"
#include "core/data/CADODatabase.h"
#include "core/data/CTextLookup.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>

namespace fs = std::filesystem;

namespace {

// A database with the download values and entries 5 (b5), 6 (a name leading out) and 7
// (b7), and a transfer that records each request and answers from a script: what the
// "server" writes to the target and the outcome.
class HelpDownloadTest : public ::testing::Test
{
protected:
    void Write(const std::string& indexUrl, const std::string& indexName)
    {
        std::string d = "table T7SYS\ncolumn ID long\ncolumn V1 text 255\ncolumn V2 text 255\n"
                        "row 90001, \"5\", \"\"\nrow 90002, \"7\", \"\"\n"
                        "row 90005, \"Five\", \"b5\"\nrow 90006, \"Six\", \"../evil\"\nrow 90007, \"Seven\", \"b7\"\n"
                        "row 8002, \"http://fallback/files\", \"\"\n";
        d += "row 8000, \"" + indexUrl + "\", \"\"\n";
        d += "row 8001, \"" + indexName + "\", \"\"\n";
        std::string error;
        ASSERT_TRUE(jet4::WriteDescription(d, m_dir.Path("TRVT_T7MGR.mdb"), error)) << error;
        ASSERT_TRUE(m_database.OpenFile(m_dir.Path("TRVT_T7MGR.mdb")));
        m_installed = m_dir.MakeDir("CHM");
    }

    std::vector<HelpDownloadStep> Download(const std::vector<int>& keys)
    {
        const CTextLookup texts(m_database, 1);
        return DownloadHelpFiles(texts, keys, m_installed, [this](const HelpDownloadStep& step) {
            const DownloadRequest& request = step.request;
            m_requests.push_back(request);
            m_indexFlags.push_back(step.bIndex);
            // What stands at the target when the transfer starts (the old index must be gone).
            m_present.push_back(fs::exists(request.strTargetPath));
            const auto it = m_answers.find(request.strUrl);
            if (it == m_answers.end())
                return TransferOutcome::Failed;
            if (it->second.second == TransferOutcome::Done)
                std::ofstream(request.strTargetPath, std::ios::binary) << it->second.first;
            return it->second.second;
        });
    }

    TempDir m_dir;
    CADODatabase m_database;
    std::string m_installed;
    std::map<std::string, std::pair<std::string, TransferOutcome>> m_answers;
    std::vector<DownloadRequest> m_requests;
    std::vector<bool> m_present;
    std::vector<bool> m_indexFlags;
};

} // namespace

TEST_F(HelpDownloadTest, IndexFirstThenEachFileFromTheIndexsAddress)
{
    Write("http://user:pw@server/index.txt", "T7HELP.IDX");
    m_dir.Write("CHM/T7HELP.IDX", "http://stale/old-index\n");
    m_answers["http://user:pw@server/index.txt"] = { "http://server/help/\r\nsecond line\r\n", TransferOutcome::Done };
    m_answers["http://server/help//b5.chm"] = { "b5", TransferOutcome::Done };

    const std::vector<HelpDownloadStep> steps = Download({ 500, 701 });
    ASSERT_EQ(m_requests.size(), 3u);
    EXPECT_EQ(m_requests[0].strUrl, "http://user:pw@server/index.txt");
    EXPECT_EQ(m_requests[0].strCaption, "Download http://user:***@server/index.txt ..");
    EXPECT_EQ(m_requests[0].strTargetPath, m_installed + "/T7HELP.IDX");
    EXPECT_FALSE(m_present[0]); // the old index file was deleted first
    // The index line is taken as it is: its slash and the joining one stand together.
    EXPECT_EQ(m_requests[1].strUrl, "http://server/help//b5.chm");
    EXPECT_EQ(m_requests[1].strCaption, "Download b5.chm ..");
    EXPECT_EQ(m_requests[1].strTargetPath, m_installed + "/b5.chm");
    EXPECT_EQ(m_requests[2].strUrl, "http://server/help//b7_eng.chm");
    EXPECT_EQ(m_indexFlags, (std::vector<bool> { true, false, false }));

    ASSERT_EQ(steps.size(), 3u);
    EXPECT_TRUE(steps[0].bIndex);
    EXPECT_EQ(steps[0].outcome, TransferOutcome::Done);
    EXPECT_EQ(steps[1].key, 500);
    EXPECT_EQ(steps[1].strName, "b5.chm");
    EXPECT_EQ(steps[1].outcome, TransferOutcome::Done);
    EXPECT_EQ(steps[2].outcome, TransferOutcome::Failed);
    EXPECT_EQ(ReadWholeFile(m_installed + "/b5.chm"), "b5");
}

TEST_F(HelpDownloadTest, BaseAddressNeedsMoreThanTenCharactersElseTheFallback)
{
    Write("http://server/index.txt", "T7HELP.IDX");
    const CTextLookup texts(m_database, 1);
    const struct
    {
        const char* content;
        const char* base;
    } cases[] = {
        { "http://a/b\nrest\n", "http://fallback/files" }, // 10 characters
        { "http://a/bc\nrest\n", "http://a/bc" }, // 11 characters
        { "  http://a/b  \n", "  http://a/b  " }, // not trimmed
        { "", "http://fallback/files" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReadDownloadBase(m_dir.Write("index.txt", c.content), texts), c.base) << c.content;
    EXPECT_EQ(ReadDownloadBase(m_dir.Path("missing.txt"), texts), "http://fallback/files");
    EXPECT_EQ(ReadDownloadBase("", texts), "http://fallback/files");
}

TEST_F(HelpDownloadTest, FailedIndexLeavesTheFallbackAddress)
{
    Write("http://server/index.txt", "T7HELP.IDX");
    const std::vector<HelpDownloadStep> steps = Download({ 501 });
    ASSERT_EQ(m_requests.size(), 2u);
    EXPECT_EQ(steps[0].outcome, TransferOutcome::Failed);
    EXPECT_EQ(m_requests[1].strUrl, "http://fallback/files/b5_eng.chm");
}

TEST_F(HelpDownloadTest, NamesLeadingOutOfTheFolderAreNeverFetched)
{
    Write("http://server/index.txt", "../T7HELP.IDX");
    const std::vector<HelpDownloadStep> steps = Download({ 600, 599 });
    // No index transfer, the fallback address, and entry 6's name refused.
    ASSERT_EQ(m_requests.size(), 1u);
    EXPECT_EQ(m_requests[0].strUrl, "http://fallback/files/b5_eng.chm"); // a group key names variant 1
    ASSERT_EQ(steps.size(), 3u);
    EXPECT_TRUE(steps[0].bRefused);
    EXPECT_FALSE(steps[0].outcome.has_value());
    EXPECT_TRUE(steps[1].bRefused);
    EXPECT_EQ(steps[1].strName, "../evil.chm");
    EXPECT_FALSE(steps[1].outcome.has_value());
    EXPECT_EQ(steps[2].outcome, TransferOutcome::Failed);
    EXPECT_FALSE(fs::exists(m_dir.Path("T7HELP.IDX")));
}

TEST_F(HelpDownloadTest, AnAbortEndsTheSequence)
{
    Write("http://server/index.txt", "T7HELP.IDX");
    m_answers["http://fallback/files/b5.chm"] = { "", TransferOutcome::Aborted };
    const std::vector<HelpDownloadStep> steps = Download({ 500, 501, 700 });
    EXPECT_EQ(m_requests.size(), 2u); // index, b5.chm
    ASSERT_EQ(steps.size(), 4u);
    EXPECT_EQ(steps[1].outcome, TransferOutcome::Aborted);
    EXPECT_FALSE(steps[2].outcome.has_value());
    EXPECT_FALSE(steps[3].outcome.has_value());
    EXPECT_EQ(steps[3].strName, "b7.chm");

    // An aborted index ends it before any help file.
    m_requests.clear();
    m_answers["http://server/index.txt"] = { "", TransferOutcome::Aborted };
    const std::vector<HelpDownloadStep> early = Download({ 500 });
    EXPECT_EQ(m_requests.size(), 1u);
    EXPECT_FALSE(early[1].outcome.has_value());
}

TEST_F(HelpDownloadTest, ARunStartsBySweepingSideFilesAWeekOld)
{
    Write("http://server/index.txt", "T7HELP.IDX");
    const auto now = fs::file_time_type::clock::now();
    fs::last_write_time(m_dir.Write("CHM/old.chm.part", "x"), now - std::chrono::hours(24 * 8));
    fs::last_write_time(m_dir.Write("CHM/recent.chm.part", "x"), now - std::chrono::hours(24 * 6));
    Download({});
    EXPECT_FALSE(fs::exists(m_installed + "/old.chm.part"));
    EXPECT_TRUE(fs::exists(m_installed + "/recent.chm.part"));
}

// A help file's request carries the check of installed help files, which the transfer engine
// runs on the complete file before it replaces the installed one, as copies do; the index
// file is no help file and carries none.
TEST_F(HelpDownloadTest, EachHelpFileCarriesTheCheckOfInstalledHelpFiles)
{
    Write("http://server/index.txt", "T7HELP.IDX");
    std::vector<std::string> asked;
    const ScopedHelpFileCheck check([&asked](int, const platform::PlacementTarget& target) {
        asked.push_back(target.strTarget);
        return EBADMSG;
    });
    Download({ 500, 701 });
    ASSERT_EQ(m_requests.size(), 3u);
    EXPECT_FALSE(m_requests[0].check);
    for (std::size_t i = 1; i < m_requests.size(); ++i) {
        ASSERT_TRUE(m_requests[i].check);
        EXPECT_EQ(m_requests[i].check(-1, { "", m_requests[i].strTargetPath }), EBADMSG);
    }
    EXPECT_EQ(asked, (std::vector<std::string> { m_installed + "/b5.chm", m_installed + "/b7_eng.chm" }));
}
