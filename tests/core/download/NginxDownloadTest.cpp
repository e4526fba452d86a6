// The download engine against nginx, a real web server as the suite's servers and the mirrors
// before them are: plain HTTP and HTTPS (HTTP/2 offered), a resume with Range and If-Range on
// its ETag or, without one, its Last-Modified date, a file that changed meanwhile, a 404 and
// a redirect. Each test skips with the reason where nginx cannot be started.

#include "RecordingDisplay.h"
#include "core/download/CDownloadFile.h"
#include "core/download/CDownloadJob.h"
#include "core/download/CHttpTransfer.h"
#include "support/NginxServer.h"
#include "support/TempDir.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>

#include <fcntl.h>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kMiB = 1024 * 1024;

class NginxDownloadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_files = m_dir.MakeDir("www");
        m_content = PatternBytes(3 * kMiB + 123, 'n');
        m_dir.Write("www/b5.chm", m_content);
        m_target = m_dir.MakeDir("CHM") + "/b5.chm";
    }

    TransferOutcome Run(const std::string& url)
    {
        DownloadSettings settings;
        settings.strAgent = "test";
        settings.nAccessMode = 1; // direct, whatever proxy the machine has
        CDownloadJob job(settings);
        m_display = RecordingDisplay();
        m_display.m_onPercent = m_onPercent;
        const TransferOutcome outcome = job.Run({ "Download b5.chm ..", url, m_target }, m_display, m_abort);
        m_strError = job.GetError();
        m_nStatus = job.GetStatusCode();
        return outcome;
    }

    // Stops the transfer once it is well under way, as a user's abort would.
    void AbortAtPercent(int percent)
    {
        m_abort = false;
        m_onPercent = [this, percent](int now) {
            if (now >= percent)
                m_abort = true;
        };
    }
    void NoAbort()
    {
        m_abort = false;
        m_onPercent = nullptr;
    }

    std::uintmax_t SideBytes() const
    {
        std::error_code error;
        const std::uintmax_t size = fs::file_size(CDownloadFile::SidePathFor(m_target), error);
        return error ? 0 : size;
    }

    TempDir m_dir;
    std::string m_files;
    std::string m_content;
    std::string m_target;
    NginxServer m_server { m_dir.Path("www") };
    RecordingDisplay m_display;
    std::function<void(int)> m_onPercent;
    std::atomic<bool> m_abort { false };
    std::string m_strError;
    long m_nStatus = 0;
};

// Whether the server's TLS port speaks HTTP/2 when a client offers it.
bool SpeaksHttp2(const std::string& url, const std::string& caFile)
{
    CURL* curl = curl_easy_init();
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
    curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_2TLS));
    curl_easy_setopt(curl, CURLOPT_CAINFO, caFile.c_str());
    curl_easy_setopt(curl, CURLOPT_PROXY, "");
    long version = 0;
    const bool ok = curl_easy_perform(curl) == CURLE_OK
        && curl_easy_getinfo(curl, CURLINFO_HTTP_VERSION, &version) == CURLE_OK && version == CURL_HTTP_VERSION_2_0;
    curl_easy_cleanup(curl);
    return ok;
}

} // namespace

TEST_F(NginxDownloadTest, FetchesOverHttpAndOverHttpsWhereHttp2IsOffered)
{
    START_NGINX_OR_SKIP(m_server);
    EXPECT_EQ(Run(m_server.Url("/b5.chm")), TransferOutcome::Done) << m_strError;
    EXPECT_EQ(ReadWholeFile(m_target), m_content);

    // The TLS port offers HTTP/2 first; the engine asks for HTTP/1.1 and is served so.
    ASSERT_TRUE(SpeaksHttp2(m_server.SecureUrl("/b5.chm"), m_server.CertificateFile()));
    m_dir.Write("CHM/b5.chm", "OLD");
    CHttpTransfer::SetTrustedCaFile(m_server.CertificateFile());
    const TransferOutcome secure = Run(m_server.SecureUrl("/b5.chm"));
    CHttpTransfer::SetTrustedCaFile("");
    EXPECT_EQ(secure, TransferOutcome::Done) << m_strError;
    EXPECT_EQ(ReadWholeFile(m_target), m_content);
    const std::vector<NginxRequest> requests = m_server.Requests(3);
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[1].strProtocol, "HTTP/2.0"); // the probe
    EXPECT_EQ(requests[2].strProtocol, "HTTP/1.1");
    EXPECT_EQ(requests[2].status, 200);

    // Without the test's certificate the server is not trusted, and the old file stays.
    m_dir.Write("CHM/b5.chm", "OLD");
    EXPECT_EQ(Run(m_server.SecureUrl("/b5.chm")), TransferOutcome::Failed);
    EXPECT_NE(m_strError.find("ERR 60"), std::string::npos) << m_strError;
    EXPECT_EQ(ReadWholeFile(m_target), "OLD");
}

// A stopped download resumes from its side file: the request asks for the rest (Range) of
// the file its bytes came from (If-Range with the ETag nginx gave), and nginx sends just that.
// Without an ETag the Last-Modified date stands for the file.
TEST_F(NginxDownloadTest, AStoppedDownloadResumesWithRangeAndIfRange)
{
    START_NGINX_OR_SKIP(m_server);
    for (const std::string folder : { "/slow/", "/slowdated/" }) {
        SCOPED_TRACE(folder);
        m_dir.Write("CHM/b5.chm", "OLD");
        AbortAtPercent(5);
        const std::size_t earlier = m_server.Requests().size();
        ASSERT_EQ(Run(m_server.Url(folder + "b5.chm")), TransferOutcome::Aborted) << m_strError;
        const std::uintmax_t kept = SideBytes();
        ASSERT_GT(kept, 0u);
        ASSERT_LT(kept, m_content.size());
        const std::string validator = ReadWholeFile(CDownloadFile::ValidatorPathFor(m_target));
        EXPECT_EQ(ReadWholeFile(m_target), "OLD");

        NoAbort();
        // nginx logs the stopped request once it finds the connection gone.
        const std::size_t before = m_server.Requests(earlier + 1).size();
        // The rest at full speed: the same file under the same validator.
        const std::string rest = folder == "/slow/" ? "/b5.chm" : "/dated/b5.chm";
        EXPECT_EQ(Run(m_server.Url(rest)), TransferOutcome::Done) << m_strError;
        EXPECT_EQ(ReadWholeFile(m_target), m_content);
        EXPECT_FALSE(fs::exists(CDownloadFile::SidePathFor(m_target)));
        EXPECT_FALSE(fs::exists(CDownloadFile::ValidatorPathFor(m_target)));
        const std::vector<NginxRequest> requests = m_server.Requests(before + 1);
        ASSERT_EQ(requests.size(), before + 1);
        const NginxRequest& resumed = requests.back();
        EXPECT_EQ(resumed.status, 206);
        EXPECT_EQ(resumed.strRange, "bytes=" + std::to_string(kept) + "-");
        EXPECT_EQ(resumed.strIfRange + "\n", validator);
        if (folder == "/slow/")
            EXPECT_EQ(validator.front(), '"') << validator; // an ETag
        else
            EXPECT_NE(validator.find(" GMT"), std::string::npos) << validator; // a date
    }
}

// A file changed on the server since the kept bytes came: If-Range no longer matches, nginx
// sends the whole new file, and it replaces the kept bytes instead of following them.
TEST_F(NginxDownloadTest, AFileChangedMeanwhileComesWhole)
{
    START_NGINX_OR_SKIP(m_server);
    AbortAtPercent(5);
    ASSERT_EQ(Run(m_server.Url("/slow/b5.chm")), TransferOutcome::Aborted) << m_strError;
    ASSERT_GT(SideBytes(), 0u);
    ASSERT_EQ(m_server.Requests(1).size(), 1u);
    const std::string changed = PatternBytes(2 * kMiB + 7, 'c');
    m_dir.Write("www/b5.chm", changed);
    // Another size and time: another ETag, whatever the clock's resolution.
    const timespec later[2] = { { 0, UTIME_OMIT }, { ::time(nullptr) + 60, 0 } };
    ASSERT_EQ(::utimensat(AT_FDCWD, (m_files + "/b5.chm").c_str(), later, 0), 0);

    NoAbort();
    EXPECT_EQ(Run(m_server.Url("/b5.chm")), TransferOutcome::Done) << m_strError;
    EXPECT_EQ(ReadWholeFile(m_target), changed);
    const std::vector<NginxRequest> requests = m_server.Requests(2);
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_NE(requests[1].strRange, "-");
    EXPECT_NE(requests[1].strIfRange, "-");
    EXPECT_EQ(requests[1].status, 200);
}

TEST_F(NginxDownloadTest, ANotFoundFailsAndARedirectIsFollowed)
{
    START_NGINX_OR_SKIP(m_server);
    m_dir.Write("CHM/b5.chm", "OLD");
    EXPECT_EQ(Run(m_server.Url("/missing.chm")), TransferOutcome::Failed);
    EXPECT_EQ(m_nStatus, 404);
    EXPECT_EQ(m_strError, std::string(CHttpTransfer::kMsgStatus) + " 404 ");
    EXPECT_EQ(ReadWholeFile(m_target), "OLD");
    EXPECT_FALSE(fs::exists(CDownloadFile::SidePathFor(m_target)));

    EXPECT_EQ(Run(m_server.Url("/moved/b5.chm")), TransferOutcome::Done) << m_strError;
    EXPECT_EQ(ReadWholeFile(m_target), m_content);
    EXPECT_TRUE(m_display.HasStatus("Redirecting to " + m_server.Url("/b5.chm"))) << m_display.m_statuses.size();
    const std::vector<NginxRequest> requests = m_server.Requests(3);
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[1].strPath, "/moved/b5.chm");
    EXPECT_EQ(requests[1].status, 302);
    EXPECT_EQ(requests[2].strPath, "/b5.chm");
    EXPECT_EQ(requests[2].status, 200);
}
