#include "ui/app/CT7HelperDlg.h"

#include "LoopbackServer.h"
#include "support/ChmFixture.h"
#include "support/ModalAnswerer.h"
#include "support/SuiteInstallation.h"
#include "support/TempDir.h"
#include "ui/download/CHttpDownloadDlg.h"
#include "ui/mainwindow/CDlgInfo.h"
#include "ui/res/Resource.h"

#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

namespace fs = std::filesystem;

TEST(CT7HelperDlgDownloadTest, IndexLineCountsOnlyWhenLongerThanTenCharacters)
{
    TempDir dir;
    CT7HelperDlg dlg;
    // The address used when the index gives none; it comes from the system texts, so the test asks
    // for it instead of spelling it out.
    const std::string fallback = dlg.GetSystemText(8002, 1);
    const struct
    {
        const char* content;
        std::string base;
    } cases[] = {
        { "http://a/b\nrest\n", fallback }, // 10 characters
        { "http://a/bc\nrest\n", "http://a/bc" }, // 11 characters
        { "http://host/help/\r\n", "http://host/help/" }, // the slash stays: "//" at the seam
        { "", fallback },
    };
    for (const auto& c : cases)
        EXPECT_EQ(dlg.ReadDownloadBase(dir.Write("index.txt", c.content)), c.base) << c.content;
    // A missing index file is treated like an empty one.
    EXPECT_EQ(dlg.ReadDownloadBase(dir.Path("missing.txt")), fallback);
}

namespace {

// A suite installation without any help-file source, whose database points the download
// list at a server on 127.0.0.1; entry 6 has a base name that would leave the folder.
SuiteInstallation DownloadInstallation(const LoopbackServer& server)
{
    // Text 8000 is the address of the index, 8001 the name it is stored under, and 8002 the
    // address to fall back on.
    return SuiteInstallation(5, 6, { { 5, "Entry five", "b5" }, { 6, "Entry six", "../evil" } },
        { { 8000, server.Url("/t7help/index.txt") }, { 8001, "T7HELP.IDX" }, { 8002, server.Url("/fallback") } });
}

// Finds an item at any depth by the key in its user data and makes it current, as a click would.
// An unknown key fails the test, because Copy would otherwise act on an earlier selection.
void Select(QTreeWidget& tree, int key)
{
    for (QTreeWidgetItemIterator it(&tree); *it; ++it) {
        if ((*it)->data(0, Qt::UserRole).toInt() == key) {
            tree.setCurrentItem(*it);
            return;
        }
    }
    ADD_FAILURE() << "no item with key " << key;
}

// The window on the download list (the offer accepted); message boxes are answered with OK
// and kept, and each download dialog gets abort at once when told so.
class DownloadListWindow final
{
public:
    explicit DownloadListWindow(bool abortEachDownload = false)
        : m_bAbort(abortEachDownload)
    {
        m_dlg.show();
        QTest::qWait(30);
        EXPECT_TRUE(QTest::qWaitFor(
            [this] { return !m_dlg.IsBusy() && !m_dlg.IsTimerArmed(kSetupTimerId) && !m_dlg.IsFilling(); }, 10000));
        EXPECT_TRUE(m_dlg.IsDownloadList());
    }

    CT7HelperDlg& Dlg() { return m_dlg; }
    QTreeWidget& Source() { return *static_cast<QTreeWidget*>(m_dlg.GetDlgItem(IDC_TREE_SOURCE)); }
    QPushButton& Copy() { return *static_cast<QPushButton*>(m_dlg.GetDlgItem(IDC_COPY)); }
    const std::vector<std::string>& Messages() const { return m_messages; }

private:
    void Answer(QDialog& dialog)
    {
        if (qobject_cast<CDlgInfo*>(&dialog)) {
            ModalAnswerer::Click(dialog, QString::number(IDOK));
        } else if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
            m_messages.push_back(box->text().toStdString());
            box->button(QMessageBox::Ok)->click();
        } else if (m_bAbort && qobject_cast<CHttpDownloadDlg*>(&dialog)) {
            ModalAnswerer::Click(dialog, QString::number(IDCANCEL));
        }
    }

    bool m_bAbort;
    std::vector<std::string> m_messages;
    ModalAnswerer m_answerer { [this](QDialog& dialog) { Answer(dialog); } };
    CT7HelperDlg m_dlg;
};

// A port of 127.0.0.1 where nothing listens: a server that was there and is gone.
int ClosedPort()
{
    LoopbackServer gone;
    gone.Start();
    return gone.Port();
}

constexpr const char* kNotReached = "An error occurred connecting to the server, ERR 7: Couldn't connect to server";
constexpr const char* kAnswered404 = "Failed to receive a valid HTTP response from the server, Response Code: 404 ";

// A help file made once for the run: only a help file replaces an installed one.
const std::string& HelpFileBytes()
{
    static const TempDir dir;
    static const std::string bytes = ReadWholeFile(BuildChm(dir, SimpleChmRecipe()));
    EXPECT_FALSE(bytes.empty());
    return bytes;
}

// The index file, naming the server's folder of help files on its first line, and b5_eng.chm
// in that folder; the folder has no list of checksums (a 404, which no message mentions).
void ServeIndexAndB5(LoopbackServer& server)
{
    server.Http().Get("/t7help/index.txt", [&server](const httplib::Request&, httplib::Response& r) {
        r.set_content(server.Url("/t7help/files") + "\r\nsecond line\r\n", "text/plain");
    });
    server.Http().Get("/t7help/files/b5_eng.chm", [](const httplib::Request&, httplib::Response& r) {
        r.set_content(HelpFileBytes(), "application/octet-stream");
    });
}

} // namespace

TEST(CT7HelperDlgDownloadTest, CopyInTheDownloadListFetchesTheIndexThenTheFile)
{
    LoopbackServer server;
    ServeIndexAndB5(server);
    server.Start();
    const SuiteInstallation installation = DownloadInstallation(server);

    // No source: the offer of the download list is accepted; no other window may open.
    DownloadListWindow window;
    ASSERT_TRUE(window.Dlg().IsDownloadList());
    auto& installed = *static_cast<QTreeWidget*>(window.Dlg().GetDlgItem(IDC_TREE_INSTALLED));

    Select(window.Source(), 501);
    window.Copy().click();
    EXPECT_EQ(ReadWholeFile(installation.Dir().Path("Tools/DB/CHM/b5_eng.chm")), HelpFileBytes());
    EXPECT_EQ(ReadWholeFile(installation.Dir().Path("Tools/DB/CHM/T7HELP.IDX")).substr(0, 7), "http://");
    EXPECT_EQ(server.Requests("/t7help/files/SHA256SUMS"), 1);
    EXPECT_EQ(installed.topLevelItemCount(), 1);
    EXPECT_FALSE(window.Dlg().IsBusy());

    // A base name that leads out of the installed folder is never a download target.
    Select(window.Source(), 601);
    const int before = server.AllRequests();
    window.Copy().click();
    EXPECT_EQ(server.AllRequests(), before + 1); // the index file only
    EXPECT_FALSE(fs::exists(installation.Dir().Path("Tools/DB/evil_eng.chm")));
    EXPECT_EQ(server.Requests("/t7help/files/../evil_eng.chm"), 0);
    EXPECT_TRUE(window.Messages().empty());
}

// A Copy runs two transfers on one download dialog, the index file and then the help file.
// A fault that fails both alike (a server out of reach, a server without the files) is one
// message; two different faults are two.
TEST(CT7HelperDlgDownloadTest, OneFaultOfTheTwoTransfersIsOneMessage)
{
    const std::string closed = "http://127.0.0.1:" + std::to_string(ClosedPort());
    const struct
    {
        const char* name;
        bool indexAnswers; // else 404
        bool fileAnswers; // under the fallback address; else 404
        bool indexReached; // else the index address is the closed port
        bool fallbackReached; // else the fallback address is the closed port
        std::vector<std::string> messages;
        bool arrives;
    } cases[] = {
        { "server out of reach", false, false, false, false, { kNotReached }, false },
        { "no index and no file", false, false, true, true, { kAnswered404 }, false },
        { "the file is missing", true, false, true, true, { kAnswered404 }, false },
        { "no index, the fallback serves the file", false, true, true, true, { kAnswered404 }, true },
        { "two faults", false, false, true, false, { kAnswered404, kNotReached }, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LoopbackServer server;
        server.Http().Get("/t7help/index.txt", [&](const httplib::Request&, httplib::Response& r) {
            if (c.indexAnswers)
                r.set_content(server.Url("/fallback") + "\n", "text/plain");
            else
                r.status = 404;
        });
        server.Http().Get("/fallback/b5_eng.chm", [&](const httplib::Request&, httplib::Response& r) {
            if (c.fileAnswers)
                r.set_content(HelpFileBytes(), "application/octet-stream");
            else
                r.status = 404;
        });
        server.Start();
        const SuiteInstallation installation(5, 5, { { 5, "Entry five", "b5" } },
            { { 8000, (c.indexReached ? server.Url("") : closed) + "/t7help/index.txt" }, { 8001, "T7HELP.IDX" },
                { 8002, (c.fallbackReached ? server.Url("") : closed) + "/fallback" } });

        DownloadListWindow window;
        Select(window.Source(), 501);
        window.Copy().click();
        EXPECT_EQ(window.Messages(), c.messages);
        EXPECT_EQ(fs::exists(installation.Dir().Path("Tools/DB/CHM/b5_eng.chm")), c.arrives);
    }
}

// After a download, a failed one or an abort, nothing is selected in the download list, as
// Copy, off, says; a file selected again is offered for download again.
TEST(CT7HelperDlgDownloadTest, AfterADownloadNothingIsSelectedUntilTheUserSelectsAgain)
{
    LoopbackServer server;
    ServeIndexAndB5(server);
    // Slow enough for an abort to meet it.
    server.Http().Get("/t7help/files/b5.chm", [](const httplib::Request&, httplib::Response& r) {
        r.set_content_provider(
            400000, "application/octet-stream", [](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                const std::string piece(std::min<std::size_t>(length, 4000), static_cast<char>('a' + offset % 26));
                return sink.write(piece.data(), piece.size());
            });
    });
    server.Start();
    const SuiteInstallation installation(5, 6, { { 5, "Entry five", "b5" }, { 6, "Entry six", "b6" } },
        { { 8000, server.Url("/t7help/index.txt") }, { 8001, "T7HELP.IDX" }, { 8002, server.Url("/fallback") } });

    const struct
    {
        const char* name;
        int key;
        bool abort;
        std::size_t messages;
    } cases[] = {
        { "downloaded", 501, false, 0 },
        { "not on the server", 601, false, 1 },
        { "aborted", 500, true, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DownloadListWindow window(c.abort);
        QTreeWidget& source = window.Source();
        Select(source, c.key);
        ASSERT_TRUE(window.Copy().isEnabled());
        window.Copy().click();
        EXPECT_TRUE(QTest::qWaitFor([&window] { return !window.Dlg().IsBusy(); }, 10000));
        EXPECT_EQ(window.Messages().size(), c.messages);
        EXPECT_TRUE(source.selectedItems().isEmpty());
        EXPECT_EQ(window.Dlg().GetSelectedSourceKey(), 0);
        EXPECT_FALSE(window.Copy().isEnabled());

        Select(source, 501);
        EXPECT_TRUE(window.Copy().isEnabled());
        EXPECT_EQ(window.Copy().text(), "C19302");
    }
}

// A captive portal's page in place of the help file: the download dialog says why it was not
// taken, as for any failed transfer, and the installed file stays as it was.
TEST(CT7HelperDlgDownloadTest, APageInPlaceOfTheHelpFileIsRefusedWithItsReason)
{
    LoopbackServer server;
    server.Http().Get("/t7help/index.txt", [&server](const httplib::Request&, httplib::Response& r) {
        r.set_content(server.Url("/t7help/files") + "\r\n", "text/plain");
    });
    server.Http().Get("/t7help/files/b5_eng.chm", [](const httplib::Request&, httplib::Response& r) {
        r.set_content("<html><body>Please sign in to use this network.</body></html>", "text/html; charset=utf-8");
    });
    server.Start();
    const SuiteInstallation installation = DownloadInstallation(server);
    const std::string installed = installation.Dir().Write("Tools/DB/CHM/b5_eng.chm", "installed before");

    DownloadListWindow window;
    Select(window.Source(), 501);
    window.Copy().click();
    EXPECT_EQ(window.Messages(), std::vector<std::string> { "not a help file: the server sent text/html" });
    EXPECT_EQ(ReadWholeFile(installed), "installed before");
    EXPECT_FALSE(fs::exists(installed + ".part"));
}
