/*
 * Runs CHttpTransfer against local servers and checks how each kind of answer ends: the result and
 * text shown, the engine's own cause, and the files left on disk. The fixture turns an address
 * into settings, opens the file as a caller would, runs the transfer to its end and keeps what the
 * display recorded. LoopbackServer gives well-formed answers, ScriptedServer raw ones that are cut
 * short, stall or contradict themselves. The display gathers its records over runs, so tests with
 * several runs replace it in between, callbacks included.
 */
#include "core/download/CHttpTransfer.h"

#include "LoopbackServer.h"
#include "RecordingDisplay.h"
#include "ScriptedServer.h"
#include "core/download/CDownloadFile.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <thread>

#include <sys/resource.h>

namespace fs = std::filesystem;

namespace {

// True when needles appear in haystack in this order (other entries may stand between).
bool InOrder(const std::vector<std::string>& haystack, const std::vector<std::string>& needles)
{
    // Index of the first needle not yet found. One pass is enough, since taking the earliest match
    // for each needle leaves the most entries for the rest; with no needles the answer is true.
    std::size_t next = 0;
    for (const std::string& entry : haystack) {
        if (next < needles.size() && entry == needles[next])
            ++next;
    }
    return next == needles.size();
}

// Letters a to z over and over, so content tells its position: a piece that is lost or joined at
// the wrong place shows up, unless the shift is a multiple of 26.
std::string Body(std::size_t size)
{
    std::string body(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        body[i] = static_cast<char>('a' + i % 26);
    return body;
}

// Each test gets its own folder with "OLD" at the target. A failed transfer must leave exactly
// that, a finished one replaces it.
class CHttpTransferTest : public ::testing::Test
{
protected:
    void SetUp() override { m_target = m_dir.Write("CHM/t7.chm", "OLD"); }

    // Tests go direct unless they say otherwise, whatever proxy the machine has.
    static DownloadSettings SettingsFor(const std::string& url)
    {
        ParsedUrl parsed;
        // EXPECT and not ASSERT, because ASSERT returns without a value and this function has to
        // return settings.
        EXPECT_TRUE(ParseURL(url, parsed)) << url;
        DownloadSettings settings;
        settings.dwServiceType = parsed.dwServiceType;
        settings.strServer = parsed.strServer;
        settings.strObject = parsed.strObject;
        settings.nPort = parsed.nPort;
        settings.strAgent = "T7Helper";
        settings.nAccessMode = 1;
        return settings;
    }

    // What the dialog does before it starts the worker, then the worker's run.
    void Run(DownloadSettings settings)
    {
        CDownloadFile file;
        // Open may grant less than was asked, so the granted offset is used for the cut and
        // written back to the settings before the transfer is made. Otherwise the range asked of
        // the server could start beyond the bytes on disk.
        std::uint64_t resume = settings.nResumeFrom;
        ASSERT_TRUE(file.Open(m_target, resume));
        ASSERT_TRUE(file.SeekAndSetLength(resume));
        settings.nResumeFrom = resume;
        CHttpTransfer transfer(settings, file, m_display, m_abort);
        transfer.RunTransfer();
        m_strCause = transfer.GetCause();
        // Counts the end reports since the display was last replaced, so a second Run on the same
        // display would fail here.
        EXPECT_EQ(m_display.m_nDone, 1);
        // The file is closed by the transfer itself, not by this function, whichever way the run
        // ended.
        EXPECT_FALSE(file.IsOpen());
    }

    void Run(const std::string& url) { Run(SettingsFor(url)); }

    std::string Side() const { return m_target + ".part"; }

    TempDir m_dir;
    std::string m_target;
    RecordingDisplay m_display;
    std::atomic<bool> m_abort { false };
    std::string m_strCause;
};

} // namespace

TEST_F(CHttpTransferTest, AnswersEndInTheRightResultAndNeverLoseTheOldFile)
{
    LoopbackServer http;
    http.Http().Get("/ok", [](const httplib::Request&, httplib::Response& r) { r.set_content("hello", "text/plain"); });
    http.Http().Get("/partial", [](const httplib::Request&, httplib::Response& r) {
        // A 206 although no range was asked for. It is accepted because its range starts at 0,
        // where the empty side file ends.
        r.status = 206;
        r.set_header("Content-Range", "bytes 0-4/5");
        r.set_content("12345", "application/octet-stream");
    });
    http.Http().Get("/chunked", [](const httplib::Request&, httplib::Response& r) {
        r.set_chunked_content_provider("application/octet-stream", [](std::size_t offset, httplib::DataSink& sink) {
            // offset is the number of bytes sent so far, so three pieces of 1000 go out before
            // done is called. Each piece starts again at 'a', which is why the table expects
            // Body(1000) three times and not Body(3000).
            if (offset >= 3000)
                sink.done();
            else
                sink.write(Body(1000).data(), 1000);
            return true;
        });
    });
    http.Http().Get("/empty", [](const httplib::Request&, httplib::Response& r) { r.set_content("", "text/plain"); });
    http.Http().Get("/broken", [](const httplib::Request&, httplib::Response& r) { r.status = 500; });
    http.Start();

    // These answers are written byte by byte, since a proper HTTP server would not send them. The
    // blank after each path keeps one path from matching as the beginning of another.
    ScriptedServer scripted([](const std::string& head, ScriptedConnection& c, const std::atomic<bool>&) {
        if (head.find("GET /short ") == 0) {
            // Half of the announced length; then the handler returns, the connection closes and
            // the transfer counts as partial.
            c.Send("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n" + Body(500));
        } else if (head.find("GET /reset ") == 0) {
            c.Send("HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n" + Body(20000));
            // Gives the client time to read the headers and some of the body, so that the reset
            // falls into the download and not into the wait for an answer.
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            c.Reset();
        } else if (head.find("GET /garbled ") == 0) {
            c.Send("HELLO THERE\r\n\r\nbody");
        }
        // Anything else: the connection closes without an answer.
    });

    // A port that was free a moment ago: the server is gone when the lambda returns, so connecting
    // there is refused.
    const int closedPort = [] {
        ScriptedServer gone([](const std::string&, ScriptedConnection&, const std::atomic<bool>&) {});
        return gone.Port();
    }();

    // The numbers and texts after ERR are libcurl's own. The opening words tell the phase:
    // "connecting" while no answer has come, "downloading" once the body is under way.
    const struct
    {
        std::string url;
        TransferEnd end;
        std::string error;
        std::string target;
    } cases[] = {
        { http.Url("/ok"), TransferEnd::Finished, "", "hello" },
        { http.Url("/partial"), TransferEnd::Finished, "", "12345" },
        { http.Url("/chunked"), TransferEnd::Finished, "", Body(1000) + Body(1000) + Body(1000) },
        { http.Url("/empty"), TransferEnd::Finished, "", "" },
        { http.Url("/missing"), TransferEnd::Failed,
            "Failed to receive a valid HTTP response from the server, Response Code: 404 ", "OLD" },
        { http.Url("/broken"), TransferEnd::Failed,
            "Failed to receive a valid HTTP response from the server, Response Code: 500 ", "OLD" },
        { scripted.Url("/short"), TransferEnd::Failed,
            "An error occurred while downloading the file, ERR 18: Transferred a partial file", "OLD" },
        { scripted.Url("/reset"), TransferEnd::Failed,
            "An error occurred while downloading the file, ERR 56: Failure when receiving data from the peer", "OLD" },
        { scripted.Url("/garbled"), TransferEnd::Failed, "Failed to receive a valid response from the server", "OLD" },
        { scripted.Url("/silent"), TransferEnd::Failed,
            "An error occurred connecting to the server, ERR 52: Server returned nothing (no headers, no data)",
            "OLD" },
        { "http://127.0.0.1:" + std::to_string(closedPort) + "/x", TransferEnd::Failed,
            "An error occurred connecting to the server, ERR 7: Couldn't connect to server", "OLD" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        // Rows that finish have replaced the target, so "OLD" is put back; otherwise a later
        // failing row would be compared with the wrong content.
        m_dir.Write("CHM/t7.chm", "OLD");
        m_display = RecordingDisplay();
        Run(c.url);
        EXPECT_EQ(m_display.m_end, c.end);
        EXPECT_EQ(m_display.m_strError, c.error);
        EXPECT_EQ(ReadWholeFile(m_target), c.target);
        EXPECT_FALSE(fs::exists(Side()));
    }
}

TEST_F(CHttpTransferTest, ProgressFollowsTheAnnouncedLengthOnly)
{
    LoopbackServer http;
    http.Http().Get("/sized",
        [](const httplib::Request&, httplib::Response& r) { r.set_content(Body(100000), "application/octet-stream"); });
    http.Http().Get("/chunked", [](const httplib::Request&, httplib::Response& r) {
        r.set_chunked_content_provider("application/octet-stream", [](std::size_t offset, httplib::DataSink& sink) {
            // Ten pieces of 10000 bytes, as many as the sized answer, so the missing length is the
            // only difference that matters.
            if (offset >= 100000)
                sink.done();
            else
                sink.write(Body(10000).data(), 10000);
            return true;
        });
    });
    http.Start();

    Run(http.Url("/sized"));
    // The range is set once, for the one answer with a length. Without a length there is nothing
    // to take a percentage of, so the chunked run reports no range, percentage or time left.
    EXPECT_EQ(m_display.m_ranges, (std::vector<std::pair<int, int>> { { 0, 100 } }));
    ASSERT_FALSE(m_display.m_percents.empty());
    EXPECT_EQ(m_display.m_percents.back(), 100);

    m_display = RecordingDisplay();
    Run(http.Url("/chunked"));
    EXPECT_EQ(m_display.m_end, TransferEnd::Finished);
    EXPECT_TRUE(m_display.m_ranges.empty());
    EXPECT_TRUE(m_display.m_percents.empty());
    EXPECT_TRUE(m_display.m_timeLeft.empty());
    EXPECT_EQ(ReadWholeFile(m_target).size(), 100000u);
}

TEST_F(CHttpTransferTest, StatusLineTellsEachStepAndTheRedirect)
{
    LoopbackServer http;
    http.Http().Get("/ok", [](const httplib::Request&, httplib::Response& r) { r.set_content("hello", "text/plain"); });
    // Relative on purpose: the status line below must show the full address it resolves to.
    http.Http().Get("/moved", [](const httplib::Request&, httplib::Response& r) { r.set_redirect("/ok"); });
    http.Start();

    Run(http.Url("/moved"));
    EXPECT_EQ(m_display.m_end, TransferEnd::Finished);
    EXPECT_EQ(ReadWholeFile(m_target), "hello");
    // Two requests, one for the redirect and one for the file, but the animation starts only once.
    EXPECT_EQ(m_display.m_nAnimationStarts, 1);
    EXPECT_TRUE(InOrder(m_display.m_statuses,
        { "Resolving name: 127.0.0.1", "Resolved name: 127.0.0.1", "Connecting to 127.0.0.1", "Connected to 127.0.0.1",
            "Redirecting to " + http.Url("/ok"), "Getting file information", "<caption>" }))
        << ::testing::PrintToString(m_display.m_statuses);
}

namespace {

// One row of the login test: what is configured, whether the dialog may be asked, what it answers
// and how often it must have been shown.
struct LoginCase
{
    const char* name;
    std::string user;
    std::string password;
    bool ask;
    // Answers of the login dialog in turn; nullopt is Cancel.
    std::vector<std::optional<std::pair<std::string, std::string>>> answers;
    TransferEnd end;
    // Expected number of dialog calls, not of requests; a single call can lead to more than one
    // request.
    std::size_t asks;
};

// The parameter is the status the server refuses with: 401 makes it the help server, 407 the
// proxy.
class CHttpTransferLoginTest : public CHttpTransferTest, public ::testing::WithParamInterface<int>
{
};

} // namespace

TEST_P(CHttpTransferLoginTest, CredentialsAreSentAgainOnlyAFewTimes)
{
    const int status = GetParam();
    const bool proxy = status == 407;
    const std::string realm = proxy ? "T7 Proxy" : "T7 Help";
    // One server plays the help server for 401 and the proxy for 407.
    LoopbackServer server;
    // Matches any path, because in the proxy case the request is meant for another server and only
    // passes through here.
    server.Http().Get(".*", [&](const httplib::Request& request, httplib::Response& r) {
        const char* header = proxy ? "Proxy-Authorization" : "Authorization";
        if (request.get_header_value(header) == BasicAuthorization("t7user", "right-pw")) {
            r.set_content("secret body", "text/plain");
            return;
        }
        r.status = status;
        r.set_header(proxy ? "Proxy-Authenticate" : "WWW-Authenticate", "Basic realm=\"" + realm + "\"");
        r.set_content("login first", "text/plain");
    });
    server.Start();

    using Answer = std::optional<std::pair<std::string, std::string>>;
    const Answer right = std::make_pair(std::string("t7user"), std::string("right-pw"));
    const Answer wrong = std::make_pair(std::string("t7user"), std::string("wrong-pw"));
    const std::string failure
        = "Failed to receive a valid HTTP response from the server, Response Code: " + std::to_string(status) + " ";
    // Refused credentials from the settings end the transfer without the dialog, even where asking
    // is allowed. Only rows without configured credentials ever ask.
    const LoginCase cases[] = {
        { "configured and right", "t7user", "right-pw", true, {}, TransferEnd::Finished, 0 },
        { "configured and wrong", "t7user", "wrong-pw", true, {}, TransferEnd::Failed, 0 },
        { "none and no asking", "", "", false, {}, TransferEnd::Failed, 0 },
        { "asked, answered OK", "", "", true, { right }, TransferEnd::Finished, 1 },
        { "asked, answered Cancel", "", "", true, { std::nullopt }, TransferEnd::Failed, 1 },
        { "asked, always wrong", "", "", true, { wrong, wrong, wrong, wrong, wrong }, TransferEnd::Failed,
            CHttpTransfer::kMaxLoginRetries },
    };
    for (const LoginCase& c : cases) {
        SCOPED_TRACE(c.name);
        m_dir.Write("CHM/t7.chm", "OLD");
        m_display = RecordingDisplay();
        std::size_t next = 0;
        // Set after the display was replaced, which would have wiped it. Once a row's answers are
        // used up it returns false, the same as Cancel.
        m_display.m_onLogin = [&](LoginRequest& request) {
            const Answer answer = next < c.answers.size() ? c.answers[next] : std::nullopt;
            ++next;
            if (!answer)
                return false;
            request.strUser = answer->first;
            request.strPassword = answer->second;
            return true;
        };
        // The server counts over all rows, so the limit below is checked against the difference.
        const int before = server.AllRequests();

        DownloadSettings settings;
        if (proxy) {
            // Through the proxy to a server that cannot be reached directly.
            settings = SettingsFor("http://127.0.0.1:1/help/t7.chm");
            settings.nAccessMode = 2;
            settings.strProxyServer = server.HostPort();
            settings.strProxyUser = c.user;
            settings.strProxyPassword = c.password;
            settings.bAskProxyLogin = c.ask;
            // Asking is switched off for the other side, so that only the login under test can
            // open the dialog.
            settings.bAskServerLogin = false;
        } else {
            settings = SettingsFor(server.Url("/help/t7.chm"));
            settings.strServerUser = c.user;
            settings.strServerPassword = c.password;
            settings.bAskServerLogin = c.ask;
            settings.bAskProxyLogin = false;
        }
        Run(settings);

        EXPECT_EQ(m_display.m_end, c.end);
        EXPECT_EQ(m_display.m_strError, c.end == TransferEnd::Finished ? "" : failure);
        EXPECT_EQ(ReadWholeFile(m_target), c.end == TransferEnd::Finished ? "secret body" : "OLD");
        EXPECT_FALSE(fs::exists(Side()));
        EXPECT_EQ(m_display.m_logins.size(), c.asks);
        for (const LoginRequest& request : m_display.m_logins) {
            EXPECT_EQ(request.bProxy, proxy);
            EXPECT_EQ(request.strRealm, realm);
            // The proxy is named with its port, the help server by its host alone.
            EXPECT_EQ(request.strSite, proxy ? server.HostPort() : "127.0.0.1");
        }
        // Bounded: each send may be a probe and an answer with credentials.
        EXPECT_LE(server.AllRequests() - before, 2 * (CHttpTransfer::kMaxLoginRetries + 1));
        // Both passwords end in "-pw", so this one search finds either of them in a text shown to
        // the user.
        for (const std::string& text : m_display.m_statuses) {
            EXPECT_EQ(text.find("-pw"), std::string::npos) << text;
        }
        EXPECT_EQ(m_display.m_strError.find("-pw"), std::string::npos);
    }
}

// Runs every row once for 401 and once for 407; the names end in Status401 and Status407, since
// GoogleTest allows no blanks or signs there.
INSTANTIATE_TEST_SUITE_P(ServerAndProxy, CHttpTransferLoginTest, ::testing::Values(401, 407),
    [](const ::testing::TestParamInfo<int>& info) { return "Status" + std::to_string(info.param); });

TEST_F(CHttpTransferTest, AbortDuringTheBodyKeepsTheBytesQuietly)
{
    LoopbackServer http;
    http.Http().Get("/slow", [](const httplib::Request&, httplib::Response& r) {
        r.set_content_provider(
            200000, "application/octet-stream", [](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
                // At most 5000 bytes every 10 ms, so the 200000 take 400 ms or more and the abort
                // falls into the body.
                const std::size_t n = std::min<std::size_t>(length, 5000);
                // Takes the stretch of the pattern that belongs at offset, so the pieces together
                // give Body(200000) and kept bytes can be compared with a plain Body of their
                // size.
                return sink.write(Body(offset + n).data() + offset, n);
            });
    });
    http.Start();

    m_display.m_onPercent = [this](int percent) {
        if (percent >= 20)
            m_abort = true;
    };
    Run(http.Url("/slow"));
    // An abort is reported as Finished with no error text. That end alone therefore does not mean
    // the target was replaced, and here it was not.
    EXPECT_EQ(m_display.m_end, TransferEnd::Finished);
    EXPECT_EQ(m_display.m_strError, "");
    EXPECT_EQ(ReadWholeFile(m_target), "OLD");
    const std::string kept = ReadWholeFile(Side());
    // 20 percent of 200000 is 40000 bytes, written before the flag was set; fewer would mean that
    // received bytes were lost.
    EXPECT_GE(kept.size(), 40000u);
    EXPECT_LT(kept.size(), 200000u);
    // The kept bytes must be an unbroken beginning of the body, or a later resume would join onto
    // a wrong piece.
    EXPECT_EQ(kept, Body(kept.size()));
}

TEST_F(CHttpTransferTest, AbortBeforeAndWhileConnectingFetchesNothing)
{
    LoopbackServer http;
    http.Http().Get("/ok", [](const httplib::Request&, httplib::Response& r) { r.set_content("hello", "text/plain"); });
    http.Start();
    // Set before the run, so not even a connection for a request may come of it; the server's
    // count of 0 shows that.
    m_abort = true;
    Run(http.Url("/ok"));
    EXPECT_EQ(m_display.m_end, TransferEnd::Finished);
    EXPECT_EQ(http.AllRequests(), 0);
    EXPECT_FALSE(fs::exists(Side()));
    EXPECT_EQ(ReadWholeFile(m_target), "OLD");

    // A server that takes its time to answer: the abort does not wait for it.
    ScriptedServer mute(
        [](const std::string&, ScriptedConnection& c, const std::atomic<bool>& stopping) { c.Wait(10000, stopping); });
    // Must be cleared before the thread starts; cleared later, it could wipe out the abort the
    // thread sets.
    m_abort = false;
    m_display = RecordingDisplay();
    std::thread user([this] {
        // Long enough for the request to be sent, so that the abort meets a transfer that is
        // waiting for an answer.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        m_abort = true;
    });
    Run(mute.Url("/t7.chm"));
    // Joined before anything is checked, as the thread writes to the fixture and must not outlive
    // it.
    user.join();
    EXPECT_EQ(m_display.m_end, TransferEnd::Finished);
    EXPECT_EQ(m_display.m_strError, "");
    EXPECT_EQ(ReadWholeFile(m_target), "OLD");
    EXPECT_FALSE(fs::exists(Side()));
}

TEST_F(CHttpTransferTest, ResumeJoinsA206AndStartsAgainOnA200)
{
    LoopbackServer http;
    // httplib cuts this content to the asked range by itself and answers 206, so the handler need
    // not know about resuming.
    http.Http().Get("/file",
        [](const httplib::Request&, httplib::Response& r) { r.set_content("0123456789", "application/octet-stream"); });
    http.Start();
    // Ignores the range in two ways: "/whole" says so with a 200, any other path claims a 206 but
    // starts at byte 0.
    ScriptedServer whole([](const std::string& head, ScriptedConnection& c, const std::atomic<bool>&) {
        if (head.find("GET /whole ") == 0)
            c.Send("HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n0123456789");
        else
            c.Send("HTTP/1.1 206 Partial Content\r\nContent-Range: bytes 0-9/10\r\nContent-Length: 10\r\n\r\n"
                   "0123456789");
    });

    m_dir.Write("CHM/t7.chm.part", "01234");
    DownloadSettings settings = SettingsFor(http.Url("/file"));
    settings.nResumeFrom = 5;
    Run(settings);
    EXPECT_EQ(m_display.m_end, TransferEnd::Finished);
    // Five bytes are kept, 0 to 4, so the request starts at 5 and "56789" is joined to "01234".
    EXPECT_EQ(http.LastHeaders().find("Range")->second, "bytes=5-");
    EXPECT_EQ(ReadWholeFile(m_target), "0123456789");
    EXPECT_FALSE(fs::exists(Side()));
    EXPECT_EQ(m_display.m_percents.back(), 100);

    // A server that ignores the range sends the whole file: it replaces the kept bytes.
    m_dir.Write("CHM/t7.chm", "OLD");
    m_dir.Write("CHM/t7.chm.part", "01234");
    m_display = RecordingDisplay();
    settings = SettingsFor(whole.Url("/whole"));
    settings.nResumeFrom = 5;
    Run(settings);
    EXPECT_EQ(m_display.m_end, TransferEnd::Finished);
    // The range was asked for, so the 200 was the server's choice. The side file must then be cut
    // to 0, or the result would be "01234" followed by all ten bytes.
    EXPECT_NE(whole.RequestHeads().back().find("Range: bytes=5-"), std::string::npos);
    EXPECT_EQ(ReadWholeFile(m_target), "0123456789");

    // A piece that does not start where the kept bytes end would corrupt the file.
    m_dir.Write("CHM/t7.chm", "OLD");
    m_dir.Write("CHM/t7.chm.part", "01234");
    m_display = RecordingDisplay();
    // Answers with bytes 0-9 where 5 were asked for. Joined to the five kept bytes that would give
    // fifteen, so the transfer must fail instead.
    settings = SettingsFor(whole.Url("/misplaced"));
    settings.nResumeFrom = 5;
    Run(settings);
    EXPECT_EQ(m_display.m_end, TransferEnd::Failed);
    EXPECT_EQ(m_display.m_strError, "Failed to receive a valid response from the server");
    EXPECT_EQ(ReadWholeFile(m_target), "OLD");
}

TEST_F(CHttpTransferTest, HttpsVerifiesTheServersCertificate)
{
    const std::string cert = m_dir.Path("cert.pem");
    const std::string key = m_dir.Path("key.pem");
    if (!MakeSelfSignedCertificate(cert, key))
        GTEST_SKIP() << "openssl cannot make a certificate here";
    // The certificate is signed by its own key, so no authority on the machine vouches for it and
    // the first run must be refused.
    LoopbackServer https(cert, key);
    ASSERT_TRUE(https.IsValid());
    https.Http().Get(
        "/ok", [](const httplib::Request&, httplib::Response& r) { r.set_content("hello", "text/plain"); });
    https.Start();

    Run(https.Url("/ok"));
    EXPECT_EQ(m_display.m_end, TransferEnd::Failed);
    EXPECT_EQ(m_display.m_strError,
        "An error occurred connecting to the server, ERR 60: SSL peer certificate or SSH remote key was not OK");
    // rfind with position 0 tests for a beginning. The words after it come from the TLS library
    // and may differ between machines.
    EXPECT_EQ(m_strCause.rfind("the server's certificate was not accepted: SSL certificate problem", 0), 0u)
        << m_strCause;
    EXPECT_EQ(ReadWholeFile(m_target), "OLD");
    EXPECT_FALSE(fs::exists(Side()));

    // Trusted, the same server serves the file: the scheme really selects TLS.
    CHttpTransfer::SetTrustedCaFile(cert);
    // The trusted file is set for the class and not for one transfer, so it would stay in force
    // for later tests; it is put back right after this run.
    m_display = RecordingDisplay();
    Run(https.Url("/ok"));
    CHttpTransfer::SetTrustedCaFile("");
    EXPECT_EQ(m_display.m_end, TransferEnd::Finished);
    EXPECT_EQ(ReadWholeFile(m_target), "hello");
}

TEST_F(CHttpTransferTest, WriteFailureDeletesTheSideFileAndKeepsTheTarget)
{
    LoopbackServer http;
    http.Http().Get("/big",
        [](const httplib::Request&, httplib::Response& r) { r.set_content(Body(300000), "application/octet-stream"); });
    http.Start();

    // A file-size limit makes writes past 64 KiB fail with EFBIG.
    rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // A write past the limit also raises SIGXFSZ, which ends the process by default. Ignored, it
    // leaves just the failing write for the transfer to handle.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved;
    // Only the soft limit is lowered. The hard one stays, so the old value can be restored without
    // special rights.
    limited.rlim_cur = 64 * 1024;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    // The 300000 bytes pass the limit of 65536, so the write fails in the middle of the body. The
    // limit holds for the whole process and is lifted before the checks.
    Run(http.Url("/big"));
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_EQ(m_display.m_end, TransferEnd::Failed);
    EXPECT_EQ(m_display.m_strError, "An error occurred while downloading the file, ERR errno 27: File too large");
    EXPECT_EQ(ReadWholeFile(m_target), "OLD");
    EXPECT_FALSE(fs::exists(Side()));
}

TEST_F(CHttpTransferTest, AccessModesChooseTheWay)
{
    // Each server answers any path with its own word, so the content at the target tells which way
    // the request took.
    LoopbackServer direct;
    direct.Http().Get(
        ".*", [](const httplib::Request&, httplib::Response& r) { r.set_content("direct", "text/plain"); });
    direct.Start();
    LoopbackServer proxy;
    proxy.Http().Get(
        ".*", [](const httplib::Request&, httplib::Response& r) { r.set_content("proxied", "text/plain"); });
    proxy.Start();

    const char* saved = std::getenv("http_proxy");
    // Copied at once, because the text getenv points to may change or vanish when the variable is
    // set anew.
    const std::string savedProxy = saved ? saved : "";
    ::setenv("http_proxy", ("http://" + proxy.HostPort()).c_str(), 1);
    ::unsetenv("no_proxy");
    ::unsetenv("NO_PROXY");

    // Mode 2 without a proxy and the unknown mode 3 are refused as invalid settings. They must not
    // fall back to a direct connection, which would have left "direct" at the target.
    const struct
    {
        int mode;
        std::string proxyServer;
        TransferEnd end;
        std::string target;
        std::string error;
    } cases[] = {
        { 0, "", TransferEnd::Finished, "proxied", "" }, // the system's setting: the environment's proxy
        { 1, "", TransferEnd::Finished, "direct", "" },
        { 2, proxy.HostPort(), TransferEnd::Finished, "proxied", "" },
        { 2, "", TransferEnd::Failed, "OLD",
            "An error occurred while attempting to download the file, ERR errno 22: Invalid argument" },
        { 3, "", TransferEnd::Failed, "OLD",
            "An error occurred while attempting to download the file, ERR errno 22: Invalid argument" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        m_dir.Write("CHM/t7.chm", "OLD");
        m_display = RecordingDisplay();
        DownloadSettings settings = SettingsFor(direct.Url("/t7.chm"));
        settings.nAccessMode = c.mode;
        settings.strProxyServer = c.proxyServer;
        Run(settings);
        EXPECT_EQ(m_display.m_end, c.end);
        EXPECT_EQ(m_display.m_strError, c.error);
        EXPECT_EQ(ReadWholeFile(m_target), c.target);
    }

    // saved is only tested for null here, not read; the value comes from the copy. A variable that
    // was not set before is removed rather than left empty.
    if (saved)
        ::setenv("http_proxy", savedProxy.c_str(), 1);
    else
        ::unsetenv("http_proxy");
}

// A server that accepts and then goes quiet, or sends a byte now and then, does not hold
// the transfer for ever: with no progress for the stall time it ends, names why, and the
// old file stays. (The time is one second here; the program's own is a minute.)
TEST_F(CHttpTransferTest, AServerThatGoesQuietEndsTheTransfer)
{
    ScriptedServer quiet([](const std::string& head, ScriptedConnection& c, const std::atomic<bool>& stopping) {
        if (head.find("GET /drip ") == 0) {
            c.Send("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\nx");
            // One byte every 3 seconds, well under a byte a second, so a trickle counts as a stall
            // just like silence. The stop flag ends the loop early when the server is taken down.
            for (int i = 0; i < 5 && !stopping; ++i) {
                c.Wait(3000, stopping);
                c.Send("x");
            }
        } else {
            // Sends nothing at all. The wait is much longer than the stall time, so the transfer
            // has to end by itself and not because the connection closed.
            c.Wait(15000, stopping);
        }
    });
    // The same stall is worded by phase: before an answer it is a connecting error, after the
    // headers a downloading error. The cause is the same for both.
    const struct
    {
        const char* path;
        const char* error;
    } cases[] = {
        { "/mute", "An error occurred connecting to the server, ERR 28: Timeout was reached" },
        { "/drip", "An error occurred while downloading the file, ERR 28: Timeout was reached" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        m_display = RecordingDisplay();
        DownloadSettings settings = SettingsFor(quiet.Url(c.path));
        settings.nStallSeconds = 1;
        Run(settings);
        EXPECT_EQ(m_display.m_end, TransferEnd::Failed);
        EXPECT_EQ(m_display.m_strError, c.error);
        EXPECT_EQ(m_strCause, "the server stalled: less than a byte a second for 1 second");
        EXPECT_EQ(ReadWholeFile(m_target), "OLD");
        EXPECT_FALSE(fs::exists(Side()));
    }
}

// A length no disk holds is refused before a byte is written; the side file goes, the
// old file stays.
TEST_F(CHttpTransferTest, ABodyLargerThanTheDiskOrItsOwnLengthIsRefused)
{
    // Both answers fit together: bytes 5 to 999999999999999 are 999999999999995 bytes, which with
    // the 5 kept ones make the full 1000000000000000.
    ScriptedServer huge([](const std::string& head, ScriptedConnection& c, const std::atomic<bool>& stopping) {
        if (head.find("GET /petabyte ") == 0)
            c.Send("HTTP/1.1 200 OK\r\nContent-Length: 1000000000000000\r\n\r\n" + Body(1000));
        else
            c.Send("HTTP/1.1 206 Partial Content\r\nContent-Range: bytes 5-999999999999999/1000000000000000\r\n"
                   "Content-Length: 999999999999995\r\n\r\n"
                + Body(1000));
        // Keeps the connection open after the first 1000 bytes. If it closed, the transfer could
        // fail as a partial file and the check of the length would go untested.
        c.Wait(15000, stopping);
    });
    const struct
    {
        const char* path;
        std::uint64_t resume;
        const char* cause;
    } cases[] = {
        { "/petabyte", 0, "the server announces 1000000000000000 bytes, more than the disk has room for (" },
        { "/resumed", 5, "the server announces 999999999999995 bytes, more than the disk has room for (" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        m_display = RecordingDisplay();
        // Only the resumed row needs kept bytes; without them Open would not grant an offset of 5,
        // since "OLD" has just three.
        if (c.resume != 0)
            m_dir.Write("CHM/t7.chm.part", "01234");
        DownloadSettings settings = SettingsFor(huge.Url(c.path));
        settings.nResumeFrom = c.resume;
        Run(settings);
        EXPECT_EQ(m_display.m_end, TransferEnd::Failed);
        EXPECT_EQ(m_display.m_strError,
            "An error occurred while downloading the file, ERR errno 28: No space left on device");
        // The compared text stops at the bracket, because the free room named after it differs
        // from machine to machine.
        EXPECT_EQ(m_strCause.rfind(c.cause, 0), 0u) << m_strCause;
        EXPECT_EQ(ReadWholeFile(m_target), "OLD");
        EXPECT_FALSE(fs::exists(Side()));
    }
}

// Bytes after the announced length are not the file's: the body ends at its length.
TEST_F(CHttpTransferTest, ABodyEndsAtItsAnnouncedLength)
{
    ScriptedServer longer([](const std::string&, ScriptedConnection& c, const std::atomic<bool>&) {
        // Five bytes are announced and "hello" is exactly five. The surplus must neither reach the
        // file nor turn the finished transfer into a failure.
        c.Send("HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello and more that nobody announced");
    });
    Run(longer.Url("/t7.chm"));
    EXPECT_EQ(m_display.m_end, TransferEnd::Finished) << m_display.m_strError;
    EXPECT_EQ(ReadWholeFile(m_target), "hello");
    EXPECT_FALSE(fs::exists(Side()));
}
