/*
 * Follows a download from its request to the file on disk, above all what an interrupted run
 * leaves for the next. CDownloadJob runs against a scripted server whose answers depend on the
 * path and on the Range and If-Range headers. An aborted run leaves the old target alone and keeps
 * its bytes in a side file, with a note of the answer's validator if there was one; a later run
 * turns the two into a conditional range request. RemoveOldSideFiles and PrepareDownload are
 * called directly, without a server.
 */
#include "core/download/DownloadSetup.h"

#include "RecordingDisplay.h"
#include "ScriptedServer.h"
#include "core/download/CDownloadFile.h"
#include "core/download/CDownloadJob.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

namespace fs = std::filesystem;

namespace {

constexpr const char* kDate = "Wed, 02 Dec 2026 10:00:00 GMT";
const std::string kWhole = "abcdefghijklmnopqrst";

// The value of a request header, or empty.
std::string HeaderOf(const std::string& head, const std::string& name)
{
    // The line end before the name keeps Range from being found inside If-Range. It and the colon
    // and space after the name are the 4 characters added below.
    const std::size_t at = head.find("\r\n" + name + ": ");
    if (at == std::string::npos)
        return {};
    const std::size_t start = at + name.size() + 4;
    return head.substr(start, head.find("\r\n", start) - start);
}

// A help server whose file is kWhole with the ETag "v1" and date kDate: /ranges honours a
// range when If-Range names the file as it is; /changed has become "v2" since; /noranges
// always sends the whole file; /stall sends the head and the first bytes, then waits.
void Serve(const std::string& head, ScriptedConnection& c, const std::atomic<bool>& stopping)
{
    const std::string ifRange = HeaderOf(head, "If-Range");
    const std::string range = HeaderOf(head, "Range");
    // The blank after the path makes the match exact; the test for /stall below has none, so it
    // takes in /stall-weak and /stall-none too.
    const bool changed = head.find("GET /changed ") == 0;
    const std::string etag = changed ? "\"v2\"" : "\"v1\"";
    const std::string validators = "ETag: " + etag + "\r\nLast-Modified: " + kDate + "\r\n";
    if (head.find("GET /stall") == 0) {
        const std::string extra = head.find("GET /stall-weak ") == 0
            ? "ETag: W/\"w1\"\r\nLast-Modified: " + std::string(kDate) + "\r\n"
            : head.find("GET /stall-none ") == 0 ? std::string()
                                                 : validators;
        // Announces 20 bytes and sends 10, so the client is left waiting in mid-body, which is
        // where the abort must reach it.
        c.Send("HTTP/1.1 200 OK\r\n" + extra + "Content-Length: 20\r\n\r\n" + kWhole.substr(0, 10));
        c.Wait(15000, stopping);
        return;
    }
    // /changed still sends the old date, so a date in If-Range would match; that is why changed is
    // tested on its own.
    const bool honoured
        = head.find("GET /noranges ") != 0 && range == "bytes=10-" && (ifRange == etag || ifRange == kDate) && !changed;
    if (honoured)
        c.Send("HTTP/1.1 206 Partial Content\r\n" + validators
            + "Content-Range: bytes 10-19/20\r\nContent-Length: 10\r\n\r\n" + kWhole.substr(10));
    else
        c.Send("HTTP/1.1 200 OK\r\n" + validators + "Content-Length: 20\r\n\r\n" + kWhole);
}

class DownloadSetupTest : public ::testing::Test
{
protected:
    void SetUp() override { m_target = m_dir.Write("CHM/t7.chm", "OLD"); }

    TransferOutcome Run(const std::string& path, std::atomic<bool>& abort)
    {
        DownloadSettings settings;
        settings.strAgent = "test";
        settings.nAccessMode = 1;
        CDownloadJob job(settings);
        RecordingDisplay display;
        const TransferOutcome outcome = job.Run({ "Download t7.chm ..", m_server.Url(path), m_target }, display, abort);
        // Kept in the fixture because job ends with this call and a test prints the text when it
        // fails.
        m_strError = job.GetError();
        return outcome;
    }

    TransferOutcome Run(const std::string& path)
    {
        std::atomic<bool> abort { false };
        return Run(path, abort);
    }

    std::string Side() const { return CDownloadFile::SidePathFor(m_target); }
    std::string Note() const { return CDownloadFile::ValidatorPathFor(m_target); }

    TempDir m_dir;
    ScriptedServer m_server { Serve };
    std::string m_target;
    std::string m_strError;
};

} // namespace

// The first answer's validator is kept beside the bytes an abort keeps: a strong ETag,
// else the date (a weak ETag may not be used for a range), else nothing.
TEST_F(DownloadSetupTest, AnAbortKeepsTheValidatorOfTheAnswerBesideTheBytes)
{
    const struct
    {
        const char* path;
        std::string note;
    } cases[] = {
        { "/stall", "\"v1\"\n" },
        { "/stall-weak", std::string(kDate) + "\n" },
        { "/stall-none", "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // The part file of the case before would turn this run into a resume, and its ten bytes
        // would set off the abort at once.
        CDownloadFile::RemoveSideFiles(m_target);
        std::atomic<bool> abort { false };
        std::thread user([&] {
            // Waits up to 5 s (500 times 10 ms) for the ten bytes to be on disk, then aborts in
            // either case, so the run is told to stop even if they never arrive. The server waits
            // up to 15 s, longer than this loop.
            for (int i = 0; i < 500 && !(fs::exists(Side()) && fs::file_size(Side()) == 10); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            abort = true;
        });
        EXPECT_EQ(Run(c.path, abort), TransferOutcome::Aborted);
        user.join();
        EXPECT_EQ(ReadWholeFile(Side()), kWhole.substr(0, 10));
        EXPECT_EQ(fs::exists(Note()) ? ReadWholeFile(Note()) : std::string(), c.note);
        EXPECT_EQ(ReadWholeFile(m_target), "OLD");
    }
}

// A new download of the file resumes from the kept bytes only when the server can tell
// that the file has not changed; otherwise the whole file replaces them, never follows them.
TEST_F(DownloadSetupTest, ANewDownloadResumesOnlyAnUnchangedFile)
{
    // The range starts at the length of the part file, 10. It is asked for a changed file too,
    // because the client can't know; If-Range lets the server decide, and a 200 with all 20 bytes
    // then replaces the kept ten. With no note, or one with a tab in it, no range is asked for.
    const struct
    {
        const char* name;
        const char* path;
        std::string note; // planted beside the kept bytes; empty: none
        std::string range; // the request's Range header
        std::string ifRange;
    } cases[] = {
        { "unchanged, by ETag", "/ranges", "\"v1\"", "bytes=10-", "\"v1\"" },
        { "unchanged, by date", "/ranges", kDate, "bytes=10-", kDate },
        { "changed on the server", "/changed", "\"v1\"", "bytes=10-", "\"v1\"" },
        { "a server without ranges", "/noranges", "\"v1\"", "bytes=10-", "\"v1\"" },
        { "nothing vouches for the bytes", "/ranges", "", "", "" },
        { "a note with a control character", "/ranges", "\"v1\"\tX-Evil: 1", "", "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_dir.Write("CHM/t7.chm", "OLD");
        // What the earlier run left: the first ten bytes and, maybe, its note.
        m_dir.Write("CHM/t7.chm.part", kWhole.substr(0, 10));
        if (!c.note.empty())
            m_dir.Write("CHM/t7.chm.part.validator", c.note + "\n");
        EXPECT_EQ(Run(c.path), TransferOutcome::Done) << m_strError;
        const std::string head = m_server.RequestHeads().back();
        EXPECT_EQ(HeaderOf(head, "Range"), c.range);
        EXPECT_EQ(HeaderOf(head, "If-Range"), c.ifRange);
        EXPECT_EQ(ReadWholeFile(m_target), kWhole);
        // Both must be gone after success; the case without a note also relies on the earlier
        // cases having left none.
        EXPECT_FALSE(fs::exists(Side()));
        EXPECT_FALSE(fs::exists(Note()));
    }
}

TEST(RemoveOldSideFilesTest, OnlySideFilesAWeekOldGo)
{
    TempDir dir;
    const auto now = fs::file_time_type::clock::now();
    const auto days = [&](int n) { return now - std::chrono::hours(24 * n); };
    // Ages 8 and 6 lie on either side of the seven-day limit, and the two files of 30 days show
    // that age without the right ending is not enough.
    const struct
    {
        const char* name;
        int age; // days
        bool gone;
    } cases[] = {
        { "a.chm.part", 8, true },
        { "a.chm.part.validator", 8, true },
        { "b.chm.part", 6, false },
        { "b.chm.part.validator", 1, false },
        { "c.chm", 30, false },
        { "notes.txt", 30, false },
    };
    for (const auto& c : cases) {
        fs::last_write_time(dir.Write(c.name, "x"), days(c.age));
    }
    // A link and a folder of that name are not the program's side files.
    fs::create_symlink(dir.Path("c.chm"), dir.Path("link.chm.part"));
    fs::create_directory(dir.Path("folder.part"));
    fs::last_write_time(dir.Path("folder.part"), days(30));

    EXPECT_EQ(RemoveOldSideFiles(dir.Path()), 2u);
    for (const auto& c : cases) {
        EXPECT_EQ(fs::exists(dir.Path(c.name)), !c.gone) << c.name;
    }
    EXPECT_TRUE(fs::is_symlink(dir.Path("link.chm.part")));
    EXPECT_TRUE(fs::is_directory(dir.Path("folder.part")));
    EXPECT_EQ(RemoveOldSideFiles(dir.Path("missing")), 0u);
}

TEST(PrepareDownloadTest, TheSettingsComeFromTheAddressAndTheFile)
{
    TempDir dir;
    const std::string target = dir.Write("CHM/t7.chm", "OLD");
    dir.Write("CHM/t7.chm.part", "01234");
    dir.Write("CHM/t7.chm.part.validator", "\"v1\"\n");
    DownloadSettings reach;
    reach.strAgent = "agent";
    reach.dMaxRate = 2.5;
    CDownloadFile file;
    int asked = 0;
    const PreparedDownload prepared
        = PrepareDownload({ "caption", "example.org:8080/help/T7.CHM", dir.Path("chm/T7.CHM") }, reach, file,
            [&](const std::string& path) {
                ++asked;
                EXPECT_EQ(path, target);
                return true;
            });
    ASSERT_EQ(prepared.result, PreparedDownload::Result::Ready);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(prepared.strTargetPath, target);
    EXPECT_EQ(prepared.strUrl, "http://example.org:8080/help/T7.CHM");
    EXPECT_EQ(prepared.strFileName, "T7.CHM");
    EXPECT_EQ(prepared.settings.strServer, "example.org");
    EXPECT_EQ(prepared.settings.strObject, "/help/T7.CHM");
    EXPECT_EQ(prepared.settings.nPort, 8080);
    EXPECT_EQ(prepared.settings.strAgent, "agent");
    EXPECT_EQ(prepared.settings.dMaxRate, 2.5);
    EXPECT_EQ(prepared.settings.nResumeFrom, 5u);
    EXPECT_EQ(prepared.settings.strIfRange, "\"v1\"");
    EXPECT_TRUE(file.IsOpen());
    // Closed first because the next calls use the same object, and IsOpen must then show that a
    // declined download did not open it.
    file.Close();

    // A question answered no leaves everything as it was.
    const PreparedDownload declined = PrepareDownload(
        { "caption", "http://example.org/t7.chm", target }, reach, file, [](const std::string&) { return false; });
    EXPECT_EQ(declined.result, PreparedDownload::Result::Declined);
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(ReadWholeFile(dir.Path("CHM/t7.chm.part")), "01234");

    // The blank in the host makes the address unusable, and the error text ends with the address
    // as it was given.
    const PreparedDownload bad = PrepareDownload({ "caption", "http://bad host/x", target }, reach, file);
    EXPECT_EQ(bad.result, PreparedDownload::Result::BadUrl);
    EXPECT_EQ(bad.strError, std::string(PreparedDownload::kMsgBadUrl) + " http://bad host/x");
}
