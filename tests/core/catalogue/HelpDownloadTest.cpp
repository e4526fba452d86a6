#include "core/catalogue/HelpDownload.h"

#include "CJet4Writer.h"
#include "RecordingDisplay.h"
#include "core/data/CADODatabase.h"
#include "core/data/CTextLookup.h"
#include "core/download/CDownloadJob.h"
#include "core/download/CSha256.h"
#include "platform/Platform.h"
#include "support/ChmFixture.h"
#include "support/NginxServer.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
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
    ASSERT_EQ(m_requests.size(), 4u);
    EXPECT_EQ(m_requests[0].strUrl, "http://user:pw@server/index.txt");
    EXPECT_EQ(m_requests[0].strCaption, "Download http://user:***@server/index.txt ..");
    EXPECT_EQ(m_requests[0].strTargetPath, m_installed + "/T7HELP.IDX");
    EXPECT_FALSE(m_present[0]); // the old index file was deleted first
    // The list of checksums of the help files' folder, before the first of them. The index
    // line is taken as it is: its slash and the joining one stand together.
    EXPECT_EQ(m_requests[1].strUrl, "http://server/help//SHA256SUMS");
    EXPECT_EQ(m_requests[1].strCaption, "Download SHA256SUMS ..");
    EXPECT_EQ(m_requests[1].strTargetPath, m_installed + "/.SHA256SUMS");
    EXPECT_EQ(m_requests[2].strUrl, "http://server/help//b5.chm");
    EXPECT_EQ(m_requests[2].strCaption, "Download b5.chm ..");
    EXPECT_EQ(m_requests[2].strTargetPath, m_installed + "/b5.chm");
    EXPECT_EQ(m_requests[3].strUrl, "http://server/help//b7_eng.chm");
    EXPECT_EQ(m_indexFlags, (std::vector<bool> { true, false, false, false }));

    ASSERT_EQ(steps.size(), 4u);
    EXPECT_TRUE(steps[0].bIndex);
    EXPECT_EQ(steps[0].outcome, TransferOutcome::Done);
    EXPECT_TRUE(steps[1].bChecksums);
    EXPECT_EQ(steps[1].outcome, TransferOutcome::Failed);
    EXPECT_EQ(steps[2].key, 500);
    EXPECT_EQ(steps[2].strName, "b5.chm");
    EXPECT_FALSE(steps[2].bChecksums);
    EXPECT_EQ(steps[2].outcome, TransferOutcome::Done);
    EXPECT_EQ(steps[3].outcome, TransferOutcome::Failed);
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
    ASSERT_EQ(m_requests.size(), 3u);
    EXPECT_EQ(steps[0].outcome, TransferOutcome::Failed);
    EXPECT_EQ(m_requests[1].strUrl, "http://fallback/files/SHA256SUMS");
    EXPECT_EQ(m_requests[2].strUrl, "http://fallback/files/b5_eng.chm");
}

TEST_F(HelpDownloadTest, NamesLeadingOutOfTheFolderAreNeverFetched)
{
    Write("http://server/index.txt", "../T7HELP.IDX");
    const std::vector<HelpDownloadStep> steps = Download({ 600, 599 });
    // No index transfer, the fallback address, and entry 6's name refused; the list of
    // checksums only for the file that is fetched.
    ASSERT_EQ(m_requests.size(), 2u);
    EXPECT_EQ(m_requests[0].strUrl, "http://fallback/files/SHA256SUMS");
    EXPECT_EQ(m_requests[1].strUrl, "http://fallback/files/b5_eng.chm"); // a group key names variant 1
    ASSERT_EQ(steps.size(), 4u);
    EXPECT_TRUE(steps[0].bRefused);
    EXPECT_FALSE(steps[0].outcome.has_value());
    EXPECT_TRUE(steps[1].bRefused);
    EXPECT_EQ(steps[1].strName, "../evil.chm");
    EXPECT_FALSE(steps[1].outcome.has_value());
    EXPECT_TRUE(steps[2].bChecksums);
    EXPECT_EQ(steps[3].outcome, TransferOutcome::Failed);
    EXPECT_FALSE(fs::exists(m_dir.Path("T7HELP.IDX")));
}

TEST_F(HelpDownloadTest, AnAbortEndsTheSequence)
{
    Write("http://server/index.txt", "T7HELP.IDX");
    m_answers["http://fallback/files/b5.chm"] = { "", TransferOutcome::Aborted };
    const std::vector<HelpDownloadStep> steps = Download({ 500, 501, 700 });
    EXPECT_EQ(m_requests.size(), 3u); // index, SHA256SUMS, b5.chm
    ASSERT_EQ(steps.size(), 5u);
    EXPECT_EQ(steps[2].outcome, TransferOutcome::Aborted);
    EXPECT_FALSE(steps[3].outcome.has_value());
    EXPECT_FALSE(steps[4].outcome.has_value());
    EXPECT_EQ(steps[4].strName, "b7.chm");

    // An aborted list ends it too.
    m_requests.clear();
    m_answers["http://fallback/files/SHA256SUMS"] = { "", TransferOutcome::Aborted };
    const std::vector<HelpDownloadStep> atTheList = Download({ 500 });
    EXPECT_EQ(m_requests.size(), 2u);
    ASSERT_EQ(atTheList.size(), 3u);
    EXPECT_FALSE(atTheList[2].outcome.has_value());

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

namespace {

// The verdict of a request's check on the file at path, as the engine asks it.
std::string Judge(const DownloadRequest& request, const std::string& path, const DownloadFacts& facts)
{
    std::uint64_t size = 0;
    const int fd = platform::OpenFileForReading(path, size);
    EXPECT_GE(fd, 0) << path;
    const std::string verdict = request.check.verdict(fd, { path, request.strTargetPath }, facts);
    platform::CloseFile(fd);
    return verdict;
}

DownloadFacts Facts(const std::string& contentType, const std::string& sha256 = {})
{
    DownloadFacts facts;
    facts.strContentType = contentType;
    facts.strSha256 = sha256;
    return facts;
}

} // namespace

// Each help file's request carries a check of its own: a help file, and where the server's
// folder publishes SHA256SUMS, the one it lists. The index file and the list are no help
// files and carry none. The list is read once and not kept; a list of the user's own in the
// installed folder stays.
TEST_F(HelpDownloadTest, EachHelpFileIsCheckedAgainstTheServersList)
{
    Write("http://server/index.txt", "T7HELP.IDX");
    const std::string good = BuildChm(m_dir, SimpleChmRecipe(), "good.chm");
    ASSERT_FALSE(good.empty());
    const std::string digest = CSha256::OfBytes(ReadWholeFile(good));
    m_dir.Write("CHM/SHA256SUMS", "the user's own");
    m_answers["http://fallback/files/SHA256SUMS"]
        = { digest + "  b5.chm\n" + std::string(64, 'a') + " *other.chm\n", TransferOutcome::Done };
    Download({ 500, 701 });
    ASSERT_EQ(m_requests.size(), 4u);
    EXPECT_FALSE(m_requests[0].check);
    EXPECT_FALSE(m_requests[1].check);
    EXPECT_FALSE(fs::exists(m_installed + "/.SHA256SUMS"));
    EXPECT_EQ(ReadWholeFile(m_installed + "/SHA256SUMS"), "the user's own");

    const DownloadRequest& listed = m_requests[2];
    ASSERT_TRUE(listed.check);
    EXPECT_TRUE(listed.check.bDigest);
    EXPECT_EQ(Judge(listed, good, Facts("application/octet-stream", digest)), "");
    EXPECT_EQ(Judge(listed, good, Facts("", std::string(64, 'b'))),
        "not the file the server lists: its SHA-256 is " + std::string(64, 'b') + ", SHA256SUMS gives " + digest);
    // What is no help file is refused as such, whatever the list says.
    const std::string page = m_dir.Write("page.html", "<html><body>Please log in</body></html>");
    EXPECT_EQ(
        Judge(listed, page, Facts("text/html; charset=utf-8", digest)), "not a help file: the server sent text/html");

    const DownloadRequest& unlisted = m_requests[3];
    EXPECT_FALSE(unlisted.check.bDigest);
    EXPECT_EQ(Judge(unlisted, good, Facts("application/octet-stream")), "not listed in the server's SHA256SUMS");
}

TEST_F(HelpDownloadTest, WithoutAListAHelpFileNeedsOnlyBeOne)
{
    Write("http://server/index.txt", "T7HELP.IDX");
    const std::string good = BuildChm(m_dir, SimpleChmRecipe(), "good.chm");
    ASSERT_FALSE(good.empty());
    Download({ 500 });
    ASSERT_EQ(m_requests.size(), 3u);
    const DownloadRequest& request = m_requests[2];
    ASSERT_TRUE(request.check);
    EXPECT_FALSE(request.check.bDigest);
    EXPECT_EQ(Judge(request, good, Facts("application/vnd.ms-htmlhelp")), "");
    const std::string page = m_dir.Write("page.html", "<html><body>Portal</body></html>");
    EXPECT_EQ(Judge(request, page, Facts("Text/HTML")), "not a help file: the server sent text/html");
    EXPECT_EQ(Judge(request, page, Facts("")), "not a help file: it does not begin with the help-file signature ITSF");
}

// A list that came but cannot be read names no file safely: every help file is refused, with
// the list's problem as the reason.
TEST_F(HelpDownloadTest, AListThatCannotBeReadRefusesEveryFile)
{
    Write("http://server/index.txt", "T7HELP.IDX");
    const std::string good = BuildChm(m_dir, SimpleChmRecipe(), "good.chm");
    ASSERT_FALSE(good.empty());
    const std::string digest = CSha256::OfBytes(ReadWholeFile(good));
    m_answers["http://fallback/files/SHA256SUMS"]
        = { digest + "  b5.chm\n<html>a server's own page</html>\n", TransferOutcome::Done };
    Download({ 500 });
    ASSERT_EQ(m_requests.size(), 3u);
    EXPECT_FALSE(m_requests[2].check.bDigest);
    EXPECT_EQ(Judge(m_requests[2], good, Facts("application/octet-stream", digest)),
        "not checked: the server's SHA256SUMS cannot be read (line 2 is no checksum line)");
}

namespace {

// The download against nginx, each transfer run by the engine as the command line runs it.
// The server's folder /help holds b5.chm (a help file with room after its content, so that
// a slow transfer can be stopped in the middle) and b7_eng.chm; /portal answers every name
// with a captive portal's page.
class HelpDownloadFromNginxTest : public HelpDownloadTest
{
protected:
    void SetUp() override
    {
        const std::string b5 = BuildChm(m_dir, SimpleChmRecipe(), "built-b5.chm");
        ChmRecipe other = SimpleChmRecipe();
        other.strTitle = "Seven";
        const std::string b7 = BuildChm(m_dir, other, "built-b7.chm");
        ASSERT_FALSE(b5.empty() || b7.empty());
        m_b5 = ReadWholeFile(b5) + PatternBytes(2 * 1024 * 1024, 'p');
        m_b7 = ReadWholeFile(b7);
        m_dir.Write("www/help/b5.chm", m_b5);
        m_dir.Write("www/help/b7_eng.chm", m_b7);
    }

    void PointAt(const std::string& base)
    {
        m_dir.Write("www/index.txt", base + "\r\n");
        Write(m_server.Url("/index.txt"), "T7HELP.IDX");
    }

    void Publish(const std::string& sums) const { m_dir.Write("www/help/SHA256SUMS", sums); }

    // The outcome and failure text of each help file, by name.
    std::map<std::string, std::pair<TransferOutcome, std::string>> Run(const std::vector<int>& keys)
    {
        std::map<std::string, std::pair<TransferOutcome, std::string>> results;
        const CTextLookup texts(m_database, 1);
        DownloadSettings settings;
        settings.nAccessMode = 1;
        CDownloadJob job(settings);
        DownloadHelpFiles(texts, keys, m_installed, [&](const HelpDownloadStep& step) {
            RecordingDisplay display;
            // A user stops a help file, not the small files before it.
            const bool helpFile = !step.bIndex && !step.bChecksums;
            display.m_onPercent = [this, helpFile](int percent) {
                if (helpFile && m_nAbortAt >= 0 && percent >= m_nAbortAt)
                    m_abort = true;
            };
            const TransferOutcome outcome = job.Run(step.request, display, m_abort);
            if (!step.bIndex && !step.bChecksums)
                results[step.strName] = { outcome, job.GetError() };
            return outcome;
        });
        return results;
    }

    NginxServer m_server {
        m_dir.Path("www"),
        "location /portal/ { types { } default_type text/html; return 200 '<html><body>Sign in first</body></html>'; }"
    };
    std::string m_b5;
    std::string m_b7;
    std::atomic<bool> m_abort { false };
    int m_nAbortAt = -1;
};

using Results = std::map<std::string, std::pair<TransferOutcome, std::string>>;

} // namespace

// A folder without SHA256SUMS (nginx answers 404) changes nothing; with one, each file must
// be the one it lists, and one it does not list is refused too. A refused file leaves the
// installed one as it was.
TEST_F(HelpDownloadFromNginxTest, TheServersListIsHeldToAndItsAbsenceChangesNothing)
{
    START_NGINX_OR_SKIP(m_server);
    PointAt(m_server.Url("/help"));
    Results results = Run({ 500, 701 });
    EXPECT_EQ(results["b5.chm"], std::make_pair(TransferOutcome::Done, std::string()));
    EXPECT_EQ(results["b7_eng.chm"], std::make_pair(TransferOutcome::Done, std::string()));
    EXPECT_EQ(ReadWholeFile(m_installed + "/b5.chm"), m_b5);

    const std::string b5 = CSha256::OfBytes(m_b5);
    const std::string b7 = CSha256::OfBytes(m_b7);
    Publish(b5 + "  b5.chm\n" + b7 + "  b7_eng.chm\n");
    m_dir.Write("CHM/b5.chm", "installed b5");
    m_dir.Write("CHM/b7_eng.chm", "installed b7");
    results = Run({ 500, 701 });
    EXPECT_EQ(results["b5.chm"].first, TransferOutcome::Done) << results["b5.chm"].second;
    EXPECT_EQ(results["b7_eng.chm"].first, TransferOutcome::Done) << results["b7_eng.chm"].second;
    EXPECT_EQ(ReadWholeFile(m_installed + "/b7_eng.chm"), m_b7);

    Publish(b7 + "  b5.chm\n");
    m_dir.Write("CHM/b5.chm", "installed b5");
    m_dir.Write("CHM/b7_eng.chm", "installed b7");
    results = Run({ 500, 701 });
    EXPECT_EQ(results["b5.chm"],
        std::make_pair(TransferOutcome::Failed,
            "not the file the server lists: its SHA-256 is " + b5 + ", SHA256SUMS gives " + b7));
    EXPECT_EQ(results["b7_eng.chm"],
        std::make_pair(TransferOutcome::Failed, std::string("not listed in the server's SHA256SUMS")));
    EXPECT_EQ(ReadWholeFile(m_installed + "/b5.chm"), "installed b5");
    EXPECT_EQ(ReadWholeFile(m_installed + "/b7_eng.chm"), "installed b7");
    EXPECT_FALSE(fs::exists(m_installed + "/b5.chm.part"));

    const std::vector<NginxRequest> requests = m_server.Requests();
    const auto lists = std::count_if(
        requests.begin(), requests.end(), [](const NginxRequest& r) { return r.strPath == "/help/SHA256SUMS"; });
    EXPECT_EQ(lists, 3);
}

// A download stopped in the middle and resumed later is checked whole: the bytes it kept
// count in its digest.
TEST_F(HelpDownloadFromNginxTest, AResumedDownloadIsCheckedWhole)
{
    START_NGINX_OR_SKIP(m_server);
    Publish(CSha256::OfBytes(m_b5) + "  b5.chm\n");
    PointAt(m_server.Url("/slow/help"));
    m_nAbortAt = 10;
    Results results = Run({ 500 });
    ASSERT_EQ(results["b5.chm"].first, TransferOutcome::Aborted);
    ASSERT_TRUE(fs::exists(m_installed + "/b5.chm.part"));

    m_abort = false;
    m_nAbortAt = -1;
    PointAt(m_server.Url("/help"));
    results = Run({ 500 });
    EXPECT_EQ(results["b5.chm"].first, TransferOutcome::Done) << results["b5.chm"].second;
    EXPECT_EQ(ReadWholeFile(m_installed + "/b5.chm"), m_b5);
    const std::vector<NginxRequest> requests = m_server.Requests();
    EXPECT_TRUE(std::any_of(requests.begin(), requests.end(), [](const NginxRequest& r) {
        return r.strPath == "/help/b5.chm" && r.status == 206 && r.strRange != "-" && r.strIfRange != "-";
    }));
}

// A captive portal answering every request with its page: the page replaces no help file,
// and the list it gives as SHA256SUMS is no list either.
TEST_F(HelpDownloadFromNginxTest, APortalsPageReplacesNoHelpFile)
{
    START_NGINX_OR_SKIP(m_server);
    PointAt(m_server.Url("/portal"));
    m_dir.Write("CHM/b5.chm", "installed b5");
    const Results results = Run({ 500 });
    EXPECT_EQ(results.at("b5.chm"),
        std::make_pair(TransferOutcome::Failed, std::string("not a help file: the server sent text/html")));
    EXPECT_EQ(ReadWholeFile(m_installed + "/b5.chm"), "installed b5");
}
