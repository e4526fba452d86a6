/*
 * Runs the download dialog modally against servers on this machine and checks its result, its
 * messages and the bytes left on disk. The fixture supplies a target file holding OLD and a server
 * with quick, slow and password-protected answers. DoModal blocks the test, so whatever happens
 * during a run comes from inside the modal loop: ModalWatcher answers nested boxes and logins, and
 * timers press buttons or end the loop. Watcher, timers and dialog fields therefore have to be in
 * place before DoModal. Afterwards the dialog object still exists, and its controls and state are
 * read from it.
 */
#include "ui/download/CHttpDownloadDlg.h"

#include "LoopbackServer.h"
#include "ScriptedServer.h"
#include "core/download/ParseURL.h"
#include "support/ModalAnswerer.h"
#include "support/TempDir.h"
#include "ui/download/CLoginDlg.h"
#include "ui/res/Resource.h"

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <thread>

namespace fs = std::filesystem;

namespace {

// Answers every message box and login dialog that opens while it lives, as a user
// would, and keeps what they said.
class ModalWatcher final
{
public:
    // A box that lacks this button gets OK instead, so one setting serves both questions and plain
    // notices.
    QMessageBox::StandardButton m_boxAnswer = QMessageBox::Ok;
    // Answers of the login dialog in turn; nullopt is Cancel.
    std::vector<std::optional<std::pair<QString, QString>>> m_loginAnswers;

    // Box texts in the order of opening. They add up over all runs made while the watcher lives.
    std::vector<std::string> m_messages;
    // Counts the login dialogs and is also the index of the next entry in m_loginAnswers.
    int m_nLogins = 0;
    // Turns false for good once a login shows its password in clear. It is also true when no login
    // opened, so it says something only together with m_nLogins.
    bool m_bPasswordHidden = true;

private:
    // Called for a dialog that has opened inside the modal loop; clicking a button here is what
    // lets the blocked caller go on. Dialogs that are neither a message box nor a login are left
    // alone.
    void Answer(QDialog& dialog)
    {
        if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
            // Taken before the click, since the click ends the box.
            m_messages.push_back(box->text().toStdString());
            QAbstractButton* button = box->button(m_boxAnswer);
            (button ? button : box->button(QMessageBox::Ok))->click();
        } else if (auto* login = qobject_cast<CLoginDlg*>(&dialog)) {
            // A login beyond the prepared answers is cancelled, so a repeated challenge cannot
            // keep the test waiting: with one answer, the second login has index 1, which is not
            // below size 1, and gets nullopt.
            const auto answer = static_cast<std::size_t>(m_nLogins) < m_loginAnswers.size()
                ? m_loginAnswers[static_cast<std::size_t>(m_nLogins)]
                : std::nullopt;
            ++m_nLogins;
            // Relies on the order of the fields: the user name is the first line edit, the
            // password the second.
            const QList<QLineEdit*> edits = login->findChildren<QLineEdit*>();
            m_bPasswordHidden = m_bPasswordHidden && edits.at(1)->echoMode() == QLineEdit::Password;
            if (answer) {
                edits.at(0)->setText(answer->first);
                edits.at(1)->setText(answer->second);
            }
            // The button is found by its exact label. Another wording, or an added mnemonic sign,
            // would leave the dialog open and the test stuck in it.
            for (QPushButton* button : login->findChildren<QPushButton*>()) {
                if (button->text() == (answer ? "OK" : "Cancel")) {
                    button->click();
                    return;
                }
            }
        }
    }

    // Declared last, so the members that Answer uses are built before it and destroyed after it.
    // The lambda holds this, so a watcher must stay where it was created.
    ModalAnswerer m_answerer { [this](QDialog& dialog) { Answer(dialog); } };
};

// Runs action once the progress bar of dlg has moved.
void WhenProgressShows(CHttpDownloadDlg& dlg, const std::function<void()>& action)
{
    // Has to be called before DoModal, which blocks; the timer then fires inside the modal loop. A
    // bar still above zero from an earlier run would set it off at once.
    auto* progress = static_cast<QProgressBar*>(dlg.GetDlgItem(IDC_PROGRESS));
    auto* poll = new QTimer(&dlg);
    QObject::connect(poll, &QTimer::timeout, &dlg, [poll, progress, action] {
        if (progress->value() > 0) {
            // Stopped before action runs, so action is called once even if it lets further events
            // through.
            poll->stop();
            poll->deleteLater();
            action();
        }
    });
    poll->start(10);
}

// Byte i depends on i alone, so a shorter body is the beginning of a longer one: Body(28) ends in
// "zab" and Body(25) is its first 25 bytes. Partial files can thus be compared with Body of their
// own length, and bytes joined at a wrong offset show up.
std::string Body(std::size_t size)
{
    std::string body(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        body[i] = static_cast<char>('a' + i % 26);
    return body;
}

// The cast is unchecked: id must name a control that is a CColorStaticST.
std::string StatusText(const CHttpDownloadDlg& dlg, int id)
{
    return static_cast<CColorStaticST*>(dlg.GetDlgItem(id))->GetText();
}

// Each test gets a new fixture object, and with it a folder and a server of its own, so request
// counts begin afresh.
class CHttpDownloadDlgTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_target = m_dir.Write("CHM/t7.chm", "OLD");
        m_server.Http().Get("/help/t7.chm", [](const httplib::Request&, httplib::Response& r) {
            r.set_content(Body(50000), "application/octet-stream");
        });
        m_server.Http().Get("/help/second.chm",
            [](const httplib::Request&, httplib::Response& r) { r.set_content("second", "application/octet-stream"); });
        m_server.Http().Get("/help/slow.chm", [](const httplib::Request&, httplib::Response& r) {
            // At most 4000 bytes go out per call, each after 20 ms, so the 400000 bytes take at
            // least 100 calls or about two seconds. That leaves time to act in the middle of a
            // transfer.
            r.set_content_provider(400000, "application/octet-stream",
                [](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                    const std::size_t n = std::min<std::size_t>(length, 4000);
                    // Builds the pattern up to the end of this piece and sends its last n bytes,
                    // so the pieces join to Body(400000). The result of write is passed on so that
                    // a closed connection ends the answer.
                    return sink.write(Body(offset + n).data() + offset, n);
                });
        });
        // Without exactly these credentials the answer is a challenge, so the first, anonymous
        // request is what brings up the login dialog.
        m_server.Http().Get("/help/secret.chm", [](const httplib::Request& q, httplib::Response& r) {
            if (q.get_header_value("Authorization") == BasicAuthorization("t7user", "right-pw")) {
                r.set_content("secret", "application/octet-stream");
                return;
            }
            r.status = 401;
            r.set_header("WWW-Authenticate", "Basic realm=\"T7 Help\"");
        });
        m_server.Start();
    }

    // As the Copy command sets it up, going direct whatever proxy the machine has.
    void Prepare(CHttpDownloadDlg& dlg, const std::string& url)
    {
        // Tests that want another target, the replace question or a proxy set those fields after
        // this call, which would otherwise overwrite them.
        dlg.m_strUrl = url;
        dlg.m_strTargetPath = m_target;
        dlg.m_strCaption = "Download " + url + " ..";
        dlg.m_strCancelText = "Abbrechen";
        dlg.m_bAskBeforeReplace = false;
        dlg.m_settings.nAccessMode = 1;
    }

    // Where the bytes of an unfinished download are kept until it completes; the target itself
    // stays as it was until then.
    std::string Side() const { return m_target + ".part"; }

    TempDir m_dir;
    std::string m_target;
    LoopbackServer m_server;
};

} // namespace

// The first run replaces an existing file, the second creates a new one. Between them just URL,
// caption and target change; the other settings stay as Prepare left them.
TEST_F(CHttpDownloadDlgTest, FetchesTheFileAndRunsAgainOnTheSameObject)
{
    ModalWatcher watcher;
    CHttpDownloadDlg dlg;
    Prepare(dlg, m_server.Url("/help/t7.chm"));
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(ReadWholeFile(m_target), Body(50000));
    EXPECT_FALSE(fs::exists(Side()));
    EXPECT_TRUE(watcher.m_messages.empty());
    EXPECT_TRUE(dlg.IsFinished());
    EXPECT_EQ(dlg.windowTitle().toStdString(), "Download " + m_server.Url("/help/t7.chm") + " ..");
    EXPECT_EQ(StatusText(dlg, IDC_FILE_TEXT), "t7.chm --- 127.0.0.1");
    EXPECT_EQ(static_cast<CColorStaticST*>(dlg.GetDlgItem(IDC_FILE_TEXT))->GetBackColor(), kColorYellow);
    // The status line ends with the caption, copied there when the body began.
    EXPECT_EQ(StatusText(dlg, IDC_STATUS_TEXT), dlg.windowTitle().toStdString());
    EXPECT_EQ(static_cast<QProgressBar*>(dlg.GetDlgItem(IDC_PROGRESS))->value(), 100);
    EXPECT_EQ(static_cast<QPushButton*>(dlg.GetDlgItem(IDCANCEL))->text(), "Abbrechen");
    EXPECT_FALSE(static_cast<CAnimateCtrl*>(dlg.GetDlgItem(IDC_ANIMATION))->IsPlaying());

    // The second run of a Copy: the same object, another file.
    dlg.m_strUrl = m_server.Url("/help/second.chm");
    dlg.m_strCaption = "Download second.chm ..";
    dlg.m_strTargetPath = m_dir.Path("CHM/second.chm");
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(ReadWholeFile(m_dir.Path("CHM/second.chm")), "second");
    EXPECT_EQ(StatusText(dlg, IDC_FILE_TEXT), "second.chm --- 127.0.0.1");
    EXPECT_TRUE(watcher.m_messages.empty());
}

TEST_F(CHttpDownloadDlgTest, StartFailuresEndWithTheirMessageAndLeaveTheTarget)
{
    // Stands where the third case needs a folder: opening a file below it gives error 20, ENOTDIR,
    // while the absent folder of the second case gives 2, ENOENT.
    m_dir.Write("CHM/plainfile", "x");
    const struct
    {
        const char* name;
        std::string url;
        std::string target;
        // An empty list means that the run fails silently, as the URL that cannot be parsed does.
        std::vector<std::string> messages;
    } cases[] = {
        { "unparseable URL", "http://[bad", m_target, {} },
        { "folder missing", m_server.Url("/help/t7.chm"), m_dir.Path("CHM/missing/t7.chm"),
            { "An error occured while opening the file to be downloaded, Error:2" } },
        { "folder is a file", m_server.Url("/help/t7.chm"), m_dir.Path("CHM/plainfile/t7.chm"),
            { "An error occured while opening the file to be downloaded, Error:20" } },
        { "answered 404", m_server.Url("/help/none.chm"), m_target,
            { "Failed to receive a valid HTTP response from the server, Response Code: 404 " } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Watcher and dialog are new for each case, because a dialog object remembers the failure
        // it showed last.
        ModalWatcher watcher;
        CHttpDownloadDlg dlg;
        Prepare(dlg, c.url);
        dlg.m_strTargetPath = c.target;
        EXPECT_EQ(dlg.DoModal(), IDCANCEL);
        EXPECT_EQ(watcher.m_messages, c.messages);
        EXPECT_EQ(ReadWholeFile(m_target), "OLD");
        EXPECT_FALSE(fs::exists(Side()));
    }
}

// The runs of one object are one Copy: a failure that the run before showed is not shown
// again; another one is.
TEST_F(CHttpDownloadDlgTest, AFailureIsShownOnceByTheRunsOfOneObject)
{
    // The blank at the end belongs to the message; the texts are compared exactly.
    const std::string missing = "Failed to receive a valid HTTP response from the server, Response Code: 404 ";
    const std::string noFolder = "An error occured while opening the file to be downloaded, Error:2";
    // The second run asks for another URL but fails with the same text, so the list does not grow:
    // the text counts, not the address. The last run shows the 404 again because the folder error
    // came between; only the run directly before is compared.
    const struct
    {
        std::string url;
        std::string target;
        std::vector<std::string> messages; // after the run, all told
    } runs[] = {
        { m_server.Url("/help/none.chm"), m_target, { missing } },
        { m_server.Url("/help/other.chm"), m_target, { missing } },
        { m_server.Url("/help/t7.chm"), m_dir.Path("CHM/missing/t7.chm"), { missing, noFolder } },
        { m_server.Url("/help/none.chm"), m_target, { missing, noFolder, missing } },
    };
    ModalWatcher watcher;
    CHttpDownloadDlg dlg;
    for (const auto& run : runs) {
        SCOPED_TRACE(run.url);
        Prepare(dlg, run.url);
        dlg.m_strTargetPath = run.target;
        EXPECT_EQ(dlg.DoModal(), IDCANCEL);
        // The error is kept even when its box is held back, as in the second run.
        EXPECT_EQ(dlg.GetError(), run.messages.back());
        EXPECT_EQ(watcher.m_messages, run.messages);
    }
    EXPECT_EQ(ReadWholeFile(m_target), "OLD");
}

TEST_F(CHttpDownloadDlgTest, UrlWithoutSchemeIsFetchedAsHttp)
{
    ModalWatcher watcher;
    CHttpDownloadDlg dlg;
    Prepare(dlg, m_server.HostPort() + "/help/t7.chm");
    EXPECT_EQ(dlg.DoModal(), IDOK);
    // The address is completed in the dialog's own field, so the caller sees the scheme that was
    // added.
    EXPECT_EQ(dlg.m_strUrl, m_server.Url("/help/t7.chm"));
    EXPECT_EQ(dlg.GetObject(), "/help/t7.chm");
    EXPECT_EQ(dlg.GetPort(), m_server.Port());
    EXPECT_EQ(ReadWholeFile(m_target), Body(50000));
}

TEST_F(CHttpDownloadDlgTest, ReplaceQuestionDecidesBeforeAnythingIsFetched)
{
    for (const QMessageBox::StandardButton answer : { QMessageBox::No, QMessageBox::Yes }) {
        m_dir.Write("CHM/t7.chm", "OLD");
        // Both answers use the same server, so a refused download is proved by an unchanged count
        // rather than by zero.
        const int before = m_server.Requests("/help/t7.chm");
        ModalWatcher watcher;
        watcher.m_boxAnswer = answer;
        CHttpDownloadDlg dlg;
        Prepare(dlg, m_server.Url("/help/t7.chm"));
        dlg.m_bAskBeforeReplace = true;
        const int result = dlg.DoModal();
        ASSERT_EQ(watcher.m_messages.size(), 1u);
        EXPECT_EQ(watcher.m_messages[0], "The file '" + m_target + "' already exists.\nDo you want to replace it?");
        if (answer == QMessageBox::No) {
            EXPECT_EQ(result, IDCANCEL);
            EXPECT_EQ(ReadWholeFile(m_target), "OLD");
            EXPECT_EQ(m_server.Requests("/help/t7.chm"), before);
        } else {
            EXPECT_EQ(result, IDOK);
            EXPECT_EQ(ReadWholeFile(m_target), Body(50000));
        }
    }
}

TEST_F(CHttpDownloadDlgTest, ResumeContinuesFromTheKeptBytesWithoutAsking)
{
    // What an aborted run left beside the installed file.
    m_dir.Write("CHM/t7.chm.part", Body(20000));
    ModalWatcher watcher;
    CHttpDownloadDlg dlg;
    Prepare(dlg, m_server.Url("/help/t7.chm"));
    dlg.m_bAskBeforeReplace = true;
    // Matches the length of the kept file. The server then sends the 30000 bytes from offset
    // 20000, and only a correct join gives Body(50000). The target exists and the question is
    // switched on, yet a resume does not ask.
    dlg.m_settings.nResumeFrom = 20000;
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_TRUE(watcher.m_messages.empty());
    EXPECT_EQ(m_server.LastHeaders().find("Range")->second, "bytes=20000-");
    EXPECT_EQ(ReadWholeFile(m_target), Body(50000));
    EXPECT_FALSE(fs::exists(Side()));
}

TEST_F(CHttpDownloadDlgTest, AbortByButtonEscapeOrCloseKeepsTheBytesWithoutAMessage)
{
    const struct
    {
        const char* name;
        std::function<void(CHttpDownloadDlg&)> abort;
    } ways[] = {
        { "abort button", [](CHttpDownloadDlg& d) { static_cast<QPushButton*>(d.GetDlgItem(IDCANCEL))->click(); } },
        { "Escape", [](CHttpDownloadDlg& d) { QTest::keyClick(&d, Qt::Key_Escape); } },
        { "close box", [](CHttpDownloadDlg& d) { d.close(); } },
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        m_dir.Write("CHM/t7.chm", "OLD");
        ModalWatcher watcher;
        CHttpDownloadDlg dlg;
        Prepare(dlg, m_server.Url("/help/slow.chm"));
        bool buttonDisabled = false;
        std::string status;
        bool stillOpen = false;
        // The state is noted right after the abort, while the modal loop still runs; after DoModal
        // the window is closed and stillOpen could no longer be observed.
        WhenProgressShows(dlg, [&] {
            way.abort(dlg);
            buttonDisabled = !dlg.GetDlgItem(IDCANCEL)->isEnabled();
            status = StatusText(dlg, IDC_STATUS_TEXT);
            stillOpen = dlg.isVisible();
        });
        EXPECT_EQ(dlg.DoModal(), IDCANCEL);
        EXPECT_TRUE(buttonDisabled);
        EXPECT_EQ(status, "Aborting transfer");
        // The dialog waits for the worker instead of closing at once.
        EXPECT_TRUE(stillOpen);
        EXPECT_TRUE(watcher.m_messages.empty());
        EXPECT_EQ(ReadWholeFile(m_target), "OLD");
        const std::string kept = ReadWholeFile(Side());
        EXPECT_GT(kept.size(), 0u);
        // Less than the full length shows that the transfer really was cut short, and the
        // comparison below that what was kept is an intact beginning.
        EXPECT_LT(kept.size(), 400000u);
        EXPECT_EQ(kept, Body(kept.size()));

        // The flag stays set: a second run on the object ends at once and fetches nothing.
        // (Counted by path: the server counts the aborted request only once its slow
        // answer notices the closed connection, which may be later.)
        dlg.m_strTargetPath = m_dir.Path("CHM/second.chm");
        dlg.m_strUrl = m_server.Url("/help/second.chm");
        EXPECT_EQ(dlg.DoModal(), IDCANCEL);
        EXPECT_EQ(m_server.Requests("/help/second.chm"), 0);
        EXPECT_FALSE(fs::exists(m_dir.Path("CHM/second.chm")));
        // The next way of aborting must not find bytes kept by this one.
        fs::remove(Side());
    }
}

TEST_F(CHttpDownloadDlgTest, LoopEndedFromOutsideStopsTheWorkerAndLeavesNothingForTheNextRun)
{
    ModalWatcher watcher;
    CHttpDownloadDlg dlg;
    Prepare(dlg, m_server.Url("/help/slow.chm"));
    // As when the application quits: the modal loop ends without the worker's report.
    WhenProgressShows(dlg, [&dlg] { dlg.QDialog::done(0); });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    // Nobody pressed the abort button: the dialog sets the flag itself to stop the worker. It
    // stays set, which is why the next run also ends with IDCANCEL.
    EXPECT_TRUE(dlg.IsAbortRequested());
    EXPECT_FALSE(dlg.IsFinished());
    EXPECT_EQ(ReadWholeFile(m_target), "OLD");
    EXPECT_GT(ReadWholeFile(Side()).size(), 0u);

    // The report the worker posted before it stopped is gone with the window.
    dlg.m_strUrl = m_server.Url("/help/second.chm");
    dlg.m_strTargetPath = m_dir.Path("CHM/second.chm");
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_TRUE(watcher.m_messages.empty());
}

TEST_F(CHttpDownloadDlgTest, AbortWhileTheServerIsSilent)
{
    // Sends nothing and holds the connection for up to ten seconds, or until the server is
    // stopping.
    ScriptedServer mute(
        [](const std::string&, ScriptedConnection& c, const std::atomic<bool>& stopping) { c.Wait(10000, stopping); });
    ModalWatcher watcher;
    CHttpDownloadDlg dlg;
    Prepare(dlg, mute.Url("/help/t7.chm"));
    // No body arrives, so the progress bar never moves and a fixed delay has to trigger the abort.
    QTimer::singleShot(100, &dlg, [&dlg] { static_cast<QPushButton*>(dlg.GetDlgItem(IDCANCEL))->click(); });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_TRUE(watcher.m_messages.empty());
    EXPECT_EQ(ReadWholeFile(m_target), "OLD");
    // Not one byte was received, so unlike an abort in mid-transfer nothing is left to resume
    // from.
    EXPECT_FALSE(fs::exists(Side()));
}

TEST_F(CHttpDownloadDlgTest, LoginDialogAnswersAServerAndAProxy)
{
    LoopbackServer proxy;
    // Answers whatever address is asked for, so the content "via proxy" shows that the request
    // went this way.
    proxy.Http().Get(".*", [](const httplib::Request& q, httplib::Response& r) {
        if (q.get_header_value("Proxy-Authorization") == BasicAuthorization("proxyuser", "proxy-pw")) {
            r.set_content("via proxy", "application/octet-stream");
            return;
        }
        r.status = 407;
        r.set_header("Proxy-Authenticate", "Basic realm=\"T7 Proxy\"");
    });
    proxy.Start();

    using Answer = std::optional<std::pair<QString, QString>>;
    // Each case expects exactly one login. The right credentials are accepted at once, and Cancel
    // ends the attempt, after which the 401 or 407 is reported like any other failed response.
    const struct
    {
        const char* name;
        bool viaProxy;
        Answer answer;
        int result;
        std::string content;
        std::vector<std::string> messages;
    } cases[] = {
        { "server, OK", false, std::make_pair(QString("t7user"), QString("right-pw")), IDOK, "secret", {} },
        { "server, Cancel", false, std::nullopt, IDCANCEL, "OLD",
            { "Failed to receive a valid HTTP response from the server, Response Code: 401 " } },
        { "proxy, OK", true, std::make_pair(QString("proxyuser"), QString("proxy-pw")), IDOK, "via proxy", {} },
        { "proxy, Cancel", true, std::nullopt, IDCANCEL, "OLD",
            { "Failed to receive a valid HTTP response from the server, Response Code: 407 " } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_dir.Write("CHM/t7.chm", "OLD");
        ModalWatcher watcher;
        watcher.m_loginAnswers = { c.answer };
        CHttpDownloadDlg dlg;
        if (c.viaProxy) {
            // Port 1 stands for a server that need not be running: the request is meant to reach
            // the proxy alone.
            Prepare(dlg, "http://127.0.0.1:1/help/t7.chm");
            dlg.m_settings.nAccessMode = 2;
            dlg.m_settings.strProxyServer = proxy.HostPort();
        } else {
            Prepare(dlg, m_server.Url("/help/secret.chm"));
        }
        EXPECT_EQ(dlg.DoModal(), c.result);
        EXPECT_EQ(watcher.m_nLogins, 1);
        EXPECT_TRUE(watcher.m_bPasswordHidden);
        EXPECT_EQ(watcher.m_messages, c.messages);
        EXPECT_EQ(ReadWholeFile(m_target), c.content);
    }
}

TEST_F(CHttpDownloadDlgTest, UntrustedHttpsServerFailsWithAMessage)
{
    // The certificate is signed by itself and not by an authority the machine knows, so the
    // connection must fail before any content is fetched.
    const std::string cert = m_dir.Path("cert.pem");
    const std::string key = m_dir.Path("key.pem");
    if (!MakeSelfSignedCertificate(cert, key))
        GTEST_SKIP() << "openssl cannot make a certificate here";
    LoopbackServer https(cert, key);
    https.Http().Get("/help/t7.chm",
        [](const httplib::Request&, httplib::Response& r) { r.set_content("tls", "application/octet-stream"); });
    https.Start();

    ModalWatcher watcher;
    CHttpDownloadDlg dlg;
    Prepare(dlg, https.Url("/help/t7.chm"));
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    // Number and wording after ERR are libcurl's own for a failed peer verification, so the test
    // depends on that exact text.
    EXPECT_EQ(watcher.m_messages,
        (std::vector<std::string> {
            "An error occurred connecting to the server, ERR 60: SSL peer certificate or SSH remote key was not OK" }));
    EXPECT_EQ(dlg.GetServiceType(), kInetServiceHttps);
    EXPECT_EQ(ReadWholeFile(m_target), "OLD");
}

// Runs only on request. The slow file gives the rate time to appear; once the picture is taken the
// download is aborted instead of waited for, hence IDCANCEL at the end.
TEST_F(CHttpDownloadDlgTest, ScreenshotWhileTheRateShows)
{
    const char* folder = std::getenv("T7_SCREENSHOT_DIR");
    if (!folder)
        GTEST_SKIP() << "set T7_SCREENSHOT_DIR to take the screenshot";
    ModalWatcher watcher;
    CHttpDownloadDlg dlg;
    Prepare(dlg, m_server.Url("/help/slow.chm"));
    dlg.m_strCaption = "Download T7Base_eng.chm ..";
    // The demo's logo, when the build has made it.
    dlg.m_strLogoPath = std::string(T7_BINARY_DIR) + "/bin/DB/BMP/MV.BMP";
    auto* rate = static_cast<QLabel*>(dlg.GetDlgItem(IDC_RATE));
    auto* poll = new QTimer(&dlg);
    QObject::connect(poll, &QTimer::timeout, &dlg, [&dlg, poll, rate, folder] {
        // No rate has been worked out yet; the timer looks again 20 ms later.
        if (rate->text().isEmpty())
            return;
        poll->stop();
        dlg.grab().save(QString::fromUtf8(folder) + "/download-dialog.png");
        static_cast<QPushButton*>(dlg.GetDlgItem(IDCANCEL))->click();
    });
    poll->start(20);
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
}
